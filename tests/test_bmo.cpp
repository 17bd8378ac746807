// The solver wrapper of the core-guided modes, and the approximation phase of
// the lexicographic driver with a stand-in for the outside tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "maxsat/bmo_ext.h"
#include "maxsat/level_settings.h"
#include "maxsat/outside_tool.h"
#include "tests/error_of.h"
#include "tests/run_program.h"
#include "tests/sat_helpers.h"
#include "wrappers/bmo_wrap.h"

namespace {

using sat::Clause;
using sat::ClauseList;

TEST(BMOWrapper, HardClausesOnceSoftClausesEveryTime) {
  IDManager ids;
  ids.top_id = 3;
  LevelSettings options;
  BMOWrapper w(ids, options);
  EXPECT_TRUE(w.get_model().empty());  // before solving
  EXPECT_FALSE(w.has_solution());
  LitVector snapshot{7};
  EXPECT_FALSE(w.snapshot_solution(snapshot));
  EXPECT_TRUE(snapshot.empty());
  w.set_level_count(1);
  LitVector a{2, -1}, b{-1, 2}, c{3};
  w.output_clause(a);
  w.output_clause(b);  // the same clause in another order
  w.output_clause(c);
  w.output_unary_weighted_clause(-2, 0, 4);
  w.output_unary_weighted_clause(-2, 0, 4);
  w.output_unary_weighted_clause(-3, 0, 0);  // costs nothing: left out
  EXPECT_EQ(w.hard_set.size(), 2u);
  ASSERT_EQ(w.soft_clauses[0].size(), 2u);
  EXPECT_EQ(w.soft_weights[0], (std::vector<Weight>{4, 4}));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(w.solve());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "s OPTIMUM FOUND\no 0\n");
  EXPECT_EQ(w.hard_set.size(), 2u);
  EXPECT_TRUE(w.has_solution());
  EXPECT_EQ(w.get_model(), (LitVector{0, -1, -2, 3}));
  EXPECT_TRUE(w.snapshot_solution(snapshot));
  EXPECT_EQ(snapshot, (LitVector{0, -1, -2, 3}));
}

TEST(BMOWrapper, KeepsCreationOrder) {
  for (int run = 0; run < 2; ++run) {
    IDManager ids;
    ids.top_id = 40;
    LevelSettings options;
    BMOWrapper w(ids, options);
    w.set_level_count(0);
    for (int64_t v = 40; v >= 1; --v) w.output_binary_clause(v, -((v % 40) + 1));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(w.solve());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(w.hard_clauses.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
      const int64_t v = 40 - static_cast<int64_t>(i);
      Clause expected = plain({v, -((v % 40) + 1)});
      std::sort(expected.begin(), expected.end(),
                [](sat::Lit x, sat::Lit y) { return sat::var(x) < sat::var(y); });
      EXPECT_EQ(*w.hard_clauses[i], expected) << i;
    }
  }
}

// Thousands of hard clauses through every hook, many given again with their
// literals in another order: each is stored once, in the order it first came
// (the store's table grows several times on the way).
TEST(BMOWrapper, ManyHardClausesOnceInFirstOrder) {
  IDManager ids;
  ids.top_id = 200;
  LevelSettings options;
  BMOWrapper w(ids, options);
  std::mt19937 random(7);
  std::vector<LitVector> given, expected;
  std::map<LitVector, size_t> seen;
  for (int i = 0; i < 6000; ++i) {
    LitVector c;
    if (!given.empty() && random() % 3 == 0) {
      c = given[random() % given.size()];
      std::shuffle(c.begin(), c.end(), random);
    } else {
      for (size_t n = 1 + random() % 4; c.size() < n;) {
        const auto v = static_cast<int64_t>(1 + random() % 200);
        c.push_back(random() % 2 != 0 ? v : -v);
      }
    }
    given.push_back(c);
    LitVector normalised = c;
    normalise_literals(normalised);
    if (seen.emplace(normalised, expected.size()).second) expected.push_back(normalised);
    if (c.size() == 1)
      w.output_unary_clause(c[0]);
    else if (c.size() == 2 && random() % 2 != 0)
      w.output_binary_clause(c[0], c[1]);
    else
      w.output_clause(c);
  }
  ASSERT_EQ(w.hard_set.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ClauseStore::Literals stored = w.hard_set[i];
    EXPECT_EQ(LitVector(stored.begin(), stored.end()), expected[i]) << i;
  }
}

TEST(BMOWrapper, NoSolutionLeavesTheModelEmpty) {
  IDManager ids;
  ids.top_id = 1;
  LevelSettings options;
  BMOWrapper w(ids, options);
  w.set_level_count(1);
  w.output_unary_clause(1);
  w.output_unary_clause(-1);
  w.output_unary_weighted_clause(1, 0, 1);
  EXPECT_FALSE(w.solve());
  EXPECT_FALSE(w.has_solution());
  EXPECT_TRUE(w.get_model().empty());
  LitVector snapshot{7};
  EXPECT_FALSE(w.snapshot_solution(snapshot));
  EXPECT_TRUE(snapshot.empty());
}

TEST(ToolAnswer, ParseLine) {
  struct {
    const char* text;
    bool ok;
    std::vector<int> numbers;
  } cases[] = {
      {"3 5 0", true, {2, 4}}, {"4 0", true, {3}},   {"0", true, {}},
      {"", true, {}},          {"3 x 0", false, {}}, {" 3 0", false, {}},
      {"3  5", false, {}},     {"3 -5", false, {}},  {"99999999999 0", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> numbers;
    EXPECT_EQ(BMOExt::parse_tavok_line(c.text, numbers), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(numbers, c.numbers) << c.text;
    }
  }
}

// A stand-in for the outside tool, first on PATH: it logs its arguments and
// prints the lines of $TAVOK_LINES, where Sk stands for the position of the
// level's soft clause k in the file it was given.
class Approximation : public testing::Test {
 protected:
  void SetUp() override {
    tool = std::make_unique<StandInProgram>(
        "tavok2",
        "#!/bin/sh\n"
        "printf '%s\\n' \"$@\" > \"$TAVOK_LOG\"\n"
        "for last; do :; done\n"
        "n=$(head -n 1 \"$last\" | cut -d ' ' -f 4)\n"
        "printf '%s\\n' \"$TAVOK_LINES\" | awk -v h=$((n - TAVOK_SOFT)) '{\n"
        "  while (match($0, /S[0-9]+/)) {\n"
        "    k = substr($0, RSTART + 1, RLENGTH - 1)\n"
        "    $0 = substr($0, 1, RSTART - 1) (h + k + 1) substr($0, RSTART + RLENGTH)\n"
        "  }\n"
        "  print }'\n");
    dir = tool->dir();
    setenv("TAVOK_LOG", (dir + "/args").c_str(), 1);
  }
  void TearDown() override { tool.reset(); }
  std::string tool_args() { return read_file(dir + "/args"); }

  // x1 and x2 exclude each other; level 0 wants both (optimum 1); level 1
  // wants x3 (weight 2) and not x3 (weight 5); level 2 wants x1 (weight 7).
  std::string run(LevelSettings& options, const std::string& lines, bool expect_solved,
                  std::vector<bool>* model = nullptr) {
    setenv("TAVOK_LINES", lines.c_str(), 1);
    setenv("TAVOK_SOFT", options.approx == 1 ? "1" : "2", 1);
    hard = {clause({-1, -2})};
    soft = {{clause({1}), clause({2})}, {clause({3}), clause({-3})}, {clause({1})}};
    weights = {{1, 1}, {2, 5}, {7}};
    IDManager ids;
    ids.top_id = 3;
    BMOExt driver(ids, hard, soft, weights, options);
    testing::internal::CaptureStdout();
    try {
      EXPECT_EQ(driver.solve(), expect_solved);
    } catch (...) {
      testing::internal::GetCapturedStdout();  // the next test captures again
      throw;
    }
    if (model) *model = driver.model;
    return testing::internal::GetCapturedStdout();
  }
  // The temporary files of the last run, by the name the tool was given (a
  // death test's child names them after its own process id).
  bool temp_files_left() {
    std::istringstream args(tool_args());
    std::string in, line;
    while (std::getline(args, line)) in = line;
    if (in.rfind("tavok_in_", 0) != 0) return false;  // the tool never ran
    const std::string out = "tavok_out_" + in.substr(9);
    return access(in.c_str(), F_OK) == 0 || access(out.c_str(), F_OK) == 0;
  }
  // Makes the stand-in record its process id and then wait, never answering.
  void make_tool_hang() {
    run_shell("sed -i 's|^for last; do :; done$|echo $$ > " + dir +
              "/pid; sleep 30; for last; do :; done|' " + dir + "/tavok2");
  }
  // Alive and not a zombie waiting to be reaped.
  bool tool_still_running() {
    const std::string pid = read_file(dir + "/pid");
    if (pid.empty()) return false;
    const std::string stat = read_file("/proc/" + std::to_string(std::stoi(pid)) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] != 'Z';
  }

  std::unique_ptr<StandInProgram> tool;
  std::string dir;
  ClauseList hard;
  std::vector<ClauseList> soft;
  std::vector<std::vector<Weight>> weights;
};

TEST_F(Approximation, LastLevelsFromTheLightestCorrectionSet) {
  LevelSettings options;
  options.approx = 2;
  std::vector<bool> model;
  // bad lines are skipped; of the two sets, the lighter one (weight 2) wins
  const std::string out = run(options,
                              "c MCS: S1 0\n"
                              "c MCS: S0 x 0\n"
                              "c MCS:  S0 0\n"
                              "c Approx MCS: S0 0\n"
                              "c other line S0 0",
                              true, &model);
  EXPECT_EQ(out,
            "s OPTIMUM FOUND\no 1\n"
            "s APPROX FOUND\no 2\n"
            "s APPROX CALCULATED\no " +
                std::string(model[1] ? "0" : "7") + "\n");
  EXPECT_FALSE(model[3]);  // soft clause 0 of level 1 (x3) was given up
  EXPECT_EQ(tool_args().rfind("-T\n5\ntavok_in_", 0), 0u);
  EXPECT_FALSE(temp_files_left());
}

TEST_F(Approximation, EmptyCorrectionSetHardensTheLevel) {
  LevelSettings options;
  options.approx = 1;
  options.timeout_approx = 0;  // no -T part
  // level 2 alone: x1 (weight 7) is satisfiable after the exact levels
  const std::string out = run(options, "c MCS: 0", true);
  EXPECT_EQ(out, "s OPTIMUM FOUND\no 1\ns OPTIMUM FOUND\no 2\ns APPROX FOUND\no 0\n");
  EXPECT_EQ(tool_args().rfind("tavok_in_", 0), 0u);
  EXPECT_FALSE(temp_files_left());
}

// Without an answer from the tool, the answer is the best one known: the
// optima of the levels solved exactly, never "unsatisfiable".
TEST_F(Approximation, NoUsableAnswerKeepsTheExactLevels) {
  LevelSettings options;
  options.approx = 1;
  std::vector<bool> model;
  EXPECT_EQ(run(options, "nothing useful", true, &model),
            "s OPTIMUM FOUND\no 1\ns OPTIMUM FOUND\no 2\ns APPROX NOT FOUND\n");
  ASSERT_EQ(model.size(), 4u);
  EXPECT_NE(model[1], model[2]);  // level 0 at its optimum 1
  EXPECT_FALSE(model[3]);         // level 1 at its optimum 2
  EXPECT_FALSE(temp_files_left());
}

// A tool that keeps running past its -T is stopped when the approximation
// budget is spent; its files go with it.
TEST_F(Approximation, ToolStoppedWhenItsTimeIsUp) {
  make_tool_hang();
  LevelSettings options;
  options.approx = 1;
  options.timeout_approx = 1;
  const double start = outside_tool::wall_seconds();
  std::vector<bool> model;
  EXPECT_EQ(run(options, "c MCS: 0", true, &model),
            "s OPTIMUM FOUND\no 1\ns OPTIMUM FOUND\no 2\ns APPROX NOT FOUND\n");
  EXPECT_LT(outside_tool::wall_seconds() - start, 20.0);  // far less than the tool's 30 s
  EXPECT_FALSE(tool_still_running());
  EXPECT_FALSE(temp_files_left());
}

TEST(OutsideTool, TemporaryNamesStayInTheCurrentDirectory) {
  const std::string name = outside_tool::temp_name("tavok_in");
  EXPECT_EQ(name.rfind("tavok_in_", 0), 0u);
  EXPECT_EQ(name.substr(name.rfind('_') + 1), std::to_string(getpid()));
  // a host name is whatever root set it to
  EXPECT_EQ(outside_tool::temp_name("tavok_in", "../x/y z", 42), "tavok_in_.._x_y_z_42");
}

TEST_F(Approximation, ApproxZeroRunsNoTool) {
  LevelSettings options;
  const std::string out = run(options, "c MCS: 0", true);
  EXPECT_EQ(out, "s OPTIMUM FOUND\no 1\ns OPTIMUM FOUND\no 2\ns OPTIMUM FOUND\no 0\n");
  EXPECT_EQ(read_file(dir + "/args"), "");  // never ran
}

// Pigeons and holes, every placement wanted: hard to prove optimal, so the
// exact phase runs out of its budget and the level goes to the tool, which
// gets the level's clauses as they were written.
TEST_F(Approximation, LevelCutShortByTheBudgetGoesToTheTool) {
  const int holes = 13, pigeons = 14;
  auto x = [&](int p, int h) { return static_cast<int64_t>(p * holes + h + 1); };
  ClauseList hard;
  std::vector<ClauseList> soft(1);
  std::vector<std::vector<Weight>> weights(1);
  std::string everything = "c MCS:";
  for (int p = 0; p < pigeons; ++p) {
    for (int h = 0; h < holes; ++h) {
      for (int q = p + 1; q < pigeons; ++q) hard.push_back(clause({-x(p, h), -x(q, h)}));
      for (int g = h + 1; g < holes; ++g) hard.push_back(clause({-x(p, h), -x(p, g)}));
      everything += " S" + std::to_string(soft[0].size());
      soft[0].push_back(clause({x(p, h)}));
      weights[0].push_back(1);
    }
  }
  setenv("TAVOK_LINES", (everything + " 0").c_str(), 1);
  setenv("TAVOK_SOFT", std::to_string(soft[0].size()).c_str(), 1);
  // the stand-in keeps a copy of the file it was given
  run_shell("sed -i 's|^for last; do :; done$|for last; do :; done; cp \"$last\" " + dir +
            "/given|' " + dir + "/tavok2");
  IDManager ids;
  ids.top_id = static_cast<uint64_t>(pigeons * holes);
  LevelSettings options;
  options.timeout_exact = 0.05f;
  BMOExt driver(ids, hard, soft, weights, options);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(driver.solve());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "c interrupted!\ns APPROX FOUND\no " + std::to_string(pigeons * holes) + "\n");
  // every soft clause of the file is its single literal again, without the
  // blocking and relaxation literals of the interrupted engine
  std::istringstream given(read_file(dir + "/given"));
  std::string line;
  std::getline(given, line);
  EXPECT_EQ(line.rfind("p wcnf ", 0), 0u) << line;
  std::vector<std::string> lines;
  while (std::getline(given, line)) lines.push_back(line);
  ASSERT_GE(lines.size(), soft[0].size());
  for (size_t i = lines.size() - soft[0].size(); i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::string weight, literal, end;
    words >> weight >> literal >> end;
    EXPECT_EQ(weight, "1") << lines[i];
    EXPECT_EQ(end, "0") << lines[i];
  }
  EXPECT_FALSE(temp_files_left());
}

TEST_F(Approximation, AnswerThatBreaksTheHardClausesIsFatal) {
  LevelSettings options;
  options.approx = 3;  // level 0 too: keeping both x1 and x2 is impossible
  const FatalError e = error_of([&] { run(options, "c MCS: 0", true); });
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.message,
            "fatal error: tavok2 produced an empty MCS but the instance is not satisfiable");
  EXPECT_FALSE(temp_files_left());
}

// A file of a dead run's name in the working directory (a link here, named
// as runs of this host and process id are) is left alone and does not move
// the files aside: the names of a run have a random part, made only if new.
TEST_F(Approximation, StaleFilesOfThisProcessIdAreLeftAlone) {
  const std::string taken = outside_tool::temp_name("tavok_in");
  const std::string target = dir + "/target";
  { std::ofstream(target) << "keep me\n"; }
  ASSERT_EQ(symlink(target.c_str(), taken.c_str()), 0);
  LevelSettings options;
  options.approx = 1;
  const std::string out = run(options, "c MCS: 0", true);
  EXPECT_EQ(out, "s OPTIMUM FOUND\no 1\ns OPTIMUM FOUND\no 2\ns APPROX FOUND\no 0\n");
  const std::string args = read_file(dir + "/args");
  EXPECT_EQ(args.find('/'), std::string::npos) << args;  // in the working directory
  EXPECT_NE(args.find(taken + "_"), std::string::npos) << args;
  EXPECT_EQ(read_file(target), "keep me\n");
  std::remove(taken.c_str());
}

// Runs that share a host name and a process id (containers sharing a
// folder, each its pid 1) never share a file: here many pairs of one
// process, each made in the same folder.
TEST(OutsideTool, PairsOfOneProcessIdNeverCollide) {
  char pattern[] = "/tmp/morvane-pairs-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  outside_tool::set_temp_dir(dir);
  std::vector<std::unique_ptr<outside_tool::FilePair>> pairs;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    pairs.push_back(std::make_unique<outside_tool::FilePair>("tavok_in", "tavok_out"));
    std::string why;
    ASSERT_TRUE(pairs.back()->create("p cnf 1 1\n1 0\n", why)) << i << why;
    EXPECT_EQ(
        pairs.back()->in_path().rfind(dir + "/" + outside_tool::temp_name("tavok_in") + "_", 0),
        0u);
    names.insert(pairs.back()->in_path());
    names.insert(pairs.back()->out_path());
  }
  outside_tool::set_temp_dir("");
  EXPECT_EQ(names.size(), 100u);
  pairs.clear();
  EXPECT_EQ(run_shell("ls -A " + dir).out, "");  // each pair deleted its own
  rmdir(dir.c_str());
}

}  // namespace

namespace {

// Where the outside tools' files go when the working directory cannot be
// written (apt runs its solvers as its own user in the caller's directory):
// $TMPDIR, or the --temp-dir given; where no place takes them, a message
// with the place and the reason, status 1 and no answer file, never FAIL.
// The runs are made as an unprivileged user, for whom permissions hold.
TEST(OutsideTool, TemporaryFilesWhereTheSolverCanWrite) {
  const bool root = getuid() == 0;
  char pattern[] = "/tmp/morvane-places-XXXXXX";
  const std::string base = mkdtemp(pattern);
  const std::string as_user = root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  // cwd: not writable for the solver's user; tmp, given, answers: writable; locked: not
  run_shell("cd " + base +
            " && mkdir cwd tmp given answers locked && chmod 755 . && chmod 555 cwd "
            "&& chmod 777 tmp given answers && chmod 500 locked && cp " +
            SOURCE_DIR + "/examples/small.cudf . && chmod 644 small.cudf" +
            (root ? "" : " && chmod 555 locked"));
  const std::string build =
      std::string(MORVANE2_PATH).substr(0, std::string(MORVANE2_PATH).rfind('/'));
  // a stand-in that notes its arguments (the file's path) and runs the real tool
  run_shell("mkdir -m 755 " + base + "/bin && printf '#!/bin/sh\\necho \"$*\" >> " + base +
            "/answers/args\\nexec " + build + "/tavok2 \"$@\"\\n' > " + base +
            "/bin/tavok2 && chmod 755 " + base + "/bin/tavok2");
  const struct {
    const char* options;
    const char* tmpdir;
    const char* lines;  // the "s"/"o" lines, or "" for the failure
    const char* place;  // where the files went, or the place the message names
  } runs[] = {
      {"--approx=1", "tmp", "s OPTIMUM FOUND\no 0\ns APPROX FOUND\no 2\n", "tmp"},
      {"-m sat4j", "tmp", "s OPTIMUM FOUND\no 0\ns OPTIMUM FOUND\no 2\n", "tmp"},
      {"--approx=1 --temp-dir=GIVEN", "locked", "s OPTIMUM FOUND\no 0\ns APPROX FOUND\no 2\n",
       "given"},
      {"--approx=1", "locked", "", "locked"},
      {"-m sat4j", "locked", "", "locked"},
  };
  for (const auto& run : runs) {
    std::string options = run.options;
    const size_t given = options.find("GIVEN");
    if (given != std::string::npos) options.replace(given, 5, base + "/given");
    const std::string command = "cd " + base + "/cwd && " + as_user + "env PATH=" + base +
                                "/bin:$PATH TMPDIR=" + base + "/" + run.tmpdir + " " +
                                MORVANE2_PATH + " " + options + " -o " + base +
                                "/answers/a ../small.cudf";
    ProgramResult r = run_shell(command);
    const std::string answer = read_file(base + "/answers/a");
    if (*run.lines != '\0') {
      EXPECT_EQ(r.status, 0) << options << r.err;
      std::string lines;
      std::istringstream out(r.out);
      for (std::string line; std::getline(out, line);)
        if (line.rfind("s ", 0) == 0 || line.rfind("o ", 0) == 0) lines += line + "\n";
      EXPECT_EQ(lines, run.lines) << options << r.err;
      EXPECT_NE(answer.find("# end of solution from morvane2"), std::string::npos) << options;
      if (options.find("approx") != std::string::npos) {
        EXPECT_NE(read_file(base + "/answers/args").find(base + "/" + run.place + "/tavok_in_"),
                  std::string::npos)
            << options << read_file(base + "/answers/args");
      }
    } else {
      EXPECT_EQ(r.status, 1) << options << r.out << r.err;
      EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << options << r.out;
      EXPECT_NE(r.err.find(" in " + base + "/" + run.place + ": Permission denied"),
                std::string::npos)
          << options << r.err;
      EXPECT_EQ(answer, "") << options << ": no answer file";
    }
    // nothing left anywhere
    EXPECT_EQ(
        run_shell("cd " + base + " && ls -A cwd tmp given locked | grep -E 'tavok|sat4jpb'").out,
        "")
        << options;
    run_shell("rm -f " + base + "/answers/a " + base + "/answers/args");
  }
  run_shell("chmod -R u+w " + base + " && rm -rf " + base);
}

}  // namespace
