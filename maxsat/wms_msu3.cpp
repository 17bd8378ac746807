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
// of being relaxed into the bound. What its shares in the shared cores left
// of its weight adds to the lower bound; the shared cores it is in are no
// longer choices (it is their false clause in every model).
bool WMSU3::take_unit_core() {
  if (unsat_core.size() != 1 || core_uses_bounds || !unrelaxed(unsat_core[0])) return false;
  const uint64_t c = unsat_core[0];
  remove_unit_core();
  removed_cost += weights[c];
  shared_lb += residual[c];  // its shares are in the bound already
  for (uint32_t j : cores_of[c]) {
    shared_cores[j].choice = false;  // met by this clause in every model
    terms_stale = true;
  }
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
  bool shared = weighted && !core_uses_bounds && !unsat_core.empty();
  for (uint64_t c : unsat_core) shared = shared && unrelaxed(c);
  if (!shared) {
    for (uint64_t c : unsat_core)
      if (unrelaxed(c)) relax(c);  // not relaxed by an earlier core
    return;
  }
  int64_t share = INT64_MAX;
  for (uint64_t c : unsat_core) share = std::min(share, residual[c]);
  shared_lb += share;
  const auto j = static_cast<uint32_t>(shared_cores.size());
  shared_cores.push_back(SharedCore{unsat_core, share});
  terms_stale = true;
  for (uint64_t c : unsat_core) {
    residual[c] -= share;
    cores_of[c].push_back(j);
    if (residual[c] == 0) relax(c);
  }
}

void WMSU3::relax(uint64_t c) {
  const uint64_t r = id_manager.new_id();
  soft_clauses[c]->push_back(sat::mkLit(r));
  relax_vars.push_back(static_cast<int64_t>(r));
  relaxed_weights.push_back(weights[c]);
  if (!weighted) return;
  relax_var_of[c] = static_cast<int64_t>(r);
  if (!cores_of[c].empty()) {
    terms_stale = true;  // its shares join their cores
  } else if (!terms_stale) {
    term_lits.push_back(static_cast<int64_t>(r));
    term_weights.push_back(weights[c]);
    term_choice.push_back(-1);
  }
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
      if (relax_var_of[c] != 0)
        term(relax_var_of[c], shared_cores[j].share,
             shared_cores[j].choice ? static_cast<int32_t>(j) : -1);
  for (size_t c = 0; c < relax_var_of.size(); ++c)
    if (relax_var_of[c] != 0 && residual[c] > 0) term(relax_var_of[c], residual[c], -1);
  terms_stale = false;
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
  if (terms_stale) make_terms();
  BasicClauseSet scratch;
  std::vector<long long> lits(term_lits.begin(), term_lits.end());
  std::vector<long long> ws(term_weights.begin(), term_weights.end());
  encode_atmost_pb(id_manager, scratch, lits, ws, k, term_choice);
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
    diagram = std::make_unique<DiagramBound>(term_lits, term_weights, term_choice);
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

// The blocking and relaxation variables lie above orig_top: only the
// clauses' own literals count. A clause falsified for good has all of them
// false in every model.
int64_t WMSU3::model_cost() const {
  return sat::falsified_weight(soft_clauses, weights,
                               sat::true_bits(oracle->model, static_cast<size_t>(orig_top)));
}

// A relaxed clause is made hard by its relaxation variable fixed false, an
// unrelaxed one by its blocking variable fixed false (it can then be in no
// core).
void WMSU3::harden(int64_t ub) {
  const int64_t gap = ub - shared_lb;
  for (size_t c = 0; c < soft_clauses.size(); ++c) {
    if (hardened[c] || !active_soft[c] || residual[c] <= gap) continue;
    hardened[c] = true;
    const uint64_t v = relax_var_of[c] != 0 ? static_cast<uint64_t>(relax_var_of[c]) : block_vars[c];
    hard_clauses.push_back(new sat::Clause{sat::mkLit(v, true)});
  }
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

// Until a first model, the cores come without a bound: they are shared
// cores, and their shares add up to a lower bound that the cost then starts
// from. The bound enters with that first model (which leaves the relaxation
// variables free), and is replaced after every core from then on.
void WMSU3::solve_loop_w(bool bound) {
  for (;;) {
    const sat::lbool answer = ask_sat_oracle();
    if (answer == sat::l_True && bound && !bounded) {
      harden(model_cost());
      bound_unsat_cores(true);
      next_oracle();
      continue;
    }
    if (answer != sat::l_False) break;
    calc_unsat_core_w();
    if (unsat_core.empty()) return;  // the hard clauses alone
    // A core that needed the bound says that no model keeps within it: once
    // its clauses are relaxed, every model's relaxed clauses weigh more than
    // the cost, and the next cost is the weight of the clauses falsified for
    // good plus a sum the relaxed clauses can reach. A core without the bound
    // only adds to the lower bounds (its false clause may be one left
    // unrelaxed).
    const bool over_cost = bounded && core_uses_bounds;
    if (!take_unit_core()) {
      ++core_count;
      relax_unsat_core();
    }
    if (over_cost)
      cost = std::max(removed_cost + refine_lower_bound(relaxed_weights, cost - removed_cost),
                      shared_lb);
    else
      cost = std::max({cost, shared_lb, removed_cost});
    if (bound && bounded) bound_unsat_cores(true);
    print_core_progress();
    next_oracle();
  }
  if (verbose)
    print_out("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}
