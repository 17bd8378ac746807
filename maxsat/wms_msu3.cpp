#include "maxsat/wms_msu3.h"

#include <algorithm>
#include <cstdint>

#include "clauses/clause_set.h"
#include "driver/process.h"
#include "encodings/diagram_bound.h"
#include "encodings/pb_encodings.h"

int64_t WMSU3::calc_unsat_core_w() {
  calc_unsat_core();
  return 0;
}

// Every core is relaxed and bounded, except a core of one unrelaxed clause
// that did not need the bound: the clause is false in every model, so it is
// falsified for good (as the base does) and its weight kept apart, instead
// of being relaxed into the bound. It is a disjoint core of its own.
bool WMSU3::take_unit_core() {
  if (unsat_core.size() != 1 || core_uses_bounds || !unrelaxed(unsat_core[0])) return false;
  remove_unit_core();
  removed_cost += weights[unsat_core[0]];
  disjoint_lb += weights[unsat_core[0]];
  return true;
}

bool WMSU3::process_unsat_core(bool bound) {
  if (unsat_core.empty()) return false;
  if (take_unit_core()) return true;
  ++core_count;
  relax_unsat_core();
  if (bound) bound_unsat_cores(true);
  return true;
}

void WMSU3::relax_unsat_core() {
  // A core of unrelaxed clauses found without the bound is a core of the
  // level itself, disjoint from the earlier such cores: one of its clauses
  // is false in every model, so one of its relaxation variables is true.
  bool disjoint = !core_uses_bounds && !unsat_core.empty();
  int64_t lightest = INT64_MAX;
  for (uint64_t c : unsat_core) {
    disjoint = disjoint && unrelaxed(c);
    lightest = std::min(lightest, weights[c]);
  }
  if (disjoint) {
    disjoint_lb += lightest;
    ++choices;
  }
  for (uint64_t c : unsat_core) {
    if (!unrelaxed(c)) continue;  // relaxed by an earlier core
    const uint64_t r = id_manager.new_id();
    soft_clauses[c]->push_back(sat::mkLit(r));
    relax_vars.push_back(static_cast<int64_t>(r));
    relaxed_weights.push_back(weights[c]);
    relax_choice.push_back(disjoint ? choices - 1 : -1);
  }
}

void WMSU3::bound_unsat_cores(bool) {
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
  // The bound may take each disjoint core to have a true relaxation
  // variable: its diagram is then as wide as the cost above their bound.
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
    for (const std::vector<int64_t>& c : nodes) {
      clauses.push_back(new sat::Clause);
      for (int64_t l : c) clauses.back()->push_back(sat::from_signed(l));
    }
    add_removable(clauses, diagram_nodes);
    if (root == DiagramBound::Root::never)
      add_removable(std::vector<sat::Clause*>{new sat::Clause{}}, prev_constraint);
    else if (root == DiagramBound::Root::literal)
      add_removable(std::vector<sat::Clause*>{new sat::Clause{sat::from_signed(root_literal)}},
                    prev_constraint);
    return;
  }
  drop_diagram();  // past its size limit: the adder network, built for this cost
  BasicClauseSet scratch;
  std::vector<long long> lits(relax_vars.begin(), relax_vars.end());
  std::vector<long long> ws(relaxed_weights.begin(), relaxed_weights.end());
  encode_atmost_pb(id_manager, scratch, lits, ws, k, relax_choice);
  add_removable(scratch, prev_constraint);
  scratch.clear_direct();
}

// The diagram over the current relaxation variables: the variables relaxed
// since go in front of the diagram, whose nodes keep their meaning.
void WMSU3::drop_diagram() {
  diagram.reset();
  remove_clauses(diagram_nodes);
}

DiagramBound& WMSU3::current_diagram() {
  if (!diagram) {
    diagram = std::make_unique<DiagramBound>(relax_vars, relaxed_weights, relax_choice);
    overflow_cost = INT64_MAX;
  } else if (diagram->size() < relax_vars.size()) {
    const auto from = static_cast<std::ptrdiff_t>(diagram->size());
    diagram->add_front(std::vector<int64_t>(relax_vars.begin() + from, relax_vars.end()),
                       std::vector<int64_t>(relaxed_weights.begin() + from, relaxed_weights.end()),
                       std::vector<int32_t>(relax_choice.begin() + from, relax_choice.end()));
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

// Output i of a counter over some variables is forced true when more than i
// of them are; the clauses only go that way, which is all "at most" needs.
std::vector<int64_t> WMSU3::count(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  std::vector<int64_t> out(a.size() + b.size());
  for (int64_t& o : out) o = static_cast<int64_t>(id_manager.new_id());
  for (size_t i = 0; i <= a.size(); ++i) {
    for (size_t j = 0; j <= b.size(); ++j) {
      if (i + j == 0) continue;
      auto* c = new sat::Clause;
      if (i > 0) c->push_back(sat::mkLit(static_cast<uint64_t>(a[i - 1]), true));
      if (j > 0) c->push_back(sat::mkLit(static_cast<uint64_t>(b[j - 1]), true));
      c->push_back(sat::mkLit(static_cast<uint64_t>(out[i + j - 1])));
      hard_clauses.push_back(c);
    }
  }
  return out;
}

std::vector<int64_t> WMSU3::count_range(size_t from, size_t to) {
  if (to - from == 1) return {relax_vars[from]};
  const size_t middle = from + (to - from) / 2;
  return count(count_range(from, middle), count_range(middle, to));
}

// The counter grows with the relaxation variables instead of being built
// again: the new ones get a counter of their own, merged with the old one.
// Its clauses stay for good; only the bound on its outputs is replaced.
void WMSU3::extend_counter() {
  if (counted == relax_vars.size()) return;
  std::vector<int64_t> fresh = count_range(counted, relax_vars.size());
  counter = counter.empty() ? std::move(fresh) : count(counter, fresh);
  counted = relax_vars.size();
}

// Until a first model, the cores are relaxed without a bound: they come out
// disjoint, and their lightest weights add up to a lower bound that the cost
// then starts from. The bound enters with that first model (which leaves the
// relaxation variables free), and is replaced after every core from then on.
void WMSU3::solve_loop_w(bool bound) {
  for (;;) {
    const sat::lbool answer = ask_sat_oracle();
    if (answer == sat::l_True && bound && !bounded) {
      bound_unsat_cores(true);
      next_oracle();
      continue;
    }
    if (answer != sat::l_False) break;
    calc_unsat_core_w();
    if (unsat_core.empty()) return;  // the hard clauses alone
    // The next cost is the weight of the clauses falsified for good plus a
    // sum that the relaxed clauses can reach (those of this core included),
    // and no less than the disjoint cores' bound.
    if (!take_unit_core()) {
      ++core_count;
      relax_unsat_core();
    }
    cost = std::max(removed_cost + refine_lower_bound(relaxed_weights, cost - removed_cost),
                    disjoint_lb);
    if (bound && bounded) bound_unsat_cores(true);
    print_core_progress();
    next_oracle();
  }
  if (verbose)
    print_out("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}
