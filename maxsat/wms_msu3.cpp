#include "maxsat/wms_msu3.h"

#include <algorithm>
#include <cstdint>

// The cost moves in process_unsat_core.
Weight WMSU3::calc_unsat_core_w() {
  calc_unsat_core();
  return 0;
}

sat::lbool WMSU3::solve() {
  if (!weighted) return WMSAlgo::solve();
  core_loop(true, true);  // starts with the lower-bound phase (on_model)
  return oracle_result;
}

// Until a first model, the cores come without a bound: they are shared
// cores, and their shares add up to a lower bound that the cost then starts
// from. The bound enters with that first model (which leaves the relaxation
// variables free), and is replaced after every core from then on.
bool WMSU3::on_model(bool bound) {
  if (!weighted || !bound || bounded) return false;
  const Weight ub = model_cost();
  harden(ub);
  if (close_at_lower_bound(ub)) return false;
  bound_unsat_cores(true);
  return true;
}

// A weighted core that needed the bound says that no model keeps within it:
// once its clauses are relaxed, every model's relaxed clauses weigh more
// than the cost, and the next cost is the weight of the clauses falsified
// for good plus a sum the relaxed clauses can reach. A core without the
// bound only adds to the lower bounds (its false clause may be one left
// unrelaxed).
bool WMSU3::process_unsat_core(bool bound) {
  if (!weighted) return OLLPhase::process_unsat_core(bound);
  const bool over_cost = bounded && core_uses_bounds;
  if (!OLLPhase::process_unsat_core(false)) return false;  // the hard clauses alone
  if (over_cost)
    cost = std::max(removed_cost + refine_lower_bound(relaxed_weights, cost - removed_cost),
                    shared_lb);
  else
    cost = std::max({cost, shared_lb, removed_cost});
  if (bound && bounded) bound_unsat_cores(true);
  return true;
}
