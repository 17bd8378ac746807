// tavok2: every set it gives is a minimal correction set, the enumeration is
// complete, heavy clauses are kept first, and the program's limits and
// messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tavok/mcs.h"
#include "tavok/wcnf.h"
#include "tests/run_program.h"

namespace {

using tavok::Formula;
using tavok::McsEnumerator;

bool holds(const sat::Clause& c, unsigned bits) {
  for (sat::Lit l : c)
    if ((((bits >> (sat::var(l) - 1)) & 1u) != 0) != sat::sign(l)) return true;
  return false;
}

// Whether the hard clauses and the soft clauses outside set (a bit mask of
// soft indices) have a model.
bool rest_satisfiable(const Formula& f, unsigned set) {
  for (unsigned bits = 0; bits < (1u << f.vars); ++bits) {
    bool ok = true;
    for (const auto& c : f.hard) ok = ok && holds(c, bits);
    for (size_t i = 0; ok && i < f.soft.size(); ++i)
      if (!((set >> i) & 1u)) ok = holds(f.soft[i], bits);
    if (ok) return true;
  }
  return false;
}

Formula parse(const std::string& text) {
  Formula f;
  std::istringstream in(text);
  std::string error;
  EXPECT_TRUE(tavok::read_wcnf(in, f, error)) << error;
  return f;
}

std::vector<std::vector<uint64_t>> enumerate(const Formula& f, McsEnumerator::Result& end) {
  McsEnumerator e(f);
  std::vector<std::vector<uint64_t>> sets;
  std::vector<uint64_t> set;
  while ((end = e.next(set)) == McsEnumerator::Result::FOUND) sets.push_back(set);
  return sets;
}

// Random formulas of up to 6 variables and 8 soft clauses: each set is a
// correction set and minimal, no set comes twice, and every minimal
// correction set of the formula comes.
TEST(Tavok, SetsAreExactlyTheMinimalCorrectionSets) {
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    const int vars = 2 + static_cast<int>(rng() % 5);
    const int hard = static_cast<int>(rng() % 5), soft = 1 + static_cast<int>(rng() % 8);
    std::ostringstream text;
    text << "p wcnf " << vars << " " << hard + soft << " 1000\n";
    for (int i = 0; i < hard + soft; ++i) {
      text << (i < hard ? 1000 : 1 + static_cast<int>(rng() % 9));
      const int width = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < width; ++k) {
        const int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(vars));
        text << " " << (rng() % 2 ? v : -v);
      }
      text << " 0\n";
    }
    const Formula f = parse(text.str());
    McsEnumerator::Result end;
    const auto sets = enumerate(f, end);
    if (!rest_satisfiable(f, (1u << f.soft.size()) - 1)) {
      EXPECT_EQ(end, McsEnumerator::Result::UNSATISFIABLE) << round;
      EXPECT_TRUE(sets.empty()) << round;
      continue;
    }
    EXPECT_EQ(end, McsEnumerator::Result::DONE) << round;
    std::set<unsigned> given;
    for (const auto& s : sets) {
      unsigned mask = 0;
      for (uint64_t i : s) mask |= 1u << i;
      EXPECT_TRUE(given.insert(mask).second) << round << " set given twice";
      EXPECT_TRUE(rest_satisfiable(f, mask)) << round;
      for (uint64_t i : s) EXPECT_FALSE(rest_satisfiable(f, mask & ~(1u << i))) << round;
    }
    std::set<unsigned> all;
    for (unsigned mask = 0; mask < (1u << f.soft.size()); ++mask) {
      if (!rest_satisfiable(f, mask)) continue;
      bool minimal = true;
      for (size_t i = 0; i < f.soft.size() && minimal; ++i)
        if ((mask >> i) & 1u) minimal = !rest_satisfiable(f, mask & ~(1u << i));
      if (minimal) all.insert(mask);
    }
    EXPECT_EQ(given, all) << round;
  }
}

// One heavy clause against three light ones that each exclude it: keeping
// the heavy one first gives the light set (weight 3), not the heavy one (10).
TEST(Tavok, HeavyClausesAreKeptFirst) {
  const Formula f = parse(
      "p wcnf 4 7 100\n"
      "100 -1 -2 0\n100 -1 -3 0\n100 -1 -4 0\n"
      "1 2 0\n1 3 0\n10 1 0\n1 4 0\n");
  McsEnumerator e(f);
  std::vector<uint64_t> set;
  ASSERT_EQ(e.next(set), McsEnumerator::Result::FOUND);
  EXPECT_EQ(set, (std::vector<uint64_t>{0, 1, 3}));
  ASSERT_EQ(e.next(set), McsEnumerator::Result::FOUND);
  EXPECT_EQ(set, (std::vector<uint64_t>{2}));
  EXPECT_EQ(e.next(set), McsEnumerator::Result::DONE);
}

// The program: positions in the file (hard clauses between soft ones count),
// the hard clauses unsatisfiable, the time limit, and the messages.
TEST(Tavok, Program) {
  const std::string tavok = TAVOK2_PATH;
  const std::string file =
      write_temp_file("c weighted\np wcnf 2 4 10\n3 1 0\n10 -1 -2 0\n2 2 0\n4 -1 0\n", ".wcnf");
  ProgramResult r = run_shell(tavok + " " + file);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "c tavok2: 1 hard and 3 soft clauses\nc MCS: 1 0\nc MCS: 3 4 0\n"
            "c every correction set found: 2\n");
  std::remove(file.c_str());

  r = run_shell(tavok + " -", "p cnf 1 2\n1 0\n-1 0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "c tavok2: 2 hard and 0 soft clauses\n"
            "c the hard clauses are unsatisfiable: no correction set\n");

  // 2^30 sets: the limit ends it, and what was found is out
  std::string pairs = "p wcnf 30 60 100\n";
  for (int v = 1; v <= 30; ++v)
    pairs += "1 " + std::to_string(v) + " 0\n1 -" + std::to_string(v) + " 0\n";
  const auto start = std::chrono::steady_clock::now();
  r = run_shell(tavok + " -T 1 -", pairs);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(took, 10.0);
  EXPECT_NE(r.out.find("c MCS: "), std::string::npos);
  EXPECT_NE(r.out.find("c time limit reached after "), std::string::npos) << r.out;

  r = run_shell(tavok + " -n 2 -", pairs);
  EXPECT_EQ(r.status, 0);
  size_t sets = 0;
  for (size_t at = r.out.find("c MCS: "); at != std::string::npos;
       at = r.out.find("c MCS: ", at + 1))
    ++sets;
  EXPECT_EQ(sets, 2u) << r.out;
  EXPECT_NE(r.out.find("\nc stopped after 2 correction sets\n"), std::string::npos) << r.out;

  EXPECT_NE(run_shell(tavok + " --help").out.find("usage: tavok2 [-T SECONDS] [-n COUNT] FILE"),
            std::string::npos);
  r = run_shell(tavok + " /nonexistent/x.wcnf");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavok2: cannot open /nonexistent/x.wcnf: No such file or directory\n");
}

TEST(Tavok, MalformedFiles) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1 2 0\n", "line 1: a clause before the \"p\" header"},
      {"c only a comment\n", "line 2: no \"p\" header"},
      {"p wcnf x 1 5\n", "line 1: malformed header"},
      {"p cnf 2 1\n1 x 0\n", "line 2: not a number: \"x\""},
      {"p cnf 2 1\n1 3 0\n", "line 2: variable 3 above the 2 of the header"},
      {"p wcnf 2 1 5\n0 1 0\n", "line 2: a clause weight must be positive"},
      {"p cnf 2 2\n1 0\n", "line 3: the header declares 2 clauses, the file has 1"},
      {"p cnf 2 1\n1 2\n", "line 3: the last clause has no final 0"},
      {"p cnf 2 1\np cnf 2 1\n", "line 2: a second header"},
      {"p wcnf 3 1 10\n-9223372036854775808 1 0\n", "line 2: a clause weight must be positive"},
      {"p wcnf 3 1 10\n5 -9223372036854775808 0\n",
       "line 2: variable 9223372036854775808 above the 3 of the header"},
      {"p cnf 3 1\n99999999999999999999 0\n", "line 2: not a number"},
      {"p wcnf 2 1 5\n999999999999999999999999999999999999999999 1 0\n", "line 2: not a number"},
      {"p wcnf 2 1 1e5\n", "line 1: malformed top weight"},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_shell(std::string(TAVOK2_PATH) + " -", c.text);
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_NE(r.err.find(std::string("tavok2: -: ") + c.message), std::string::npos)
        << c.text << r.err;
    EXPECT_EQ(r.out.find("c MCS"), std::string::npos) << c.text;
  }
}

// Headers that declare far more variables than the clauses use, variables
// beyond what a solver numbers, a file that never ends: an answer within the
// time limit, in memory that follows the variables used (a limit of 200 MiB
// of address space holds for a header of 2^30 variables).
TEST(Tavok, HugeHeadersAndStalledInputs) {
#ifdef MORVANE_SANITIZE
  const std::string tavok = TAVOK2_PATH;  // the sanitizers' shadow memory needs far more
#else
  const std::string tavok = std::string("ulimit -v 204800; ") + TAVOK2_PATH;
#endif
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"p wcnf 3000000000 3 100\n100 2999999999 0\n10 -2999999999 0\n3 1 0\n", "c MCS: 2 0\n"},
      {"p cnf 1073741824 1\n1073741824 0\n", "c MCS: 0\n"},
      {"p wcnf 4294967296 1 10\n1 -4294967296 0\n", "c MCS: 0\n"},
      // a level whose total passes 64 bits: its top, and the weights of hard clauses
      {"p wcnf 2 3 18446744073709551622\n18446744073709551622 1 0\n"
       "9223372036854775808 2 0\n5 -2 0\n",
       "c MCS: 3 0\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_shell(tavok + " -T 20 -", c.text);
    EXPECT_EQ(r.status, 0) << c.text << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.text << r.out << r.err;
  }
  // the limit covers reading: a writer that stops before the end
  char pattern[] = "/tmp/tavok-stall-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  ProgramResult r = run_shell(
      "cd " + dir +
      " && mkfifo f && { (printf 'p cnf 2 1\\n1 '; exec sleep 30) > f 2>/dev/null & } && " + tavok +
      " -T 1 f; status=$?; kill $! 2>/dev/null; exit $status");
  run_shell("rm -rf '" + dir + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("c time limit reached after 0 correction sets\n"), std::string::npos)
      << r.out;
}

}  // namespace

namespace {

// The exact phase's budget spent at once: the level it cuts (the first, or the
// second when the first is solved before the engine looks at the clock) goes
// to tavok2, and the run still ends with a valid solution, leaving no file.
TEST(Tavok, SpentBudgetHandsTheLevelToTheTool) {
  const std::string doc =
      write_temp_file(run_shell("xz -dc '" + std::string(SOURCE_DIR) +
                                "/tests/data/D01-install-openssh-server.cudf.xz'")
                          .out);
  char pattern[] = "/tmp/morvane-cut-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string build = std::string(TAVOK2_PATH).substr(0, std::string(TAVOK2_PATH).rfind('/'));
  ProgramResult r =
      run_shell("cd " + dir + " && PATH=" + build + ":$PATH " + MORVANE2_PATH +
                " -vv --timeout-exact=0.000001 -c paranoid " + doc + " > out; echo $?; ls");
  EXPECT_EQ(r.out, "0\nout\n") << r.err;
  const std::string out = read_file(dir + "/out");
  const size_t cut = out.find("c interrupted!\n");
  EXPECT_NE(cut, std::string::npos) << out;
  EXPECT_GT(out.find("s APPROX FOUND\no "), cut) << out;
  r = run_shell("sed -n '/^# beginning/,/^# end/p' " + dir + "/out > " + dir +
                "/sol && cudf-check -cudf " + doc + " -sol " + dir + "/sol");
  EXPECT_NE(r.out.find("is_solution: true"), std::string::npos) << r.out << r.err;
  run_shell("rm -rf '" + dir + "' '" + doc + "'");
}

}  // namespace
