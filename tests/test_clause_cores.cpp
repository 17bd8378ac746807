// The clause-core scan on small clause lists: the cores it names by hand, and
// on random lists, that what it names are disjoint true cores.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "maxsat/clause_cores.h"
#include "tests/random_formulas.h"
#include "tests/sat_helpers.h"

namespace {

using Cores = std::vector<std::vector<uint64_t>>;
using random_formulas::satisfied;

struct Scan {
  std::vector<std::vector<int64_t>> hard;  // every clause is read
  std::vector<int64_t> units;              // soft clause i: "units[i] true"; 0: not a unit
  std::vector<int64_t> root_false;         // literals false at the root
  int vars;
};

Cores scan(const Scan& s) {
  sat::ClauseList clauses;
  std::vector<uint32_t> readable;
  for (const auto& c : s.hard) {
    readable.push_back(static_cast<uint32_t>(clauses.size()));
    clauses.push_back(new sat::Clause(plain(c)));
  }
  std::vector<sat::Lit> unit_of;
  for (int64_t u : s.units) unit_of.push_back(u == 0 ? clause_cores::kNoUnit : sat::from_signed(u));
  std::vector<bool> root(2 * (static_cast<size_t>(s.vars) + 1), false);
  for (int64_t l : s.root_false) root[sat::from_signed(l).x] = true;
  Cores found = clause_cores::find(clauses, readable, unit_of, root);
  for (sat::Clause* c : clauses) delete c;
  for (auto& core : found) std::sort(core.begin(), core.end());
  return found;
}

TEST(ClauseCores, CasesByHand) {
  const struct {
    const char* what;
    Scan scan;
    Cores cores;
  } cases[] = {
      {"a clause of two falsified units", {{{-1, -2}}, {1, 2}, {}, 2}, {{0, 1}}},
      {"cores stay disjoint", {{{-1, -2}, {-1, -3}}, {1, 2, 3}, {}, 3}, {{0, 1}}},
      {"a literal false at the root is left out", {{{-1, -2, 5}}, {1, 2}, {5}, 5}, {{0, 1}}},
      {"a free literal ends it", {{{-1, -2, 5}}, {1, 2}, {}, 5}, {}},
      {"a core of one soft clause is none", {{{-1, 5}}, {1}, {5}, 5}, {}},
      {"one step through a clause with the negation",
       {{{-1, 4}, {-4, -2}}, {1, 2}, {}, 4},
       {{0, 1}}},
      {"a soft clause that is not a unit stays out", {{{-1, -2}}, {1, 0}, {}, 2}, {}},
      {"a second pass through what the first took",
       // 1 forced (false at the root: -1); one of 2 and 3 is a core; then
       // 2 needs 4 or 5 and 3 needs 5, so one of 4 and 5 is another
       {{{-1, 2, 3}, {-2, 4, 5}, {-3, 5}}, {-2, -3, -4, -5}, {-1}, 5},
       {{0, 1}, {2, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.scan), c.cores) << c.what;
}

// Random lists over a few variables: the cores are disjoint, of two soft
// clauses or more, and true cores: the clauses with every unit of the core
// have no model (by enumeration).
TEST(ClauseCores, DisjointTrueCoresAtRandom) {
  std::mt19937 rng(17);
  int cores_seen = 0;
  for (int round = 0; round < 3000; ++round) {
    Scan s;
    s.vars = 3 + static_cast<int>(rng() % 5);
    auto literal = [&] {
      const int64_t v = 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(s.vars));
      return rng() % 2 ? v : -v;
    };
    for (int v = 1; v <= s.vars; ++v) s.units.push_back(rng() % 3 == 0 ? 0 : literal());
    for (int i = 0, n = 1 + static_cast<int>(rng() % 6); i < n; ++i) {
      std::vector<int64_t> c;
      for (int k = 0, w = 2 + static_cast<int>(rng() % 2); k < w; ++k) c.push_back(literal());
      s.hard.push_back(c);
    }
    const Cores cores = scan(s);
    std::set<uint64_t> used;
    for (const auto& core : cores) {
      ++cores_seen;
      EXPECT_GE(core.size(), 2u) << round;
      for (uint64_t i : core)
        EXPECT_TRUE(used.insert(i).second) << round << ": soft clause " << i << " twice";
      bool model = false;
      for (unsigned bits = 0; bits < (1u << s.vars) && !model; ++bits) {
        bool holds = true;
        for (const auto& c : s.hard) holds = holds && satisfied(plain(c), bits);
        for (uint64_t i : core) holds = holds && satisfied(plain({s.units[i]}), bits);
        model = holds;
      }
      EXPECT_FALSE(model) << round << ": not a core";
    }
  }
  EXPECT_GT(cores_seen, 300);
}

}  // namespace
