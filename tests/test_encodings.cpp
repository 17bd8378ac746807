// Cardinality encodings: shape of the small forms, and every network checked
// against the meaning of "at most k" over all input assignments.
#include <gtest/gtest.h>

#include "clauses/clause_set.h"
#include "encodings/card_encodings.h"
#include "maxsat/oracle.h"

namespace {

LitVector inputs(int n) {
  LitVector lits;
  for (int i = 1; i <= n; ++i) lits.push_back(i);
  return lits;
}

std::vector<LitVector> sorted_clauses(const BasicClauseSet& set) {
  std::vector<LitVector> out;
  for (const BasicClause* c : set.clauses) out.push_back(c->literals);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Cardinality, SmallForms) {
  struct {
    int n;
    uint64_t k;
    std::vector<LitVector> clauses;
    uint64_t new_vars;
  } cases[] = {
      {3, 3, {}, 0},  // k >= n: nothing
      {2, 5, {}, 0},
      {3, 0, {{-3}, {-2}, {-1}}, 0},  // k = 0: unit clauses
      {3, 2, {{-1, -2, -3}}, 0},      // k = n - 1: one clause
      {2, 1, {{-1, -2}}, 0},
  };
  for (const auto& c : cases) {
    IDManager ids;
    ids.top_id = static_cast<uint64_t>(c.n);
    BasicClauseSet set;
    CardinalityNetworks::encode_atmostN(ids, set, inputs(c.n), c.k);
    EXPECT_EQ(sorted_clauses(set), c.clauses) << c.n << " " << c.k;
    EXPECT_EQ(ids.top_id - static_cast<uint64_t>(c.n), c.new_vars) << c.n << " " << c.k;
    set.clear_direct();
  }
}

TEST(Cardinality, FillerOnlyWhenBlocksDoNotDivide) {
  // k = 1 over five: p = 2, one filler forced false (a unit clause on a new variable)
  IDManager ids;
  ids.top_id = 5;
  BasicClauseSet set;
  CardinalityNetworks::encode_atmostN(ids, set, inputs(5), 1);
  EXPECT_TRUE(set.registry->lookup_vect(LitVector{-6}) != nullptr);
  set.clear_direct();
  // k = 3 over eight: p = 4, no filler: the first new variable is a comparator output
  IDManager ids8;
  ids8.top_id = 8;
  BasicClauseSet set8;
  CardinalityNetworks::encode_atmostN(ids8, set8, inputs(8), 3);
  EXPECT_TRUE(set8.registry->lookup_vect(LitVector{-9}) == nullptr);
  EXPECT_TRUE(set8.registry->lookup_vect(LitVector{-1, 9}) != nullptr);
  set8.clear_direct();
}

// For every assignment of the inputs, the clauses are satisfiable exactly
// when at most k inputs are true.
TEST(Cardinality, NetworkMeansAtMostK) {
  for (int n = 1; n <= 9; ++n) {
    for (uint64_t k = 0; k <= static_cast<uint64_t>(n); ++k) {
      IDManager ids;
      ids.top_id = static_cast<uint64_t>(n);
      BasicClauseSet set;
      CardinalityNetworks::encode_atmostN(ids, set, inputs(n), k);
      sat::Oracle oracle;
      oracle.new_vars(ids.top_id);
      for (const BasicClause* c : set.clauses) {
        sat::Clause clause;
        for (int64_t l : c->literals) clause.push_back(sat::from_signed(l));
        oracle.add_clause(clause);
      }
      for (unsigned bits = 0; bits < (1u << n); ++bits) {
        std::vector<sat::Lit> assumptions;
        uint64_t count = 0;
        for (int i = 0; i < n; ++i) {
          const bool on = (bits >> i) & 1u;
          count += on;
          assumptions.push_back(sat::mkLit(static_cast<uint64_t>(i + 1), !on));
        }
        const bool allowed = count <= k;
        ASSERT_EQ(oracle.solve(assumptions) == sat::l_True, allowed)
            << "n=" << n << " k=" << k << " bits=" << bits;
      }
      set.clear_direct();
    }
  }
}

}  // namespace
