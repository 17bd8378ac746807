// The solver wrapper of the zorbic mode: the encoder's clauses kept as they
// come (a hard clause emitted twice is kept twice) and handed to ZorbicLex on
// solve(). The solution document is printed at every verbosity.
#pragma once

#include <memory>

#include "clauses/id_manager.h"
#include "maxsat/zorbic.h"
#include "wrappers/level_wrapper.h"

class ZorbicWrapper : public LevelWrapper {
 public:
  explicit ZorbicWrapper(IDManager& ids) : id_manager(ids) {}

  bool solve() override;

  IDManager& id_manager;
  Zorbic::Clauses hard_clauses;
  std::vector<Zorbic::WeightedClauses> levels;  // the soft clauses as the solvers take them
  std::unique_ptr<ZorbicLex> lex;

 protected:
  void _output_clause(const LitVector& literals) override;
  void _output_binary_clause(int64_t a, int64_t b) override;
  void _output_unary_clause(int64_t a) override;
  void add_hard_clauses(sat::Oracle& oracle, const std::unordered_set<int64_t>& skipped) override;
};
