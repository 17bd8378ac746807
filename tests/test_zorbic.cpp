// The zorbic mode: the bitwise at-most-one, one level's solver on the cases
// that show its splitting, the lexicographic solver against brute force, and
// the wrapper.
#include <gtest/gtest.h>

#include <random>

#include "encodings/bitwise.h"
#include "maxsat/zorbic.h"
#include "tests/random_formulas.h"
#include "wrappers/zorbic_wrap.h"

namespace {

using namespace random_formulas;

sat::Lit lit(int64_t l) { return sat::from_signed(l); }

bool holds(const sat::Clause& c, uint64_t bits) {
  for (sat::Lit l : c)
    if ((((bits >> (sat::var(l) - 1)) & 1u) != 0) != sat::sign(l)) return true;
  return false;
}

// For n literals and every assignment of them: the clauses can be met by some
// assignment of the bit variables exactly when at most one literal is true.
// Negative literals and counters above the literals' variables included.
TEST(BitWise, AtMostOneExactly) {
  for (int n = 0; n <= 9; ++n) {
    for (bool negative : {false, true}) {
      std::vector<sat::Lit> xs;
      for (int i = 1; i <= n; ++i) xs.push_back(lit(negative ? -i : i));
      std::vector<sat::Clause> clauses;
      int counter = n + 2;  // variable n + 1 is someone else's
      BitWise::encode_atmost1(clauses, xs, counter);
      const int bits = counter - (n + 2);
      EXPECT_EQ(bits, n == 0 ? 0 : static_cast<int>(std::log2(n)) + 1) << n;
      for (uint64_t x = 0; x < (uint64_t{1} << n); ++x) {
        int trues = 0;
        for (int i = 0; i < n; ++i) trues += (((x >> i) & 1u) != 0) != negative;
        bool some = false;
        for (uint64_t b = 0; b < (uint64_t{1} << bits) && !some; ++b) {
          const uint64_t all = x | (b << (n + 2));
          bool ok = true;
          for (const sat::Clause& c : clauses) ok = ok && holds(c, all);
          some = ok;
        }
        EXPECT_EQ(some, trues <= 1) << "n " << n << " x " << x;
      }
    }
  }
}

std::string level_lines(Zorbic::ZorbicWeighted& solver, bool& result) {
  testing::internal::CaptureStderr();
  result = solver.solve();
  return testing::internal::GetCapturedStderr();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ZorbicWeighted, SatisfiableLevelTakesOneCall) {
  Zorbic::ZorbicWeighted solver(2, {{lit(1), lit(2)}}, {{4, {lit(1)}}, {2, {lit(-2)}}});
  bool result = false;
  const std::string err = level_lines(solver, result);
  EXPECT_TRUE(result);
  EXPECT_EQ(count(err, "c SAT found, ts: "), 1u) << err;
  EXPECT_EQ(count(err, "c Min unsat cost LB: "), 0u) << err;
  EXPECT_EQ(solver.lb, 0);
}

// x with weight 3 and not x with weight 5: one core of both, the lighter
// clause relaxed whole, the heavier split into 3 relaxed and 2 kept.
TEST(ZorbicWeighted, HeavierClauseOfACoreIsSplit) {
  Zorbic::ZorbicWeighted solver(1, {}, {{3, {lit(1)}}, {5, {lit(-1)}}});
  bool result = false;
  const std::string err = level_lines(solver, result);
  ASSERT_TRUE(result);
  EXPECT_EQ(solver.lb, 3);
  EXPECT_EQ(count(err, "c Min unsat cost LB: 3, ts: "), 1u) << err;
  EXPECT_NE(err.find(", CS: 2\n"), std::string::npos) << err;
  ASSERT_EQ(solver.soft.size(), 3u);
  EXPECT_EQ(solver.soft[0].first, 3);
  EXPECT_EQ(solver.soft[1].first, 3);
  EXPECT_EQ(solver.soft[2].first, 2);
  // the copy has a blocking variable of its own and no relaxation variable
  EXPECT_EQ(solver.soft[2].second, (sat::Clause{lit(-1), lit(-solver.block_vars[2])}));
  std::vector<sat::lbool> values;
  solver.get_model_original(values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1], sat::l_False);
}

TEST(ZorbicLex, UnsatisfiableHardClauses) {
  Zorbic::Clauses hard{{lit(1)}, {lit(-1)}};
  std::vector<Zorbic::WeightedClauses> soft{{{1, {lit(1)}}}};
  ZorbicLex lex(1, hard, soft);
  EXPECT_FALSE(lex.solve());
  EXPECT_FALSE(lex.has_solution);
  EXPECT_TRUE(lex.model.empty());
}

TEST(ZorbicLex, NoLevelsSolvesTheHardClauses) {
  Zorbic::Clauses hard{{lit(1)}, {lit(-1), lit(2)}, {lit(-3)}};
  std::vector<Zorbic::WeightedClauses> soft;
  ZorbicLex lex(3, hard, soft);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(lex.solve());
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(lex.has_solution);
  EXPECT_EQ(lex.model, (std::vector<bool>{false, true, true, false}));
}

TEST(ZorbicLex, OptimumOfRandomFormulas) {
  std::mt19937 rng(23);
  for (int round = 0; round < 1500; ++round) {
    Formula f = random_formula(rng, 1 + round % 3, round % 2 == 1);
    Zorbic::Clauses hard;
    for (const auto& c : f.hard) hard.push_back(plain(c));
    std::vector<Zorbic::WeightedClauses> soft(f.soft.size());
    for (size_t l = 0; l < f.soft.size(); ++l)
      for (size_t i = 0; i < f.soft[l].size(); ++i)
        soft[l].emplace_back(f.weights[l][i], plain(f.soft[l][i]));
    ZorbicLex lex(f.vars, hard, soft);
    testing::internal::CaptureStderr();
    const bool solved = lex.solve();
    testing::internal::GetCapturedStderr();
    const std::vector<int64_t> expected = f.optimum();
    ASSERT_EQ(solved, !expected.empty()) << round;
    if (!solved) continue;
    const unsigned bits = assignment(lex.model, f.vars);
    EXPECT_TRUE(f.hard_holds(bits)) << round;
    EXPECT_EQ(f.costs(bits), expected) << round;
  }
}

// The wrapper keeps a clause emitted twice, leaves out weightless soft
// clauses, prints the solution at every verbosity, and has no solution
// before solving or when the hard clauses fail.
TEST(ZorbicWrapper, ClausesAndSolution) {
  IDManager ids;
  ids.top_id = 2;
  ZorbicWrapper w(ids);
  EXPECT_EQ(w.get_verbosity(), 2);
  EXPECT_FALSE(w.has_solution());
  w.set_level_count(1);
  LitVector c{2, 1, 2};
  w.output_clause(c);
  LitVector d{1, 2};
  w.output_clause(d);
  EXPECT_EQ(w.hard_clauses.size(), 2u);
  EXPECT_EQ(w.hard_clauses[0], w.hard_clauses[1]);  // normalised the same way
  w.output_unary_weighted_clause(-1, 0, 0);
  w.output_unary_weighted_clause(-2, 0, 4);
  EXPECT_EQ(w.soft_clauses[0].size(), 1u);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(w.solve());
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(w.has_solution());
  EXPECT_EQ(w.get_model(), (LitVector{0, 1, -2}));

  ZorbicWrapper failing(ids);
  failing.output_unary_clause(1);
  failing.output_unary_clause(-1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(failing.solve());
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(failing.has_solution());
  EXPECT_TRUE(failing.get_model().empty());
}

}  // namespace
