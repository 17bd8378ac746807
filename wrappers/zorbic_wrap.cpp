/*
 * Stores hard clauses in arrival order, then on solve() pairs the soft clauses with their weights
 * and runs the lexicographic solver, passing each solved level on to the snapshot.
 */
#include "wrappers/zorbic_wrap.h"

#include <climits>
#include <iostream>

#include "base/fatal_error.h"
#include "base/process.h"

void ZorbicWrapper::_output_clause(const LitVector& literals) {
  hard_clauses.push_back(to_engine_clause(literals));
}

void ZorbicWrapper::_output_binary_clause(int64_t a, int64_t b) {
  hard_clauses.push_back({sat::from_signed(a), sat::from_signed(b)});
}

void ZorbicWrapper::_output_unary_clause(int64_t a) {
  hard_clauses.push_back({sat::from_signed(a)});
}

void ZorbicWrapper::add_hard_clauses(sat::Oracle& oracle,
                                     const std::unordered_set<int64_t>& skipped) {
  for (const sat::Clause& c : hard_clauses) {
    // Only a unit clause with the same sign is left out: skipping 5 drops the clause 5, but keeps
    // -5 and longer clauses containing 5.
    if (c.size() == 1 && skipped.count(sat::to_signed(c[0])) != 0) continue;
    oracle.add_clause(c);
  }
}

bool ZorbicWrapper::solve() {
  if (id_manager.top_id > static_cast<uint64_t>(INT_MAX) / 4) {
    // The solvers number their own variables above the problem's in an int.
    throw FatalError(1, "fatal error: too many variables for the zorbic mode");
  }
  // Rebuilt from empty, so a repeated call does not double the soft clauses.
  levels.assign(soft_clauses.size(), {});
  for (size_t l = 0; l < soft_clauses.size(); ++l)
    for (size_t i = 0; i < soft_clauses[l].size(); ++i)
      levels[l].emplace_back(soft_weights[l][i], *soft_clauses[l][i]);
  lex = std::make_unique<ZorbicLex>(static_cast<int>(id_manager.top_id), hard_clauses, levels);
  // Set before the run, so that levels solved during it reach the snapshot.
  lex->on_level_solved = [this](const std::vector<bool>& bits) { level_solved(bits); };
  begin_solving();
  const bool result = lex->solve();
  end_solving(result ? lex->model : std::vector<bool>());
  return result;
}
