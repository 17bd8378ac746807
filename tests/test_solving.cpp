// Every criterion end to end through the real binary on tiny documents whose
// optimum is known by hand: the "o" lines and the installed packages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "maxsat/modes.h"
#include "tests/run_program.h"

namespace {

// Runs the solver binary on small documents and reads its printed text back into an Outcome, which
// the tests compare with values worked out by hand. A mode that prints no "o" lines is compared
// with the default mode instead, by passing both outputs through evaluated_costs. The
// parameterised suite at the end leaves the checking to a shell script and reads only its exit
// status and summary line. Both the outside evaluator and the corpus are optional: without them
// the comparison or the suite is skipped.
struct Outcome {
  std::vector<long> costs;
  std::set<std::string> installed;  // "name=version"
};

// Scans the output once and remembers the last package name, so a version line is joined to the
// package line before it: "package: a" then "version: 2" gives "a=2". Costs keep the order in
// which they were printed. Lines with other prefixes are passed over, and output with no "o" line
// leaves costs empty.
Outcome outcome(const std::string& out) {
  Outcome o;
  std::istringstream in(out);
  std::string line, package;
  while (std::getline(in, line)) {
    if (line.compare(0, 2, "o ") == 0) o.costs.push_back(std::stol(line.substr(2)));
    if (line.compare(0, 9, "package: ") == 0) package = line.substr(9);
    if (line.compare(0, 9, "version: ") == 0) o.installed.insert(package + "=" + line.substr(9));
  }
  return o;
}

// The costs of the solution in out under criteria by the independent checker,
// which also checks that it is a solution; false for criteria it does not
// take (maximised ones, aligned on other sets) and when it is not there.
bool evaluated_costs(const std::string& criteria, const std::string& document,
                     const std::string& out, std::vector<long>& costs) {
  // beside the corpus, as the benchmark scripts find it
  const char* configured = std::getenv("MORVANE_BENCH");
  // The variable names the corpus folder itself and the tools folder is its sibling, hence the
  // "/..": /x/bench leads to /x/bench/../tools/cudf-eval.
  const std::string tool = (configured != nullptr ? std::string(configured) + "/.."
                                                   : std::string(SOURCE_DIR) + "/../shared") +
                           "/tools/cudf-eval";
  // Leaves before any temporary file is written, and with costs untouched; the caller then skips
  // its comparison instead of failing.
  if (!std::ifstream(tool).good()) return false;
  const std::string doc = write_temp_file(document);
  const std::string sol = write_temp_file(out, ".out");
  ProgramResult r = run_shell("python3 " + tool + " -c '" + criteria + "' " + doc + " " + sol);
  // Both files go before the first return below, so a refused criterion leaves nothing behind
  // either.
  std::remove(doc.c_str());
  std::remove(sol.c_str());
  costs.clear();
  // Status 2 together with this message means the evaluator does not take the criteria, which is
  // no failure of the solver. Any other nonzero status is reported by the next check.
  if (r.status == 2 && r.err.find("error: criteria") != std::string::npos) return false;
  // EXPECT does not end the function, so after a failure the output is still parsed and true is
  // returned with whatever costs were found.
  EXPECT_EQ(r.status, 0) << criteria << "\n" << r.out << r.err;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 7, "costs: ") != 0) continue;
    std::istringstream numbers(line.substr(7));
    long c;
    while (numbers >> c) costs.push_back(c);
  }
  return true;
}

// One row of the table: the documents are small enough to solve by hand, so a new row needs its
// costs worked out, not copied from a run.
struct Case {
  const char* name;
  const char* criteria;
  const char* document;
  // One value per criterion, in the order of the criteria. A maximised criterion is given as what
  // falls short of the total: sizes 4 and 3 with only the 4 installed cost 7 - 4 = 3. Negative
  // sizes are shifted likewise: -5 and 3 both installed cost 0 + 3 = 3, since leaving out the -5
  // would cost 5.
  std::vector<long> costs;
  std::set<std::string> installed;
  bool weighted = false;  // a level with a weight other than 1 (sizes make one too)
};

// The size case near the limit adds 4611686018427387903 twice to reach 9223372036854775806, one
// below the largest signed 64-bit value, so a sum kept in a double or a narrower integer would
// show up as a wrong cost.
TEST(Solving, CriteriaOptima) {
  const Case cases[] = {
      {"removing a name with two installed versions costs 2", "paranoid",
       "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\ninstalled: true\n\n"
       "request: \nremove: a\n",
       {2, 2}, {}, true},
      {"sizes near the 64-bit limit add up exactly", "-sum(solution,installedsize)",
       "package: a\nversion: 1\ninstalledsize: 4611686018427387903\n\n"
       "package: b\nversion: 1\ninstalledsize: 4611686018427387903\n\n"
       "request: \ninstall: a, b\n",
       {9223372036854775806}, {"a=1", "b=1"}},
      {"a negative size rewards keeping the unit", "-sum(solution,installedsize)",
       "package: a\nversion: 1\ndepends: b\ninstalledsize: -5\n\n"
       "package: b\nversion: 1\ninstalledsize: 3\n\n"
       "package: d\nversion: 1\ninstalledsize: 1\n\n"
       "package: r\nversion: 1\ndepends: a | d\n\nrequest: \ninstall: r\n",
       {3}, {"a=1", "b=1", "r=1"}},
      {"maximised size", "+sum(solution,installedsize)",
       "package: a\nversion: 1\ninstalledsize: 4\nconflicts: b\n\n"
       "package: b\nversion: 1\ninstalledsize: 3\n\n"
       "package: r\nversion: 1\ndepends: a | b\n\nrequest: \ninstall: r\n",
       {3}, {"a=1", "r=1"}},
      {"new versions count per version", "-count(new)",
       "package: a\nversion: 1\n\npackage: a\nversion: 2\n\nrequest: \ninstall: a = 1, a = 2\n",
       {2}, {"a=1", "a=2"}},
      {"one new version suffices", "-count(new)",
       "package: a\nversion: 1\n\npackage: a\nversion: 2\n\nrequest: \ninstall: a\n",
       {1}, {}},
      {"a required name pinned to its old version is not up to date", "-notuptodate(solution)",
       "package: a\nversion: 1\ninstalled: true\nconflicts: a\n\n"
       "package: a\nversion: 2\nconflicts: a\n\nrequest: \ninstall: a = 1\n",
       {1}, {"a=1"}},
      {"an old version alone costs 1 unless the latest joins", "-notuptodate(solution),-count(changed)",
       "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\n\nrequest: \n",
       {0, 1}, {"a=1", "a=2"}},
      {"a single version is never out of date", "-notuptodate(solution)",
       "package: a\nversion: 1\ninstalled: true\n\nrequest: \ninstall: a\n", {0}, {"a=1"}},
      {"two source versions of one source cost 1", "-aligned(solution,source,sourceversion)",
       "package: x\nversion: 1\nsource: s\nsourceversion: 1\n\n"
       "package: y\nversion: 1\nsource: s\nsourceversion: 1\n\n"
       "package: z\nversion: 1\nsource: s\nsourceversion: 2\n\n"
       "request: \ninstall: x, y, z\n",
       {1}, {"x=1", "y=1", "z=1"}},
      {"three source versions cost 2", "-aligned(solution,source,sourceversion)",
       "package: x\nversion: 1\nsource: s\nsourceversion: 1\n\n"
       "package: y\nversion: 1\nsource: s\nsourceversion: 2\n\n"
       "package: z\nversion: 1\nsource: s\nsourceversion: 3\n\n"
       "request: \ninstall: x, y, z\n",
       {2}, {"x=1", "y=1", "z=1"}},
      {"one source version costs nothing", "-aligned(solution,source,sourceversion)",
       "package: x\nversion: 1\nsource: s\nsourceversion: 1\n\n"
       "package: y\nversion: 1\nsource: s\nsourceversion: 1\n\n"
       "package: z\nversion: 1\nsource: s\nsourceversion: 2\n\n"
       "request: \ninstall: x, y\n",
       {0}, {"x=1", "y=1"}},
      {"an unsatisfied recommendation costs 1", "-unsat_recommends(solution)",
       "package: a\nversion: 1\nrecommends: b\n\npackage: b\nversion: 1\nconflicts: c\n\n"
       "package: c\nversion: 1\n\nrequest: \ninstall: a, c\n",
       {1}, {"a=1", "c=1"}},
      {"recommendations followed", "-unsat_recommends(solution),-count(solution)",
       "package: a\nversion: 1\nrecommends: b | c\n\npackage: b\nversion: 1\n\n"
       "package: c\nversion: 1\n\nrequest: \ninstall: a\n",
       {0, 2}, {}},
      {"maximised unsatisfied recommendations", "+unsat_recommends(solution)",
       "package: a\nversion: 1\nrecommends: b\n\npackage: b\nversion: 1\n\n"
       "request: \ninstall: a\n",
       {0}, {"a=1"}},
      {"maximised count", "+count(solution)",
       "package: a\nversion: 1\nconflicts: b\n\npackage: b\nversion: 1\n\n"
       "package: r\nversion: 1\ndepends: a | b\n\nrequest: \ninstall: r\n",
       {1}, {}},
      {"up: a version above the highest installed", "-count(up)",
       "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\n\n"
       "package: a\nversion: 3\n\nrequest: \ninstall: a > 1\n",
       {1}, {}},
      {"down: a version below the lowest installed", "-count(down),-count(solution)",
       "package: a\nversion: 1\n\npackage: a\nversion: 2\ninstalled: true\n\n"
       "request: \ninstall: a < 2\n",
       {1, 1}, {"a=1"}},
      {"maximised removals", "+count(removed)",
       "package: a\nversion: 1\ninstalled: true\n\npackage: b\nversion: 1\ninstalled: true\n\n"
       "request: \ninstall: a\n",
       {1}, {"a=1"}},
      {"aligned on changed counts like count", "-aligned(changed,source,sourceversion)",
       "package: a\nversion: 1\ninstalled: true\n\npackage: b\nversion: 1\n\n"
       "request: \ninstall: b\n",
       {1}, {"a=1", "b=1"}},
      {"removal of a name that is also provided elsewhere", "-count(removed),-count(changed)",
       "package: a\nversion: 1\ninstalled: true\nconflicts: c\n\n"
       "package: b\nversion: 1\nprovides: a\n\npackage: c\nversion: 1\n\n"
       "package: d\nversion: 1\ninstalled: true\ndepends: a\n\n"
       "request: \ninstall: c\n",
       {1, 3}, {"b=1", "c=1", "d=1"}},
  };
  // every case in every mode that works
  for (const Mode& mode : modes()) {
    // Which modes are exercised depends on how the binary was built.
    if (!mode.built()) continue;
    for (const Case& c : cases) {
      // sizes make a level weighted, which some modes refuse
      const bool weighted = c.weighted || std::string(c.criteria).find("sum(") != std::string::npos;
      // The row is dropped for this mode only; modes that accept weights still run it.
      if (!mode.weighted && weighted) continue;
      ProgramResult r = run_morvane(
          std::string("-vv -m ") + mode.name + " -c '" + c.criteria + "' -", c.document);
      // ASSERT ends the whole test here, remaining rows and modes included, because the output of
      // a failed run is not worth parsing.
      ASSERT_EQ(r.status, 0) << mode.name << ": " << c.name << "\n" << r.err;
      Outcome o = outcome(r.out);
      if (mode.driver == LevelDriver::ZORBIC) {
        // No "o" lines in this mode: its solution must cost what the default
        // mode's costs, both evaluated by the independent checker.
        ProgramResult base = run_morvane(std::string("-vv -c '") + c.criteria + "' -", c.document);
        std::vector<long> ours, theirs;
        // Both evaluations must succeed; when the first returns false the second is not started,
        // and only the exit status and any expected installed set are checked for this row.
        if (evaluated_costs(c.criteria, c.document, r.out, ours) &&
            evaluated_costs(c.criteria, c.document, base.out, theirs)) {
          // Costs are compared rather than packages, since two optimal solutions may install
          // different sets.
          EXPECT_EQ(ours, theirs) << mode.name << ": " << c.name << "\n" << r.out;
        }
      } else {
        // Vector equality also covers length, so a missing or extra "o" line fails as well as a
        // wrong value.
        EXPECT_EQ(o.costs, c.costs) << mode.name << ": " << c.name << "\n" << r.out;
      }
      // an empty expectation means: any optimal set
      if (!c.installed.empty()) {
        // Outside the branch above, so it holds for the mode without "o" lines too.
        EXPECT_EQ(o.installed, c.installed) << mode.name << ": " << c.name << "\n" << r.out;
      }
    }
  }
}

// The unit has neither source nor sourceversion: the run must mention it on standard error, carry
// on, and count it as 0 in the alignment cost.
TEST(Solving, UnitWithoutAlignedAttributesIsReported) {
  ProgramResult r = run_morvane("-vv -c '-aligned(solution,source,sourceversion)' -",
                                "package: a\nversion: 3\n\nrequest: \ninstall: a\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Package a: 3 does not have attributes\n"), std::string::npos) << r.err;
  EXPECT_EQ(outcome(r.out).costs, std::vector<long>{0});
}

// Every mode. The instrumented build runs the default one only: what it adds
// is memory checking, and the modes are compared in the plain build.
std::vector<std::string> checked_modes() {
#ifdef MORVANE_SANITIZE
  return {"msu1"};
#else
  // Taken from modes(), so a mode added there is tested without a change here.
  std::vector<std::string> names;
  for (const Mode& m : modes()) names.push_back(m.name);
  return names;
#endif
}

// The parameter is the mode's name, read back with GetParam().
class SmallBenchmark : public testing::TestWithParam<std::string> {};

// The last argument makes the mode's name the test's suffix. GoogleTest accepts only letters,
// digits and underscores there and wants no duplicates, so mode names must keep to that.
INSTANTIATE_TEST_SUITE_P(Modes, SmallBenchmark, testing::ValuesIn(checked_modes()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The small benchmark instances, each checked by cudf-check and cudf-eval and
// compared with the stored answers of two other solvers: the default mode on
// the D and K documents, the others on D, where their optima are also
// compared with the default mode's.
TEST_P(SmallBenchmark, Instances) {
  const char* configured = std::getenv("MORVANE_BENCH");
  const std::string corpus =
      configured != nullptr ? configured : std::string(SOURCE_DIR) + "/../shared/bench";
  // requests.tsv serves as the sign that the corpus is there; without it the test is skipped, not
  // failed.
  if (!std::ifstream(corpus + "/requests.tsv").good()) GTEST_SKIP() << "no corpus at " << corpus;
  const std::string mode = GetParam();
  const bool main_mode = mode == "msu1";
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/morvane-bench-XXXXXX";
  const std::string work = mkdtemp(pattern);
  // The mode and the corpus reach the script through its environment; the binary, the work folder
  // and the document letters are its arguments.
  ProgramResult r = run_shell("MODE=" + mode + " MORVANE_BENCH='" + corpus + "' " + SOURCE_DIR +
                              "/bench/check-solutions.sh " + MORVANE2_PATH + " " + work +
                              (main_mode ? " D K" : " D"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The number of runs is part of the match, so a script that quietly ran fewer instances would
  // fail here even with 0 failures. The D documents account for 14 runs, D and K together for 26;
  // a change to the corpus may need new numbers.
  EXPECT_NE(r.out.find(main_mode ? "checked: 26 runs, 0 failures" : "checked: 14 runs, 0 failures"),
            std::string::npos)
      << r.out << r.err;
  // Reached after failed checks too, as EXPECT does not return early.
  run_shell("rm -rf '" + work + "'");
}

}  // namespace
