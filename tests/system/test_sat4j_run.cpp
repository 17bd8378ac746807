// The sat4j mode with the real Sat4j (run by java): optima against brute
// force, the criteria values of signed terms through the binary, and the
// first model when time runs out before java answers.
#include <gtest/gtest.h>

#include <random>

#include "tests/criteria_values_check.h"
#include "tests/random_formulas.h"
#include "tests/run_program.h"
#include "tests/sat4j_helpers.h"

namespace {

using namespace random_formulas;

// The real Sat4j on random formulas of one to three levels, weighted or
// not, some with unsatisfiable hard clauses: its optima are the enumerated
// ones, the model has them, and no file is left.
TEST(Sat4jRun, OptimumOfRandomFormulas) {
  std::mt19937 rng(31);
  for (int round = 0; round < 24; ++round) {
    Formula f = random_formula(rng, 1 + round % 3, round % 2 == 1);
    Sat4jOutcome r = solve_with_sat4j(f);
    const std::vector<int64_t> expected = f.optimum();
    ASSERT_EQ(r.solved, !expected.empty()) << round << r.out << r.err;
    if (!r.solved) {
      EXPECT_EQ(r.out, "s UNSATISFIABLE\n") << round;
      continue;
    }
    std::string lines;
    for (int64_t cost : expected) lines += "s OPTIMUM FOUND\no " + std::to_string(cost) + "\n";
    EXPECT_EQ(r.out, lines) << round;
    const unsigned bits = assignment(r.model, f.vars);
    EXPECT_TRUE(f.hard_holds(bits)) << round;
    EXPECT_EQ(f.costs(bits), expected) << round;
  }
  EXPECT_FALSE(sat4j_files_left());
}

TEST(Sat4jRun, LevelWithoutSoftClausesAndNoLevels) {
  Formula f{3, {{1, 2}, {-1, -2}}, {{}, {{-1}, {-2}}}, {{}, {2, 3}}};
  Sat4jOutcome r = solve_with_sat4j(f);
  EXPECT_TRUE(r.solved);
  EXPECT_EQ(r.out, "s OPTIMUM FOUND\no 0\ns OPTIMUM FOUND\no 2\n");
  EXPECT_EQ(f.costs(assignment(r.model, f.vars)), (std::vector<int64_t>{0, 2}));

  Formula none{2, {{1}, {-1, 2}}, {}, {}};
  r = solve_with_sat4j(none);
  EXPECT_TRUE(r.solved);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.model, (std::vector<bool>{false, true, true}));
}

// Java makes each run slow: a document per case.
TEST(Sat4jRun, CriteriaValuesOfSignedTerms) { check_modes({"sat4j"}, 1); }

}  // namespace

namespace {

// Out of time before java answers the first level: the model of the hard
// clauses that the run found first, said unproven, never FAIL.
TEST(Sat4jRun, TimeUpBeforeJavaAnswersGivesTheFirstModel) {
  const ProgramResult r = run_morvane(
      "-vv -m sat4j --timeout-exact=0.001 -c '-count(new)' -",
      "package: a\nversion: 1\n\npackage: b\nversion: 1\nconflicts: a\n\nrequest: \ninstall: a\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("s APPROX FOUND\no 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("package: a\nversion: 1\ninstalled: true\n"), std::string::npos) << r.out;
}

}  // namespace
