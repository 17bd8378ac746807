#include "wrappers/bmo_wrap.h"

#include <algorithm>

#include "maxsat/bmo_sat4j.h"
#include "maxsat/modes.h"

BMOWrapper::~BMOWrapper() { driver.reset(); }

// The base hands over normalised literals (sorted by variable, no repeats).
void BMOWrapper::_output_clause(const LitVector& literals) { hard_set.insert(literals); }

void BMOWrapper::_output_binary_clause(int64_t a, int64_t b) {
  int64_t pair[2] = {a, b};
  if (AbsLitLess()(b, a)) std::swap(pair[0], pair[1]);
  hard_set.insert(pair, 2);
}

void BMOWrapper::_output_unary_clause(int64_t a) { hard_set.insert(&a, 1); }

void BMOWrapper::add_hard_clauses(sat::Oracle& oracle, const std::unordered_set<int64_t>& skipped) {
  for (size_t i = 0; i < hard_set.size(); ++i) {
    const ClauseStore::Literals c = hard_set[i];
    if (c.size() == 1 && skipped.count(*c.begin()) != 0) continue;
    oracle.add_clause(to_engine_clause(c.begin(), c.end()));
  }
}

// In creation order, whatever the clauses' addresses.
void BMOWrapper::prepare_hard_clauses() {
  hard_clauses.clear();
  hard_clauses.reserve(hard_set.size());
  for (size_t i = 0; i < hard_set.size(); ++i) {
    const ClauseStore::Literals c = hard_set[i];
    hard_clauses.push_back(new sat::Clause(to_engine_clause(c.begin(), c.end())));
  }
}

bool BMOWrapper::solve() {
  prepare_hard_clauses();
  if (settings.mode != nullptr && settings.mode->driver == LevelDriver::SAT4J)
    driver = std::make_unique<BMOSat4j>(id_manager, hard_clauses, soft_clauses, soft_weights,
                                        settings);
  else
    driver = std::make_unique<BMOExt>(id_manager, hard_clauses, soft_clauses, soft_weights,
                                      settings);
  driver->on_level_solved = [this](const std::vector<bool>& bits) { level_solved(bits); };
  begin_solving();
  const bool result = driver->solve();
  end_solving(result ? driver->model : std::vector<bool>());
  return result;
}
