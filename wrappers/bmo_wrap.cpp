#include "wrappers/bmo_wrap.h"

#include <algorithm>

#include "maxsat/bmo_sat4j.h"
#include "maxsat/modes.h"

BMOWrapper::~BMOWrapper() {
  driver.reset();
  hard_set.clear_direct();
}

void BMOWrapper::_output_clause(const LitVector& literals) {
  LitVector copy(literals);
  hard_set.create_clause(copy);
}

void BMOWrapper::_output_binary_clause(int64_t a, int64_t b) { hard_set.create_binary_clause(a, b); }

void BMOWrapper::_output_unary_clause(int64_t a) { hard_set.create_unit_clause(a); }

void BMOWrapper::add_hard_clauses(sat::Oracle& oracle, const std::unordered_set<int64_t>& skipped) {
  for (const BasicClause* bc : hard_set.clauses) {
    if (bc->literals.size() == 1 && skipped.count(bc->literals[0]) != 0) continue;
    oracle.add_clause(to_engine_clause(bc->literals));
  }
}

void BMOWrapper::prepare_hard_clauses() {
  hard_clauses.clear();
  hard_clauses.reserve(hard_set.size());
  std::vector<BasicClause*> order(hard_set.clauses.begin(), hard_set.clauses.end());
  if (options.determ != 0) std::sort(order.begin(), order.end(), ClIDLess());
  for (const BasicClause* bc : order) hard_clauses.push_back(new sat::Clause(to_engine_clause(bc->literals)));
}

bool BMOWrapper::solve() {
  prepare_hard_clauses();
  const Mode* mode = find_mode(options.mode);
  if (mode != nullptr && mode->driver == LevelDriver::SAT4J)
    driver = std::make_unique<BMOSat4j>(id_manager, hard_clauses, soft_clauses, soft_weights,
                                        options);
  else
    driver = std::make_unique<BMOExt>(id_manager, hard_clauses, soft_clauses, soft_weights,
                                      options);
  driver->on_level_solved = [this](const std::vector<bool>& bits) { level_solved(bits); };
  begin_solving();
  const bool result = driver->solve();
  end_solving(result ? driver->model : std::vector<bool>());
  return result;
}
