// The MSU3 engine: "On using unsatisfiability for solving maximum
// satisfiability" (arXiv:0712.1097, 2007). Weighted levels start with the OLL
// method's lower-bound phase (maxsat/oll_phase.h).
//
// Invariant: cost is a lower bound of the optimum (the shares of the shared
// cores plus the weight falsified for good, or a cost the bound has proven
// too low); under the bound every model has relaxed weight at most cost.
// Ends at the first model under the bound, whose cost is the optimum.
//
// A soft clause gets one relaxation variable, the first time
// it is in a core, and a single bound over all relaxation variables so far
// keeps their weight within the current cost. After every core the bound is
// replaced by one with the raised cost. Unweighted, the bound is a unit on the
// output of a counter that grows with the relaxation variables; weighted, a
// weighted at-most constraint whose cost moves through the reachable sums of
// the relaxed weights (maxsat/relax_bound.h). A weighted level starts with the lower-bound phase of
// shared cores and cardinality objects, which mostly ends with a model that
// costs the lower bound; the level then closes there, without the bound.
#pragma once

#include <cstdint>

#include "maxsat/oll_phase.h"
#include "maxsat/relax_bound.h"

class WMSU3 : public OLLPhase {
 public:
  explicit WMSU3(const EngineArgs& a) : OLLPhase(a), relax_bound(*this, a.diagram_node_limit) {}

  sat::lbool solve() override;
  size_t adder_bounds() const override { return relax_bound.adder_bounds(); }

 protected:
  RelaxBound relax_bound;  // over every relaxation variable, at the current cost

  void on_relaxed(uint64_t c, uint64_t r) override { relax_bound.on_relaxed(c, r); }
  void bound_unsat_cores(bool) override { relax_bound.replace_at_cost(); }
  bool on_model(bool bound) override;
  bool process_unsat_core(bool bound) override;
  Weight calc_unsat_core_w() override;
  void split_unsat_core(Weight&) override {}
};
