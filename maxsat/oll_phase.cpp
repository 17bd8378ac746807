#include "maxsat/oll_phase.h"

#include <algorithm>

#include "encodings/totalizer.h"

OLLPhase::OLLPhase(const EngineArgs& a)
    : WMSAlgo(a), closes_at_lower_bound(a.close_at_lower_bound), original_count(a.weights.size()) {
  soft_state.reserve(weights.size());
  for (Weight w : weights) soft_state.emplace_back(w);
}

// A core of one unrelaxed clause that did not need the bound: the clause is
// false in every model, so it is falsified for good (as the base does) and
// its weight kept apart, instead of being relaxed into the bound. What its shares in the shared
// cores left of its weight adds to the lower bound; the shared cores it is in are no longer choices
// (it is their false clause in every model).
bool OLLPhase::take_unit_core() {
  if (unsat_core.size() != 1 || core_uses_bounds || !unrelaxed(unsat_core[0]) ||
      card_object(unsat_core[0]))
    return false;
  const uint64_t c = unsat_core[0];
  remove_unit_core();
  removed_cost += weights[c];
  shared_lb += soft_state[c].residual;  // its shares are in the bound already
  for (uint32_t j : soft_state[c].cores) {
    shared_cores[j].choice = false;  // met by this clause in every model
    terms_stale = true;
  }
  return true;
}

void OLLPhase::relax_unsat_core() {
  bool shared = weighted && !core_uses_bounds && !unsat_core.empty();
  for (uint64_t c : unsat_core) shared = shared && unrelaxed(c);
  if (!shared) {
    for (uint64_t c : unsat_core)
      if (unrelaxed(c)) relax(c);  // not relaxed by an earlier core
    return;
  }
  Weight share = WEIGHT_MAX;
  for (uint64_t c : unsat_core) share = std::min(share, soft_state[c].residual);
  shared_lb += share;
  const auto j = static_cast<uint32_t>(shared_cores.size());
  shared_cores.push_back(SharedCore{unsat_core, share});
  terms_stale = true;
  std::vector<size_t> next_levels;
  for (uint64_t c : unsat_core) {
    soft_state[c].residual -= share;
    soft_state[c].cores.push_back(j);
    if (!card_object(c)) {
      if (soft_state[c].residual == 0) relax(c);
      continue;
    }
    // A core with a card object says nothing of the relaxed clauses alone.
    shared_cores[j].choice = false;
    if (soft_state[c].residual == 0)
      active_soft[c] = false;  // nothing left to share: no longer assumed
    next_levels.push_back(static_cast<size_t>(soft_state[c].card));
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
int64_t OLLPhase::violation_variable(uint64_t c) {
  if (soft_state[c].violation != 0) return soft_state[c].violation;
  const auto x = static_cast<int64_t>(id_manager.new_id());
  auto* copy = new sat::Clause;
  for (sat::Lit l : *soft_clauses[c]) {
    const uint64_t v = sat::var(l);
    if (v == block_vars[c] || static_cast<int64_t>(v) == soft_state[c].relax_var) continue;
    copy->push_back(l);
  }
  copy->push_back(sat::mkLit(static_cast<uint64_t>(x)));
  hard_clauses.push_back(copy);
  soft_state[c].violation = x;
  return x;
}

void OLLPhase::add_card_core(const std::vector<uint64_t>& core, Weight share) {
  CardCore card;
  for (uint64_t c : core) card.inputs.push_back(violation_variable(c));
  card.share = share;
  card_cores.push_back(std::move(card));
  add_card_level(card_cores.size() - 1);
}

// The object "more than m + 1 of the core's objects violated", m the levels
// made so far; the counter is built again with a higher cap when its
// outputs stop short.
void OLLPhase::add_card_level(size_t k) {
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
  SoftState object(card.share);
  object.violation = static_cast<int64_t>(o);
  object.card = static_cast<int32_t>(k);
  soft_state.push_back(object);
}

// The model that ends the phase (of cost ub, its clauses hardened by it)
// costs at least the lower bound. When it costs just that, it is optimal,
// and "no more than this cost" is every object with something left
// unviolated: those become hard, and the level needs no bound.
bool OLLPhase::close_at_lower_bound(Weight ub) {
  if (ub != shared_lb || !closes_at_lower_bound) return false;
  for (size_t c = original_count; c < soft_clauses.size(); ++c) {
    if (!active_soft[c]) continue;
    const auto output = static_cast<uint64_t>(soft_state[c].violation);
    hard_clauses.push_back(new sat::Clause{sat::mkLit(output, true)});
    active_soft[c] = false;
  }
  cost = ub;
  return true;
}

void OLLPhase::end_lower_bound_phase() {
  for (size_t c = original_count; c < soft_clauses.size(); ++c) active_soft[c] = false;
}

// The counters (encodings/totalizer), their clauses among the hard ones.
std::vector<int64_t> OLLPhase::count(const std::vector<int64_t>& a, const std::vector<int64_t>& b,
                                     size_t cap) {
  std::vector<LitVector> clauses;
  LitVector out = Totalizer::merge(id_manager, clauses, a, b, cap);
  add_hard_clauses(clauses);
  return out;
}

std::vector<int64_t> OLLPhase::count_range(const std::vector<int64_t>& in, size_t from, size_t to,
                                           size_t cap) {
  std::vector<LitVector> clauses;
  LitVector out = Totalizer::count(id_manager, clauses, in, from, to, cap);
  add_hard_clauses(clauses);
  return out;
}

void OLLPhase::relax(uint64_t c) {
  const uint64_t r = id_manager.new_id();
  soft_clauses[c]->push_back(sat::mkLit(r));
  relax_vars.push_back(static_cast<int64_t>(r));
  relaxed_weights.push_back(weights[c]);
  if (!weighted) return;
  soft_state[c].relax_var = static_cast<int64_t>(r);
  on_relaxed(c, r);
}

// The blocking and relaxation variables lie above orig_top: only the
// clauses' own literals count. A clause falsified for good has all of them
// false in every model.
Weight OLLPhase::model_cost() const {
  return sat::falsified_weight(soft_clauses, weights,
                               sat::true_bits(oracle().model, static_cast<size_t>(orig_top)),
                               original_count);
}

// A relaxed clause is made hard by its relaxation variable fixed false, an
// unrelaxed one by its blocking variable fixed false (it can then be in no
// core).
void OLLPhase::harden(Weight ub) {
  const Weight gap = ub - shared_lb;
  for (size_t c = 0; c < original_count; ++c) {
    if (soft_state[c].hardened || !active_soft[c] || soft_state[c].residual <= gap) continue;
    soft_state[c].hardened = true;
    const int64_t r = soft_state[c].relax_var;
    const uint64_t v = r != 0 ? static_cast<uint64_t>(r) : block_vars[c];
    hard_clauses.push_back(new sat::Clause{sat::mkLit(v, true)});
  }
}
