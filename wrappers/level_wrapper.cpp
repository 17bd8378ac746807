/*
 * Collects soft clauses by level for the engines, hands out a model while or after a solve runs,
 * and explains clashing guards with a separate oracle. Readers get the snapshot between
 * begin_solving() and end_solving(), and the final model otherwise; one mutex covers that switch.
 * The first read of the snapshot freezes it, so later levels no longer change it. The explaining
 * methods share an oracle that is rebuilt when the guard list changes.
 */
#include "wrappers/level_wrapper.h"

#include <algorithm>
#include <unordered_map>

sat::Clause to_engine_clause(const int64_t* first, const int64_t* last) {
  sat::Clause c;
  c.reserve(static_cast<size_t>(last - first));
  for (const int64_t* l = first; l != last; ++l) c.push_back(sat::from_signed(*l));
  return c;
}

// Entry 0 is not written, since variables count from 1: bits false, true, false give 1 at entry 1
// and -2 at entry 2. Empty bits give an empty vector, which the readers below take as no solution.
LitVector model_from_bits(const std::vector<bool>& bits) {
  LitVector m(bits.size());
  for (size_t i = 1; i < bits.size(); ++i)
    m[i] = bits[i] ? static_cast<int64_t>(i) : -static_cast<int64_t>(i);
  return m;
}

void LevelWrapper::set_level_count(uint64_t n) {
  level_count = n;
  soft_clauses.resize(n);
  soft_weights.resize(n);
}

// A soft clause of weight 0 costs nothing whether it holds or not: it is
// left out (the engines take positive weights).
void LevelWrapper::add_soft(sat::Clause* clause, uint64_t level, Weight weight) {
  // The level is created even when the weight is 0, so its lists exist but may be empty. Level 3
  // with two levels present makes four.
  if (level >= soft_clauses.size()) set_level_count(level + 1);
  if (weight == 0) {
    delete clause;
    return;
  }
  // Clause and weight are pushed together: entry i of one list belongs to entry i of the other.
  soft_clauses[level].push_back(clause);
  soft_weights[level].push_back(weight);
}

void LevelWrapper::_output_weighted_clause(const LitVector& literals, uint64_t level,
                                           Weight weight) {
  add_soft(new sat::Clause(to_engine_clause(literals)), level, weight);
}

void LevelWrapper::_output_unary_weighted_clause(int64_t a, uint64_t level, Weight weight) {
  add_soft(new sat::Clause{sat::from_signed(a)}, level, weight);
}

void LevelWrapper::_output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                                  Weight weight) {
  add_soft(new sat::Clause{sat::from_signed(a), sat::from_signed(b)}, level, weight);
}

void LevelWrapper::begin_solving() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  solving = true;
}

// The model is built before the lock is taken, and the replaced one is freed after its release.
// Once frozen, the lines in unproven stay too, as they still describe the snapshot handed out.
void LevelWrapper::level_solved(const std::vector<bool>& bits) {
  LitVector m = model_from_bits(bits);
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  if (frozen) return;
  snapshot.swap(m);
  unproven.clear();
}

void LevelWrapper::first_model(const std::vector<bool>& bits, const std::string& lines) {
  LitVector m = model_from_bits(bits);
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  if (frozen) return;
  snapshot.swap(m);
  unproven = lines;
}

std::string LevelWrapper::unproven_lines() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  return solving ? unproven : std::string();
}

void LevelWrapper::end_solving(const std::vector<bool>& bits) {
  LitVector m = model_from_bits(bits);
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  solving = false;
  // Only model changes here, so a reference to the snapshot given out earlier stays valid.
  model.swap(m);
}

const LitVector& LevelWrapper::get_model() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  if (solving) {
    // The caller keeps a reference after the lock is gone; freezing stops level_solved() and
    // first_model() from swapping the vector under it.
    frozen = true;
    return snapshot;
  }
  return model;
}

bool LevelWrapper::has_solution() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  return !(solving ? snapshot : model).empty();
}

bool LevelWrapper::snapshot_solution(LitVector& out) {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  // Freezes even an empty snapshot, so a caller told there is none is not contradicted later.
  if (solving) frozen = true;
  out = solving ? snapshot : model;
  return !out.empty();
}

// Deletion over the guards, each test's core taken at once: a guard whose
// removal leaves the rest satisfiable is needed and stays in every later core.
// That satisfiable test's model witnesses the guard: it meets every other
// guard of the final set, a subset of the rest.
sat::Oracle& LevelWrapper::oracle_for(const std::vector<int64_t>& guards) {
  // The comparison includes order: the same guards in another order build a new oracle.
  if (!explain_oracle || explain_guards != guards) {
    explain_oracle = std::make_unique<sat::Oracle>();
    add_hard_clauses(*explain_oracle, std::unordered_set<int64_t>(guards.begin(), guards.end()));
    explain_guards = guards;
  }
  return *explain_oracle;
}

bool LevelWrapper::guards_can_hold(const std::vector<int64_t>& guards,
                                   const std::vector<size_t>& on, bool& known) {
  sat::Oracle& oracle = oracle_for(guards);
  std::vector<sat::Lit> assumptions;
  for (size_t i : on) assumptions.push_back(sat::from_signed(guards[i]));
  const auto result = oracle.solve(assumptions);
  // False is returned both for a refuted set and for an undecided one; known separates them.
  known = result != sat::l_Undef;
  return result == sat::l_True;
}

bool LevelWrapper::conflicting_guards(const std::vector<int64_t>& guards,
                                      std::vector<size_t>& conflict,
                                      std::vector<std::vector<bool>>& witnesses,
                                      const LitVector& also) {
  conflict.clear();
  witnesses.clear();
  sat::Oracle& oracle = oracle_for(guards);
  std::vector<int64_t> literals(guards);
  literals.insert(literals.end(), also.begin(), also.end());
  std::unordered_map<uint64_t, size_t> position;
  // Cores are mapped back by variable, so the sign the oracle reports does not matter.
  for (size_t i = 0; i < literals.size(); ++i)
    position[sat::var(sat::from_signed(literals[i]))] = i;
  std::vector<size_t> core;
  // On true, core holds the sorted positions the oracle blamed; on false it keeps its former
  // value.
  auto unsatisfiable = [&](const std::vector<size_t>& set) {
    std::vector<sat::Lit> assumptions;
    for (size_t i : set) assumptions.push_back(sat::from_signed(literals[i]));
    if (oracle.solve(assumptions) != sat::l_False) return false;
    core.clear();
    for (sat::Lit l : oracle.conflict) {
      auto p = position.find(sat::var(l));
      if (p != position.end()) core.push_back(p->second);
    }
    std::sort(core.begin(), core.end());
    core.erase(std::unique(core.begin(), core.end()), core.end());
    return true;
  };
  std::vector<size_t> set(literals.size());
  for (size_t i = 0; i < set.size(); ++i) set[i] = i;
  if (!unsatisfiable(set)) return false;
  // the core of the core, while it shrinks
  do {
    // Sizes 10, 6, 4, 4 would end the loop. An empty core means the hard clauses fail alone, and
    // the result is then an empty conflict.
    set = core;
    if (!unsatisfiable(set)) return false;
  } while (core.size() < set.size());
  std::unordered_map<size_t, std::vector<bool>> witness;
  // Positions before k are proven needed. With set {0, 2, 5} and k = 1, dropping 2 tests {0, 5};
  // if that fails with core {0, 5}, k stays 1 and 5 is tried next.
  for (size_t k = 0; k < set.size();) {
    std::vector<size_t> rest(set);
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
    if (unsatisfiable(rest)) {
      set = core;  // the first k, needed, are in it, in the same places
      continue;
    }
    // Keyed by literal position, not by k, so each witness can be matched to its entry of conflict
    // at the end.
    std::vector<bool>& values = witness[set[k]];
    values.assign(oracle.model.size(), false);
    for (size_t v = 0; v < oracle.model.size(); ++v) values[v] = oracle.model[v] == sat::l_True;
    ++k;
  }
  conflict = set;
  for (size_t i : conflict) witnesses.push_back(std::move(witness[i]));
  return true;
}
