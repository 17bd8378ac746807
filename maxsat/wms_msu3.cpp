#include "maxsat/wms_msu3.h"

#include <algorithm>
#include <cstdint>

#include "clauses/clause_set.h"
#include "base/process.h"
#include "encodings/diagram_bound.h"
#include "encodings/pb_encodings.h"
#include "encodings/totalizer.h"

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
  if (unsat_core.size() != 1 || core_uses_bounds || !unrelaxed(unsat_core[0]) ||
      card_object(unsat_core[0]))
    return false;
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
  std::vector<size_t> next_levels;
  for (uint64_t c : unsat_core) {
    residual[c] -= share;
    cores_of[c].push_back(j);
    if (!card_object(c)) {
      if (residual[c] == 0) relax(c);
      continue;
    }
    // A core with a card object says nothing of the relaxed clauses alone.
    shared_cores[j].choice = false;
    if (residual[c] == 0) active_soft[c] = false;  // nothing left to share: no longer assumed
    next_levels.push_back(static_cast<size_t>(card_of[c]));
  }
  if (bounded) return;
  if (unsat_core.size() > 1) add_card_core(unsat_core, share);
  for (size_t k : next_levels) add_card_level(k);
}

// A clause of the level is violated by a model exactly when the model
// falsifies it: its hard copy with a fresh variable makes the variable true
// then (the clause's own copies carry blocking and relaxation variables that
// other calls set as they please). A card object is violated when its
// counter output is true.
int64_t WMSU3::violation_variable(uint64_t c) {
  if (violation_of[c] != 0) return violation_of[c];
  const auto x = static_cast<int64_t>(id_manager.new_id());
  auto* copy = new sat::Clause;
  for (sat::Lit l : *soft_clauses[c]) {
    const uint64_t v = sat::var(l);
    if (v == block_vars[c] || static_cast<int64_t>(v) == relax_var_of[c]) continue;
    copy->push_back(l);
  }
  copy->push_back(sat::mkLit(static_cast<uint64_t>(x)));
  hard_clauses.push_back(copy);
  violation_of[c] = x;
  return x;
}

void WMSU3::add_card_core(const std::vector<uint64_t>& core, int64_t share) {
  CardCore card;
  for (uint64_t c : core) card.inputs.push_back(violation_variable(c));
  card.share = share;
  card_cores.push_back(std::move(card));
  add_card_level(card_cores.size() - 1);
}

// The object "more than m + 1 of the core's objects violated", m the levels
// made so far; the counter is built again with a higher cap when its
// outputs stop short.
void WMSU3::add_card_level(size_t k) {
  CardCore& card = card_cores[k];
  const size_t m = card.levels + 1;
  if (m >= card.inputs.size()) return;  // never more than all of them
  if (card.outputs.size() <= m) {
    const size_t wanted = std::max<size_t>(2 * card.outputs.size(), m + 1);
    const size_t cap = std::min(card.inputs.size(), wanted);
    card.outputs = count_range(card.inputs, 0, card.inputs.size(), cap);
  }
  card.levels = m;
  const auto o = static_cast<uint64_t>(card.outputs[m]);
  const uint64_t b = id_manager.new_id();
  add_soft_clause(new sat::Clause{sat::mkLit(o, true), sat::mkLit(b)}, b, card.share);
  residual.push_back(card.share);
  relax_var_of.push_back(0);
  cores_of.emplace_back();
  hardened.push_back(false);
  violation_of.push_back(static_cast<int64_t>(o));
  card_of.push_back(static_cast<int32_t>(k));
}

// The model that ends the phase (of cost ub, its clauses hardened by it)
// costs at least the lower bound. When it costs just that, it is optimal,
// and "no more than this cost" is every object with something left
// unviolated: those become hard, and the level needs no bound.
bool WMSU3::close_at_lower_bound(int64_t ub) {
  if (ub != shared_lb || !closes_at_lower_bound) return false;
  for (size_t c = original_count; c < soft_clauses.size(); ++c) {
    if (!active_soft[c]) continue;
    const auto output = static_cast<uint64_t>(violation_of[c]);
    hard_clauses.push_back(new sat::Clause{sat::mkLit(output, true)});
    active_soft[c] = false;
  }
  cost = ub;
  return true;
}

sat::lbool WMSU3::solve() {
  if (!weighted) return WMSAlgo::solve();
  solve_loop_w(true);  // starts with a lower-bound phase of its own
  return oracle_result;
}

void WMSU3::end_lower_bound_phase() {
  for (size_t c = original_count; c < soft_clauses.size(); ++c) active_soft[c] = false;
}

// The counters (encodings/totalizer), their clauses among the hard ones.
std::vector<int64_t> WMSU3::count(const std::vector<int64_t>& a, const std::vector<int64_t>& b,
                                  size_t cap) {
  std::vector<LitVector> clauses;
  LitVector out = Totalizer::merge(id_manager, clauses, a, b, cap);
  for (const LitVector& c : clauses) hard_clauses.push_back(new sat::Clause(sat::clause_from_signed(c)));
  return out;
}

std::vector<int64_t> WMSU3::count_range(const std::vector<int64_t>& in, size_t from, size_t to,
                                        size_t cap) {
  std::vector<LitVector> clauses;
  LitVector out = Totalizer::count(id_manager, clauses, in, from, to, cap);
  for (const LitVector& c : clauses) hard_clauses.push_back(new sat::Clause(sat::clause_from_signed(c)));
  return out;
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
                               sat::true_bits(oracle().model, static_cast<size_t>(orig_top)),
                               original_count);
}

// A relaxed clause is made hard by its relaxation variable fixed false, an
// unrelaxed one by its blocking variable fixed false (it can then be in no
// core).
void WMSU3::harden(int64_t ub) {
  const int64_t gap = ub - shared_lb;
  for (size_t c = 0; c < original_count; ++c) {
    if (hardened[c] || !active_soft[c] || residual[c] <= gap) continue;
    hardened[c] = true;
    const uint64_t v = relax_var_of[c] != 0 ? static_cast<uint64_t>(relax_var_of[c]) : block_vars[c];
    hard_clauses.push_back(new sat::Clause{sat::mkLit(v, true)});
  }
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
void WMSU3::solve_loop_w(bool bound) {
  for (;;) {
    const sat::lbool answer = ask_sat_oracle();
    if (answer == sat::l_True && bound && !bounded) {
      const int64_t ub = model_cost();
      harden(ub);
      if (close_at_lower_bound(ub)) break;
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
  print_loop_finished();
}
