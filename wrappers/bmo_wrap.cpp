#include "wrappers/bmo_wrap.h"

#include <algorithm>

namespace {
LitVector bits_to_model(const std::vector<bool>& bits) {
  LitVector m(bits.size());
  for (size_t i = 1; i < bits.size(); ++i)
    m[i] = bits[i] ? static_cast<int64_t>(i) : -static_cast<int64_t>(i);
  return m;
}
}  // namespace

BMOWrapper::~BMOWrapper() {
  driver.reset();
  hard_set.clear_direct();
}

void BMOWrapper::set_level_count(uint64_t n) {
  level_count = n;
  soft_clauses.resize(n);
  soft_weights.resize(n);
}

void BMOWrapper::_output_clause(const LitVector& literals) {
  LitVector copy(literals);
  hard_set.create_clause(copy);
}

void BMOWrapper::_output_binary_clause(int64_t a, int64_t b) { hard_set.create_binary_clause(a, b); }

void BMOWrapper::_output_unary_clause(int64_t a) { hard_set.create_unit_clause(a); }

// A soft clause of weight 0 costs nothing whether it holds or not: it is
// left out (the engines take positive weights).
void BMOWrapper::add_soft(sat::Clause* clause, uint64_t level, int64_t weight) {
  if (level >= soft_clauses.size()) set_level_count(level + 1);
  if (weight == 0) {
    delete clause;
    return;
  }
  soft_clauses[level].push_back(clause);
  soft_weights[level].push_back(weight);
}

void BMOWrapper::_output_weighted_clause(const LitVector& literals, uint64_t level,
                                         int64_t weight) {
  auto* c = new sat::Clause;
  c->reserve(literals.size());
  for (int64_t l : literals) c->push_back(sat::from_signed(l));
  add_soft(c, level, weight);
}

void BMOWrapper::_output_unary_weighted_clause(int64_t a, uint64_t level, int64_t weight) {
  add_soft(new sat::Clause{sat::from_signed(a)}, level, weight);
}

void BMOWrapper::_output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                                int64_t weight) {
  add_soft(new sat::Clause{sat::from_signed(a), sat::from_signed(b)}, level, weight);
}

void BMOWrapper::prepare_hard_clauses() {
  hard_clauses.clear();
  hard_clauses.reserve(hard_set.size());
  std::vector<BasicClause*> order(hard_set.clauses.begin(), hard_set.clauses.end());
  if (options.determ != 0) std::sort(order.begin(), order.end(), ClIDLess());
  for (const BasicClause* bc : order) {
    auto* c = new sat::Clause;
    c->reserve(bc->literals.size());
    for (int64_t l : bc->literals) c->push_back(sat::from_signed(l));
    hard_clauses.push_back(c);
  }
}

bool BMOWrapper::solve() {
  prepare_hard_clauses();
  auto next = std::make_unique<BMOExt>(id_manager, hard_clauses, soft_clauses, soft_weights,
                                       options);
  next->on_level_solved = [this](const std::vector<bool>& bits) {
    LitVector m = bits_to_model(bits);
    std::lock_guard<std::mutex> lock(snapshot_mutex);
    if (!frozen) snapshot.swap(m);
  };
  {
    std::lock_guard<std::mutex> lock(snapshot_mutex);
    driver = std::move(next);
    solving = true;
  }
  const bool result = driver->solve();
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  solving = false;
  model = bits_to_model(driver->model);
  return result;
}

const LitVector& BMOWrapper::get_model() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  if (solving) {
    frozen = true;
    return snapshot;
  }
  if (!driver) model.clear();
  return model;
}

bool BMOWrapper::has_solution() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  if (solving) return !snapshot.empty();
  return driver && driver->status == sat::l_True;
}

bool BMOWrapper::snapshot_solution(LitVector& out) {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  if (solving) {
    frozen = true;
    out = snapshot;
  } else if (driver && driver->status == sat::l_True) {
    out = model;
  } else {
    out.clear();
  }
  return !out.empty();
}
