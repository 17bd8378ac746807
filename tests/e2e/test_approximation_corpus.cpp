// The approximation phase on corpus documents, every answer checked.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/run_program.h"

namespace {

// The approximation phase with tavok2 on the small benchmark documents: the
// last level and every level approximated, valid solutions, the exact
// levels' optima unchanged.
TEST(Tavok, ApproximationOnTheSmallBenchmark) {
  const std::string corpus = corpus_dir();
  REQUIRE_SHARED(!corpus.empty() && !eval_tool_path().empty(), "the corpus and cudf-eval");
  char pattern[] = "/tmp/morvane-approx-XXXXXX";
  const std::string work = mkdtemp(pattern);
  const std::string build = std::string(TAVOK2_PATH).substr(0, std::string(TAVOK2_PATH).rfind('/'));
  ProgramResult r = run_shell("MORVANE_BENCH='" + corpus + "' " + SOURCE_DIR +
                              "/bench/check-approx.sh " + build + " " + work + " D");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("checked: 12 runs, 0 failures"), std::string::npos) << r.out << r.err;
  run_shell("rm -rf '" + work + "'");
}

}  // namespace
