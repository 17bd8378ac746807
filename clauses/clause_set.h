// A set of distinct registered clauses, as the constraint encodings fill it.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "clauses/cl_registry.h"

enum ClauseType { CL_HARD = 16, CL_UNWEIGHTED = 32, CL_WEIGHTED = 48 };

// Each member accounts for one reference in the registry, taken by insert_clause and given back by
// clear_direct. The weight lives in the shared clause, so two sets holding the same clause see the
// same weight, the last one written.
class BasicClauseSet {
 public:
  BasicClauseSet();
  virtual ~BasicClauseSet() = default;

  BasicClause* create_clause(LitVector& literals);
  BasicClause* create_clause(size_t count, const int64_t* literals);
  BasicClause* create_unit_clause(int64_t a);
  BasicClause* create_binary_clause(int64_t a, int64_t b);
  BasicClause* create_ternary_clause(int64_t a, int64_t b, int64_t c);
  BasicClause* insert_clause(BasicClause* clause);

  void set_def_cltype(BasicClause* clause);
  // Caps the weight at hard_weight: with hard_weight 10, a w of 25 is stored as 10 and a w of 4
  // stays 4.
  void set_cl_weight(BasicClause* clause, int64_t w) {
    clause->weight = w < hard_weight ? w : hard_weight;
  }
  void set_cl_hard(BasicClause* clause) { set_cl_weight(clause, hard_weight); }
  // Empties the set, releasing its clauses from the registry.
  void clear_direct();
  size_t size() const { return clauses.size(); }

  ClauseRegistry* registry;
  std::unordered_set<BasicClause*> clauses;
  int64_t hard_weight = INT64_MAX;
  ClauseType default_type = CL_HARD;
  int64_t default_weight = INT64_MAX;
};
