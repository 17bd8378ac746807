// Every criterion end to end through the real binary on tiny documents whose
// optimum is known by hand: the "o" lines and the installed packages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "maxsat/modes.h"
#include "tests/run_program.h"

namespace {

struct Outcome {
  std::vector<long> costs;
  std::set<std::string> installed;  // "name=version"
};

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

struct Case {
  const char* name;
  const char* criteria;
  const char* document;
  std::vector<long> costs;
  std::set<std::string> installed;
  bool weighted = false;  // a level with a weight other than 1 (sizes make one too)
};

const Case kCases[] = {
    {"removing a name with two installed versions costs 2",
     "paranoid",
     "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\ninstalled: true\n\n"
     "request: \nremove: a\n",
     {2, 2},
     {},
     true},
    {"sizes near the 64-bit limit add up exactly",
     "-sum(solution,installedsize)",
     "package: a\nversion: 1\ninstalledsize: 4611686018427387903\n\n"
     "package: b\nversion: 1\ninstalledsize: 4611686018427387903\n\n"
     "request: \ninstall: a, b\n",
     {9223372036854775806},
     {"a=1", "b=1"}},
    {"a negative size rewards keeping the unit",
     "-sum(solution,installedsize)",
     "package: a\nversion: 1\ndepends: b\ninstalledsize: -5\n\n"
     "package: b\nversion: 1\ninstalledsize: 3\n\n"
     "package: d\nversion: 1\ninstalledsize: 1\n\n"
     "package: r\nversion: 1\ndepends: a | d\n\nrequest: \ninstall: r\n",
     {-2},
     {"a=1", "b=1", "r=1"}},
    {"maximised size",
     "+sum(solution,installedsize)",
     "package: a\nversion: 1\ninstalledsize: 4\nconflicts: b\n\n"
     "package: b\nversion: 1\ninstalledsize: 3\n\n"
     "package: r\nversion: 1\ndepends: a | b\n\nrequest: \ninstall: r\n",
     {4},
     {"a=1", "r=1"}},
    {"new versions count per version",
     "-count(new)",
     "package: a\nversion: 1\n\npackage: a\nversion: 2\n\nrequest: \ninstall: a = 1, a = 2\n",
     {2},
     {"a=1", "a=2"}},
    {"one new version suffices",
     "-count(new)",
     "package: a\nversion: 1\n\npackage: a\nversion: 2\n\nrequest: \ninstall: a\n",
     {1},
     {}},
    {"a required name pinned to its old version is not up to date",
     "-notuptodate(solution)",
     "package: a\nversion: 1\ninstalled: true\nconflicts: a\n\n"
     "package: a\nversion: 2\nconflicts: a\n\nrequest: \ninstall: a = 1\n",
     {1},
     {"a=1"}},
    {"an old version alone costs 1 unless the latest joins",
     "-notuptodate(solution),-count(changed)",
     "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\n\nrequest: \n",
     {0, 1},
     {"a=1", "a=2"}},
    {"a single version is never out of date",
     "-notuptodate(solution)",
     "package: a\nversion: 1\ninstalled: true\n\nrequest: \ninstall: a\n",
     {0},
     {"a=1"}},
    {"two source versions of one source cost 1",
     "-aligned(solution,source,sourceversion)",
     "package: x\nversion: 1\nsource: s\nsourceversion: 1\n\n"
     "package: y\nversion: 1\nsource: s\nsourceversion: 1\n\n"
     "package: z\nversion: 1\nsource: s\nsourceversion: 2\n\n"
     "request: \ninstall: x, y, z\n",
     {1},
     {"x=1", "y=1", "z=1"}},
    {"three source versions cost 2",
     "-aligned(solution,source,sourceversion)",
     "package: x\nversion: 1\nsource: s\nsourceversion: 1\n\n"
     "package: y\nversion: 1\nsource: s\nsourceversion: 2\n\n"
     "package: z\nversion: 1\nsource: s\nsourceversion: 3\n\n"
     "request: \ninstall: x, y, z\n",
     {2},
     {"x=1", "y=1", "z=1"}},
    {"one source version costs nothing",
     "-aligned(solution,source,sourceversion)",
     "package: x\nversion: 1\nsource: s\nsourceversion: 1\n\n"
     "package: y\nversion: 1\nsource: s\nsourceversion: 1\n\n"
     "package: z\nversion: 1\nsource: s\nsourceversion: 2\n\n"
     "request: \ninstall: x, y\n",
     {0},
     {"x=1", "y=1"}},
    {"an unsatisfied recommendation costs 1",
     "-unsat_recommends(solution)",
     "package: a\nversion: 1\nrecommends: b\n\npackage: b\nversion: 1\nconflicts: c\n\n"
     "package: c\nversion: 1\n\nrequest: \ninstall: a, c\n",
     {1},
     {"a=1", "c=1"}},
    {"recommendations followed",
     "-unsat_recommends(solution),-count(solution)",
     "package: a\nversion: 1\nrecommends: b | c\n\npackage: b\nversion: 1\n\n"
     "package: c\nversion: 1\n\nrequest: \ninstall: a\n",
     {0, 2},
     {}},
    {"maximised unsatisfied recommendations",
     "+unsat_recommends(solution)",
     "package: a\nversion: 1\nrecommends: b\n\npackage: b\nversion: 1\n\n"
     "request: \ninstall: a\n",
     {1},
     {"a=1"}},
    {"maximised count",
     "+count(solution)",
     "package: a\nversion: 1\nconflicts: b\n\npackage: b\nversion: 1\n\n"
     "package: r\nversion: 1\ndepends: a | b\n\nrequest: \ninstall: r\n",
     {2},
     {}},
    {"up: a version above the highest installed",
     "-count(up)",
     "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\n\n"
     "package: a\nversion: 3\n\nrequest: \ninstall: a > 1\n",
     {1},
     {}},
    {"down: a version below the lowest installed",
     "-count(down),-count(solution)",
     "package: a\nversion: 1\n\npackage: a\nversion: 2\ninstalled: true\n\n"
     "request: \ninstall: a < 2\n",
     {1, 1},
     {"a=1"}},
    {"maximised removals",
     "+count(removed)",
     "package: a\nversion: 1\ninstalled: true\n\npackage: b\nversion: 1\ninstalled: true\n\n"
     "request: \ninstall: a\n",
     {1},
     {"a=1"}},
    {"aligned on changed counts like count",
     "-aligned(changed,source,sourceversion)",
     "package: a\nversion: 1\ninstalled: true\n\npackage: b\nversion: 1\n\n"
     "request: \ninstall: b\n",
     {1},
     {"a=1", "b=1"}},
    {"opam's install criteria: the version without avoid-version, its lag counted on the "
     "request and as a change",
     "-removed,-count[avoid-version,changed],-count[version-lag,request],"
     "-count[version-lag,changed],-count[missing-depexts,changed],-changed",
     "preamble: \nproperty: version-lag: nat = [0], avoid-version: int = [0]\n\n"
     "package: a\nversion: 1\nversion-lag: 1\n\npackage: a\nversion: 2\navoid-version: 1\n\n"
     "package: c\nversion: 1\nversion-lag: 5\n\n"
     "package: b\nversion: 1\ninstalled: true\n\nrequest: \ninstall: a\n",
     {0, 0, 1, 1, 0, 1},
     {"a=1", "b=1"}},
    {"trendy by name: the newer version, where paranoid would keep the old",
     "trendy",
     "package: a\nversion: 1\ninstalled: true\nconflicts: a\n\n"
     "package: a\nversion: 2\nconflicts: a\n\nrequest: \ninstall: a\n",
     {0, 0, 0, 0},
     {"a=2"}},
    {"removal of a name that is also provided elsewhere",
     "-count(removed),-count(changed)",
     "package: a\nversion: 1\ninstalled: true\nconflicts: c\n\n"
     "package: b\nversion: 1\nprovides: a\n\npackage: c\nversion: 1\n\n"
     "package: d\nversion: 1\ninstalled: true\ndepends: a\n\n"
     "request: \ninstall: c\n",
     {1, 3},
     {"b=1", "c=1", "d=1"}},
};

std::vector<std::string> working_mode_names() {
  std::vector<std::string> names;
  for (const Mode& m : modes())
    if (m.built()) names.push_back(m.name);
  return names;
}

class CriteriaOptima : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Modes, CriteriaOptima, testing::ValuesIn(working_mode_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// Every case in the mode (those with weighted levels only where the mode takes
// them): the optima known by hand, and the installed set where one is known.
TEST_P(CriteriaOptima, Cases) {
  const Mode& mode = *find_mode(GetParam());
  // Every answer goes to the independent checker, in one batch: valid, and
  // costing what the default mode's answer costs. The zorbic mode prints no
  // "o" lines: the checker's verdict is all there is of its costs.
  const bool printed_costs = mode.driver != LevelDriver::ZORBIC;
  std::vector<EvaluationJob> jobs;
  std::vector<std::string> files, job_names;
  for (const Case& c : kCases) {
    // sizes make a level weighted, which some modes refuse
    const bool weighted = c.weighted || std::string(c.criteria).find("sum(") != std::string::npos;
    if (!mode.weighted && weighted) continue;
    ProgramResult r =
        run_morvane(std::string("-vv -m ") + mode.name + " -c '" + c.criteria + "' -", c.document);
    ASSERT_EQ(r.status, 0) << mode.name << ": " << c.name << "\n" << r.err;
    Outcome o = outcome(r.out);
    ProgramResult base = run_morvane(std::string("-vv -c '") + c.criteria + "' -", c.document);
    files.push_back(write_temp_file(c.document));
    files.push_back(write_temp_file(r.out, ".out"));
    files.push_back(write_temp_file(base.out, ".out"));
    jobs.push_back({c.criteria, files[files.size() - 3], files[files.size() - 2], files.back()});
    job_names.push_back(c.name);
    if (printed_costs) {
      EXPECT_EQ(o.costs, c.costs) << mode.name << ": " << c.name << "\n" << r.out;
    }
    // an empty expectation means: any optimal set
    if (!c.installed.empty()) {
      EXPECT_EQ(o.installed, c.installed) << mode.name << ": " << c.name << "\n" << r.out;
    }
  }
  if (!jobs.empty()) {
    const bool have_tool = !eval_tool_path().empty();
    const std::vector<Evaluation> verdicts =
        have_tool ? evaluate_all(jobs) : std::vector<Evaluation>{};
    for (const std::string& f : files) std::remove(f.c_str());
    REQUIRE_SHARED(have_tool, "cudf-eval");
    ASSERT_EQ(verdicts.size(), jobs.size()) << "the evaluator failed";
    for (size_t i = 0; i < jobs.size(); ++i) {
      // maximised criteria and aligned on other sets are not the checker's
      if (verdicts[i].status == "error" && verdicts[i].message.find("criteri") != std::string::npos)
        continue;
      EXPECT_EQ(verdicts[i].status, "valid") << mode.name << ": " << job_names[i];
      EXPECT_EQ(verdicts[i].verdict, "equal") << mode.name << ": " << job_names[i];
    }
  }
}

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
  std::vector<std::string> names;
  for (const Mode& m : modes()) names.push_back(m.name);
  return names;
#endif
}

// The small benchmark instances, each answer checked by cudf-check and
// cudf-eval and compared with the stored answers of two other solvers: the
// default mode on the D and K documents, every other mode on D, where its
// optima are also compared with the default mode's.
ProgramResult check_solutions(const std::string& work, const std::string& modes,
                              const std::string& prefixes) {
  return run_shell("MODES='" + modes + "' MORVANE_BENCH='" + corpus_dir() + "' " + SOURCE_DIR +
                   "/bench/check-solutions.sh " + MORVANE2_PATH + " " + work + " " + prefixes);
}

class SmallBenchmark : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvane-bench-XXXXXX";
    work = mkdtemp(pattern);
  }
  void TearDown() override { run_shell("rm -rf '" + work + "'"); }
  std::string work;
};

TEST_F(SmallBenchmark, DefaultModeOnTheSmallDocuments) {
  REQUIRE_SHARED(!corpus_dir().empty() && !eval_tool_path().empty(), "the corpus and cudf-eval");
  ProgramResult r = check_solutions(work, "msu1", "D K");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("checked: 26 runs, 0 failures"), std::string::npos) << r.out << r.err;
}

TEST_F(SmallBenchmark, EveryOtherModeOnTheSlice) {
  REQUIRE_SHARED(!corpus_dir().empty() && !eval_tool_path().empty(), "the corpus and cudf-eval");
  std::string names;
  int count = 0;
  for (const std::string& m : checked_modes())
    if (m != "msu1") names += (names.empty() ? "" : " ") + m, ++count;
  if (count == 0) GTEST_SKIP() << "the default mode only in this build";
  ProgramResult r = check_solutions(work, names, "D");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("checked: " + std::to_string(14 * count) + " runs, 0 failures"),
            std::string::npos)
      << r.out << r.err;
}

}  // namespace

namespace {

// The two documents opam wrote from its own repository, under opam's own
// install criteria, in every mode: a valid answer (cudf-check) with the
// default mode's optima.
TEST(Solving, OpamDocumentsUnderOpamsCriteria) {
  const std::string corpus = corpus_dir();
  REQUIRE_SHARED(!corpus.empty(), "the corpus");
  const std::string criteria = read_file(corpus + "/opam/criteria-install.txt");
  const std::string list = criteria.substr(0, criteria.find('\n'));
  ASSERT_EQ(list.rfind("-removed,", 0), 0u) << criteria;
  for (const char* id : {"O-install-coq", "O-install-core_unix"}) {
    const std::string doc =
        write_temp_file(run_shell("xz -dc '" + corpus + "/opam/" + id + ".cudf.xz'").out);
    std::string reference;
    std::vector<std::string> order{"msu1"};  // the reference first
    for (const std::string& mode : checked_modes())
      if (mode != "msu1" && find_mode(mode)->weighted) order.push_back(mode);  // lags weigh
    for (const std::string& mode : order) {
      ProgramResult r = run_morvane("-vv -m " + mode + " -c '" + list + "' " + doc);
      ASSERT_EQ(r.status, 0) << id << " " << mode << r.err;
      std::string optima;
      std::istringstream in(r.out);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("o ", 0) == 0) optima += line + "\n";
      if (mode == "msu1") reference = optima;
      // zorbic prints no "o" lines; sat4j's may be unproved ones
      if (mode != "zorbic" && mode != "sat4j") {
        EXPECT_EQ(optima, reference) << id << " " << mode;
      }
      const std::string sol =
          write_temp_file(r.out.substr(r.out.find("# beginning of solution")), ".sol");
      ProgramResult check = run_shell("cudf-check -cudf " + doc + " -sol " + sol);
      EXPECT_NE(check.out.find("is_solution: true"), std::string::npos)
          << id << " " << mode << check.out;
      std::remove(sol.c_str());
    }
    EXPECT_EQ(std::count(reference.begin(), reference.end(), '\n'), 6) << reference;
    std::remove(doc.c_str());
  }
}

// The version of name that a solution document installs, "" for none.
std::string installed_version(const std::string& solution, const std::string& name) {
  const size_t at = solution.find("package: " + name + "\nversion: ");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 19;
  return solution.substr(from, solution.find('\n', from) - from);
}

// The numeric property of a stanza of the problem, 0 when it has none.
long property_of(const std::string& problem, const std::string& name, const std::string& version,
                 const std::string& property) {
  const std::string head = "package: " + name + "\nversion: " + version + "\n";
  const size_t at = problem.find(head);
  if (at == std::string::npos) return 0;
  const size_t end = problem.find("\n\n", at);
  const size_t p = problem.find("\n" + property + ": ", at);
  if (p == std::string::npos || p > end) return 0;
  return std::stol(problem.substr(p + property.size() + 3));
}

// aspcud's answer to a document under opam's install criteria (count[P,S]
// written sum(S,P), as aspcud reads them) and ours (the solution file)
// have the same costs, criterion by criterion: cudf-eval computes every
// one but the lag of the requested packages, which is summed here off the
// document.
void expect_aspcud_costs(const std::string& id, const std::string& text, const std::string& doc,
                         const std::string& ours) {
  const std::string theirs =
      "-removed,-sum(changed,avoid-version),-sum(request,version-lag),"
      "-sum(changed,version-lag),-sum(changed,missing-depexts),-changed";
  const std::string evaluated =
      "-removed,-sum(changed,avoid-version),-sum(changed,version-lag),"
      "-sum(changed,missing-depexts),-changed";
  const std::string aspcud = write_temp_file("", ".sol");
  ProgramResult a = run_shell("timeout 300 aspcud " + doc + " " + aspcud + " '" + theirs + "'");
  ASSERT_EQ(a.status, 0) << id << a.out << a.err;
  ProgramResult eval = run_shell("python3 '" + eval_tool_path() + "' -c '" + evaluated + "' " +
                                 doc + " " + ours + " --compare " + aspcud);
  EXPECT_NE(eval.out.find("\nequal"), std::string::npos) << id << eval.out << eval.err;
  const size_t request = text.find("\ninstall: ");
  ASSERT_NE(request, std::string::npos) << id;
  std::istringstream names(text.substr(request + 10, text.find('\n', request + 10) - request - 10));
  long our_lag = 0, their_lag = 0;
  for (std::string name; std::getline(names, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string our_version = installed_version(read_file(ours), name);
    const std::string their_version = installed_version(read_file(aspcud), name);
    ASSERT_FALSE(our_version.empty()) << id << " " << name;
    our_lag += property_of(text, name, our_version, "version-lag");
    their_lag += property_of(text, name, their_version, "version-lag");
  }
  EXPECT_EQ(our_lag, their_lag) << id;
  std::remove(aspcud.c_str());
}

// The same documents against aspcud.
TEST(Solving, OpamDocumentsAgreeWithAspcud) {
  const std::string corpus = corpus_dir();
  REQUIRE_SHARED(!corpus.empty() && !eval_tool_path().empty(), "the corpus and cudf-eval");
  ASSERT_EQ(access("/usr/bin/aspcud", X_OK), 0) << "aspcud is not installed";
  const std::string criteria = read_file(corpus + "/opam/criteria-install.txt");
  const std::string list = criteria.substr(0, criteria.find('\n'));
  ASSERT_EQ(list,
            "-removed,-count[avoid-version,changed],-count[version-lag,request],"
            "-count[version-lag,changed],-count[missing-depexts,changed],-changed");
  for (const char* id : {"O-install-coq", "O-install-core_unix"}) {
    const std::string text = run_shell("xz -dc '" + corpus + "/opam/" + id + ".cudf.xz'").out;
    const std::string doc = write_temp_file(text);
    const std::string ours = write_temp_file("", ".sol");
    ASSERT_EQ(run_morvane("-o " + ours + " -c '" + list + "' " + doc).status, 0) << id;
    expect_aspcud_costs(id, text, doc, ours);
    for (const std::string& f : {doc, ours}) std::remove(f.c_str());
  }
}

// Small documents of the opam-like family (bench/families.py opam 6 and 10)
// where msu1 gives a level of version lags up: few distinct weights, so
// binc takes it, not ihs. The answers cost what aspcud's do.
TEST(Solving, OpamFamilyLevelsHandedToBincAgreeWithAspcud) {
  REQUIRE_SHARED(!eval_tool_path().empty(), "cudf-eval");
  ASSERT_EQ(access("/usr/bin/aspcud", X_OK), 0) << "aspcud is not installed";
  const std::string family = "python3 '" + std::string(SOURCE_DIR) + "/bench/families.py' opam ";
  const std::string list = run_shell(family + "--criteria").out;
  for (const char* size_seed : {"6 2", "10 1"}) {
    const std::string text = run_shell(family + size_seed).out;
    const std::string doc = write_temp_file(text);
    const std::string ours = write_temp_file("", ".sol");
    ProgramResult r =
        run_morvane("-v -o " + ours + " -c '" + list.substr(0, list.find('\n')) + "' " + doc);
    ASSERT_EQ(r.status, 0) << size_seed << r.err;
    EXPECT_NE(r.out.find("gives the level up"), std::string::npos) << size_seed << r.out;
    EXPECT_EQ(r.out.find("ihs solves it"), std::string::npos) << size_seed << r.out;
    EXPECT_NE(r.out.find("binc solves it"), std::string::npos) << size_seed << r.out;
    ProgramResult check = run_shell("cudf-check -cudf " + doc + " -sol " + ours);
    EXPECT_NE(check.out.find("is_solution: true"), std::string::npos) << size_seed << check.out;
    expect_aspcud_costs(size_seed, text, doc, ours);
    for (const std::string& f : {doc, ours}) std::remove(f.c_str());
  }
}

}  // namespace

namespace {

// The documents of the slot-filler family (bench/families.py kofn 40) that
// every core-guided engine once left unsolved for minutes: the default mode
// proves their optimum within the suite's patience, the answer is valid
// (cudf-check) and its total size is the optimum mccs 1.1 computed
// independently (its linear relaxation settles them at once).
TEST(Solving, SlotFillersOfSpreadSizesAtTheOptimum) {
  const struct {
    int seed;
    const char* optimum;
  } cases[] = {{2, "1794369"}, {3, "2265943"}};
  for (const auto& c : cases) {
    ProgramResult gen = run_shell("python3 '" + std::string(SOURCE_DIR) +
                                  "/bench/families.py' kofn 40 " + std::to_string(c.seed));
    ASSERT_EQ(gen.status, 0) << gen.err;
    const std::string doc = write_temp_file(gen.out);
    ProgramResult r = run_morvane("-vv -c '-sum(solution,installedsize)' " + doc);
    ASSERT_EQ(r.status, 0) << c.seed << r.err;
    EXPECT_NE(r.out.find(std::string("s OPTIMUM FOUND\no ") + c.optimum + "\n"), std::string::npos)
        << c.seed << r.out;
    const size_t begin = r.out.find("# beginning of solution");
    ASSERT_NE(begin, std::string::npos) << c.seed << r.out;
    const std::string sol = write_temp_file(r.out.substr(begin), ".sol");
    ProgramResult check = run_shell("cudf-check -cudf " + doc + " -sol " + sol);
    EXPECT_NE(check.out.find("is_solution: true"), std::string::npos) << c.seed << check.out;
    std::remove(sol.c_str());
    std::remove(doc.c_str());
  }
}

}  // namespace
