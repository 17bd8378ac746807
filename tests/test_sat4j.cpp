// The sat4j mode: the OPB file, the reading of Sat4j's output, the run with
// the real Sat4j against brute force, and what happens around it (time up,
// a model not proved optimal, Sat4j or java missing), with a stand-in java.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "maxsat/bmo_sat4j.h"
#include "maxsat/level_settings.h"
#include "tests/error_of.h"
#include "tests/random_formulas.h"
#include "tests/run_program.h"
#include "tests/sat4j_helpers.h"

namespace {

using namespace random_formulas;

// Two levels over x1..x3: the first file, then the second with the first's
// optimum fixed; a level without soft clauses in between has no objective
// and no equality later.
TEST(Sat4jFile, MultilevelProblemLineByLine) {
  ClauseList hard{clause({-1, -2})};
  std::vector<ClauseList> soft{{clause({1}), clause({2, -3})}, {}, {clause({3})}};
  std::vector<std::vector<Weight>> weights{{2, 5}, {}, {7}};
  IDManager ids;
  ids.top_id = 3;
  LevelSettings options;
  BMOSat4j driver(ids, hard, soft, weights, options);
  std::ostringstream first, second, third;
  driver.dump_formula(0, first);
  EXPECT_EQ(first.str(),
            "* #variable= 5 #constraint= 3\n"
            "min: +2 x4 +5 x5 ;\n"
            "-1 x1 -1 x2 >= -1 ;\n"
            "+1 x1 +1 x4 >= 1 ;\n"
            "+1 x2 -1 x3 +1 x5 >= 0 ;\n");
  driver.level_results[0] = 2;
  driver.dump_formula(1, second);
  EXPECT_EQ(second.str(),
            "* #variable= 5 #constraint= 4\n"
            "+2 x4 +5 x5 = 2 ;\n"
            "-1 x1 -1 x2 >= -1 ;\n"
            "+1 x1 +1 x4 >= 1 ;\n"
            "+1 x2 -1 x3 +1 x5 >= 0 ;\n");
  driver.dump_formula(2, third);
  EXPECT_EQ(third.str(),
            "* #variable= 6 #constraint= 5\n"
            "min: +7 x6 ;\n"
            "+2 x4 +5 x5 = 2 ;\n"
            "-1 x1 -1 x2 >= -1 ;\n"
            "+1 x1 +1 x4 >= 1 ;\n"
            "+1 x2 -1 x3 +1 x5 >= 0 ;\n"
            "+1 x3 +1 x6 >= 1 ;\n");
}

class Sat4jOutput : public testing::Test {
 protected:
  Sat4jOutput()
      : hard{clause({-1, -2})},
        soft{{clause({1}), clause({2})}, {}},
        weights{{3, 4}, {}},
        driver(ids_with(3), hard, soft, weights, options) {}
  static IDManager& ids_with(uint64_t top) {
    static IDManager ids;
    ids.top_id = top;
    return ids;
  }
  Weight read(const std::string& text, uint64_t level = 0) {
    const std::string path = write_temp_file(text, ".out");
    try {
      const Weight result = driver.get_sat4j_result(path, level);
      std::remove(path.c_str());
      return result;
    } catch (...) {
      std::remove(path.c_str());
      throw;
    }
  }
  ClauseList hard;
  std::vector<ClauseList> soft;
  std::vector<std::vector<Weight>> weights;
  LevelSettings options;
  BMOSat4j driver;
};

// What Sat4j prints: comment lines, "o" lines, the status line, and a model
// line ending in a blank.
TEST_F(Sat4jOutput, ShapesOfTheAnswer) {
  EXPECT_EQ(read("c Sat4j\no 3\ns OPTIMUM FOUND\nv x1 -x2 -x3 \nc done\n"), 4);
  EXPECT_TRUE(driver.level_optimal);
  EXPECT_EQ(driver.model, (std::vector<bool>{false, true, false, false}));
  // relaxation variables (above the problem's, up to the allocator's) are skipped
  driver.id_manager.top_id = 5;
  EXPECT_EQ(read("s OPTIMUM FOUND\nv -x1 x2 x3 x5\n"), 3);
  EXPECT_EQ(driver.model, (std::vector<bool>{false, false, true, true}));
  // a model over several lines
  EXPECT_EQ(read("s OPTIMUM FOUND\nv -x1\nv +x2 -x3\n"), 3);
  EXPECT_EQ(driver.model, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(read("c x\ns UNSATISFIABLE\n"), BMOSat4j::UNSATISFIABLE);
  EXPECT_EQ(read("s UNKNOWN\n"), BMOSat4j::NO_ANSWER);
  EXPECT_EQ(read(""), BMOSat4j::NO_ANSWER);
  EXPECT_EQ(driver.get_sat4j_result("/nonexistent/sat4j.out", 0), BMOSat4j::NO_ANSWER);
  // cut off while the model was written
  EXPECT_EQ(read("s OPTIMUM FOUND\nv x1 -x2 -x"), BMOSat4j::NO_ANSWER);
}

// Out of time with a model: a cost, but not an optimum; without an
// objective, a model is all there is to find.
TEST_F(Sat4jOutput, SatisfiableIsAnOptimumOnlyWithoutObjective) {
  EXPECT_EQ(read("o 4\ns SATISFIABLE\nv x1 -x2 -x3 \n"), 4);
  EXPECT_FALSE(driver.level_optimal);
  EXPECT_EQ(read("s SATISFIABLE\nv x1 -x2 -x3 \n", 1), 0);
  EXPECT_TRUE(driver.level_optimal);
}

TEST_F(Sat4jOutput, MalformedModelIsFatal) {
  for (const char* line :
       {"v x1 y2\n", "v x1  x2\n", "v x\n", "v 1\n", "v x1 -x99\n", "v --x1\n"}) {
    const FatalError e = error_of([&] { read(std::string("s OPTIMUM FOUND\n") + line); });
    EXPECT_EQ(e.status, 1) << line;
    EXPECT_EQ(e.message, "fatal error: the model given by sat4jpb was not parsed successfully");
  }
}

// A stand-in java on PATH that prints what STANDIN_OUTPUT holds, after
// STANDIN_SLEEP seconds.
class StandIn : public testing::Test {
 protected:
  void SetUp() override {
    java = std::make_unique<StandInProgram>(
        "java", "#!/bin/sh\nsleep \"${STANDIN_SLEEP:-0}\"\nprintf '%b' \"$STANDIN_OUTPUT\"\n");
    dir = java->dir();
  }
  void TearDown() override {
    java.reset();
    unsetenv("STANDIN_OUTPUT");
    unsetenv("STANDIN_SLEEP");
  }
  // Three levels: x1 (weight 1), then not x1 (2), then x2 (3).
  Formula three_levels() { return Formula{2, {}, {{{1}}, {{-1}}, {{2}}}, {{1}, {2}, {3}}}; }
  std::unique_ptr<StandInProgram> java;
  std::string dir;
};

TEST_F(StandIn, TimeUpAfterTheFirstLevel) {
  setenv("STANDIN_OUTPUT", "s OPTIMUM FOUND\\nv x1 -x2 \\n", 1);
  setenv("STANDIN_SLEEP", "1.2", 1);
  LevelSettings options;
  options.timeout_exact = 1;
  Sat4jOutcome r = solve_with_sat4j(three_levels(), options);
  EXPECT_TRUE(r.solved);
  EXPECT_EQ(r.out, "s OPTIMUM FOUND\no 0\ns APPROX CALCULATED\no 2\ns APPROX CALCULATED\no 3\n");
  EXPECT_EQ(r.model, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(sat4j_files_left());
}

// Sat4j out of its time on the first level, with a model: no optimum is
// claimed, every level is evaluated on it.
TEST_F(StandIn, ModelNotProvedOptimal) {
  setenv("STANDIN_OUTPUT", "o 1\\ns SATISFIABLE\\nv -x1 x2 \\n", 1);
  Sat4jOutcome r = solve_with_sat4j(three_levels());
  EXPECT_TRUE(r.solved);
  EXPECT_EQ(r.out,
            "s APPROX CALCULATED\no 1\ns APPROX CALCULATED\no 0\ns APPROX CALCULATED\no 0\n");
}

TEST_F(StandIn, NoModelOnTheFirstLevel) {
  setenv("STANDIN_OUTPUT", "s UNKNOWN\\n", 1);
  Sat4jOutcome r = solve_with_sat4j(three_levels());
  EXPECT_FALSE(r.solved);
  EXPECT_EQ(r.out, "s OPTIMUM NOT FOUND\n");
}

// Asked for a first model (as a run asks), the driver finds one with its own
// SAT oracle before java runs: a stop before java's answer has it, and so
// does the answer when java gives none (unproven, every level evaluated on
// it), never FAIL for a satisfiable document; an unsatisfiable one ends
// before java.
TEST_F(StandIn, FirstModelBeforeJava) {
  setenv("STANDIN_OUTPUT", "s UNKNOWN\\n", 1);
  Sat4jOutcome r = solve_with_sat4j(three_levels(), LevelSettings(), true);
  EXPECT_TRUE(r.solved);
  ASSERT_EQ(r.first_model.size(), 3u);
  EXPECT_EQ(r.model, r.first_model);
  const std::string lines = r.first_lines;
  EXPECT_EQ(lines.rfind("s APPROX FOUND\no ", 0), 0u) << lines;
  EXPECT_EQ(r.out, lines);
  EXPECT_FALSE(sat4j_files_left());
  Formula none = three_levels();
  none.hard = {{1}, {-1}};
  r = solve_with_sat4j(none, LevelSettings(), true);
  EXPECT_FALSE(r.solved);
  EXPECT_EQ(r.out, "s UNSATISFIABLE\n");
  EXPECT_TRUE(r.first_model.empty());
}

TEST_F(StandIn, JavaMissing) {
  setenv("PATH", dir.c_str(), 1);
  std::remove((dir + "/java").c_str());
  Sat4jOutcome r = solve_with_sat4j(three_levels());
  EXPECT_FALSE(r.solved);
  EXPECT_EQ(r.out, "s OPTIMUM NOT FOUND\n");
  EXPECT_EQ(r.err,
            "sat4j mode: java is not on the command search path (Debian package "
            "default-jre-headless); not running sat4j.pb\n");
  EXPECT_FALSE(sat4j_files_left());
}

TEST(Sat4jCommand, QuotedPathsAndOutputRedirection) {
  const std::string timed = BMOSat4j::command("in 'x'", "out", 7);
  EXPECT_NE(timed.find(" org.sat4j.pb.LanceurPseudo2007 EclipseP2 7 'in '\\''x'\\''' > 'out' 2>&1"),
            std::string::npos)
      << timed;
  EXPECT_EQ(timed.rfind("java -server -Xms2000m -Xmx2000m -cp '", 0), 0u) << timed;
  const std::string untimed = BMOSat4j::command("in", "out", 0);
  EXPECT_NE(untimed.find("EclipseP2 'in' > 'out' 2>&1"), std::string::npos) << untimed;
}

}  // namespace
