#include "maxsat/wms_msu3.h"

#include <algorithm>
#include <cstdint>

#include "base/process.h"
#include "clauses/clause_set.h"
#include "encodings/diagram_bound.h"
#include "encodings/pb_encodings.h"

// The cost moves in process_unsat_core.
int64_t WMSU3::calc_unsat_core_w() {
  calc_unsat_core();
  return 0;
}

sat::lbool WMSU3::solve() {
  if (!weighted) return WMSAlgo::solve();
  core_loop(true, true);  // starts with the lower-bound phase (on_model)
  return oracle_result;
}

// The terms made again from the shared cores and the relaxed clauses.
void WMSU3::make_terms() {
  term_lits.clear();
  term_weights.clear();
  term_choice.clear();
  auto term = [&](int64_t lit, int64_t weight, int32_t choice) {
    term_lits.push_back(lit);
    term_weights.push_back(weight);
    term_choice.push_back(choice);
  };
  for (size_t j = 0; j < shared_cores.size(); ++j)
    for (uint64_t c : shared_cores[j].clauses)
      if (soft_state[c].relax_var != 0)
        term(soft_state[c].relax_var, shared_cores[j].share,
             shared_cores[j].choice ? static_cast<int32_t>(j) : -1);
  for (size_t c = 0; c < soft_state.size(); ++c)
    if (soft_state[c].relax_var != 0 && soft_state[c].residual > 0)
      term(soft_state[c].relax_var, soft_state[c].residual, -1);
  terms_stale = false;
}

void WMSU3::bound_unsat_cores(bool) {
  if (!bounded) end_lower_bound_phase();
  bounded = true;
  remove_clauses(prev_constraint);
  add_relax_constraint();
}

void WMSU3::add_relax_constraint() {
  if (!weighted) {
    extend_counter();
    // At most k true, k the cost less that of the clauses falsified for good:
    // the counter's output "at least k + 1" is false.
    const int64_t k = cost - removed_cost;
    if (k >= 0 && static_cast<size_t>(k) < counter.size())
      add_removable(std::vector<sat::Clause*>{new sat::Clause{
                        sat::mkLit(static_cast<uint64_t>(counter[static_cast<size_t>(k)]), true)}},
                    prev_constraint);
    else if (k < 0)
      add_removable(std::vector<sat::Clause*>{new sat::Clause{}}, prev_constraint);
    return;
  }
  // The bound may take each shared core that is a choice to have a true
  // relaxation variable: its diagram is then as wide as the cost above the
  // shares.
  // The diagram grows with the cost and with the relaxation variables
  // instead of being built again: its node clauses stay (they go when the
  // diagram outgrows its limit and starts again), the unit on the root of
  // the cost in force is what is replaced.
  const int64_t k = cost - removed_cost;
  std::vector<std::vector<int64_t>> nodes;
  DiagramBound::Root root;
  int64_t root_literal = 0;
  if (k >= 0 && current_diagram().extend(id_manager, k, nodes, root, root_literal)) {
    std::vector<sat::Clause*> clauses;
    for (const std::vector<int64_t>& c : nodes)
      clauses.push_back(new sat::Clause(sat::clause_from_signed(c)));
    add_removable(clauses, diagram_nodes);
    if (root == DiagramBound::Root::never)
      add_removable(std::vector<sat::Clause*>{new sat::Clause{}}, prev_constraint);
    else if (root == DiagramBound::Root::literal)
      add_removable(std::vector<sat::Clause*>{new sat::Clause{sat::from_signed(root_literal)}},
                    prev_constraint);
    return;
  }
  drop_diagram();  // past its size limit: the adder network, built for this cost
  if (terms_stale) make_terms();
  BasicClauseSet scratch;
  std::vector<long long> lits(term_lits.begin(), term_lits.end());
  std::vector<long long> ws(term_weights.begin(), term_weights.end());
  encode_atmost_pb(id_manager, scratch, lits, ws, k, term_choice, node_limit);
  ++adders;
  add_removable(scratch, prev_constraint);
  scratch.clear_direct();
}

// The diagram over the current relaxation variables: the variables relaxed
// since go in front of the diagram, whose nodes keep their meaning.
void WMSU3::drop_diagram() {
  diagram.reset();
  remove_clauses(diagram_nodes);
}

// A change of the shared cores makes the diagram again; clauses relaxed
// outside them only add terms in front of it.
DiagramBound& WMSU3::current_diagram() {
  if (terms_stale) {
    drop_diagram();
    make_terms();
  }
  if (!diagram) {
    diagram = std::make_unique<DiagramBound>(term_lits, term_weights, term_choice, node_limit);
    overflow_cost = INT64_MAX;
  } else if (diagram->size() < term_lits.size()) {
    const auto from = static_cast<std::ptrdiff_t>(diagram->size());
    diagram->add_front(std::vector<int64_t>(term_lits.begin() + from, term_lits.end()),
                       std::vector<int64_t>(term_weights.begin() + from, term_weights.end()),
                       std::vector<int32_t>(term_choice.begin() + from, term_choice.end()));
    overflow_cost = INT64_MAX;
  }
  return *diagram;
}

bool WMSU3::bound_fits(int64_t c) {
  const int64_t k = c - removed_cost;
  if (k >= overflow_cost) return false;  // a lower cost already did not fit
  if (current_diagram().fits(k)) return true;
  drop_diagram();  // what the failed build made is of no use
  current_diagram();
  overflow_cost = k;
  return false;
}

// The counter grows with the relaxation variables instead of being built
// again: the new ones get a counter of their own, merged with the old one.
// Its clauses stay for good; only the bound on its outputs is replaced.
void WMSU3::extend_counter() {
  if (counted == relax_vars.size()) return;
  std::vector<int64_t> fresh = count_range(relax_vars, counted, relax_vars.size());
  counter = counter.empty() ? std::move(fresh) : count(counter, fresh);
  counted = relax_vars.size();
}

// Until a first model, the cores come without a bound: they are shared
// cores, and their shares add up to a lower bound that the cost then starts
// from. The bound enters with that first model (which leaves the relaxation
// variables free), and is replaced after every core from then on.
bool WMSU3::on_model(bool bound) {
  if (!weighted || !bound || bounded) return false;
  const int64_t ub = model_cost();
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

// A clause relaxed outside the shared cores adds a term in front of the
// bound; one in a shared core changes the cores' terms.
void WMSU3::on_relaxed(uint64_t c, uint64_t r) {
  if (!soft_state[c].cores.empty()) {
    terms_stale = true;  // its shares join their cores
  } else if (!terms_stale) {
    term_lits.push_back(static_cast<int64_t>(r));
    term_weights.push_back(weights[c]);
    term_choice.push_back(-1);
  }
}
