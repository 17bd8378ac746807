#include "wrappers/level_wrapper.h"

sat::Clause to_engine_clause(const LitVector& literals) {
  sat::Clause c;
  c.reserve(literals.size());
  for (int64_t l : literals) c.push_back(sat::from_signed(l));
  return c;
}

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
void LevelWrapper::add_soft(sat::Clause* clause, uint64_t level, int64_t weight) {
  if (level >= soft_clauses.size()) set_level_count(level + 1);
  if (weight == 0) {
    delete clause;
    return;
  }
  soft_clauses[level].push_back(clause);
  soft_weights[level].push_back(weight);
}

void LevelWrapper::_output_weighted_clause(const LitVector& literals, uint64_t level,
                                           int64_t weight) {
  add_soft(new sat::Clause(to_engine_clause(literals)), level, weight);
}

void LevelWrapper::_output_unary_weighted_clause(int64_t a, uint64_t level, int64_t weight) {
  add_soft(new sat::Clause{sat::from_signed(a)}, level, weight);
}

void LevelWrapper::_output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                                  int64_t weight) {
  add_soft(new sat::Clause{sat::from_signed(a), sat::from_signed(b)}, level, weight);
}

void LevelWrapper::begin_solving() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  solving = true;
}

void LevelWrapper::level_solved(const std::vector<bool>& bits) {
  LitVector m = model_from_bits(bits);
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  if (!frozen) snapshot.swap(m);
}

void LevelWrapper::end_solving(const std::vector<bool>& bits) {
  LitVector m = model_from_bits(bits);
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  solving = false;
  model.swap(m);
}

const LitVector& LevelWrapper::get_model() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  if (solving) {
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
  if (solving) frozen = true;
  out = solving ? snapshot : model;
  return !out.empty();
}
