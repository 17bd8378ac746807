// The core-guided engine and the lexicographic driver, against brute force on
// small random formulas, plus the engine's bookkeeping cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "maxsat/bmo_ext.h"
#include "maxsat/level_settings.h"
#include "maxsat/modes.h"
#include "maxsat/oracle.h"
#include "tests/error_of.h"
#include "tests/open_engine.h"
#include "tests/random_formulas.h"
#include "tests/sat_helpers.h"

namespace {

using sat::Clause;
using sat::ClauseList;
using namespace random_formulas;

// Every test below that takes a mode runs for each core-guided mode that works.
class EveryEngine : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Modes, EveryEngine, testing::ValuesIn(core_guided_modes()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// The assignments of variables 1..vars (bit v-1 for variable v) that meet
// every clause: what a clause list means, whatever its order.
std::vector<unsigned> models(const ClauseList& clauses) {
  uint64_t vars = 0;
  for (const Clause* c : clauses)
    for (sat::Lit l : *c) vars = std::max(vars, sat::var(l));
  std::vector<unsigned> found;
  for (unsigned bits = 0; bits < (1u << vars); ++bits) {
    bool all = true;
    for (const Clause* c : clauses) all = all && satisfied(*c, bits);
    if (all) found.push_back(bits);
  }
  return found;
}

// Solves the one-level formula with the engine and checks it against
// enumeration: the verdict, the cost, and a model that meets the hard clauses
// and has exactly that cost.
void expect_enumerated_optimum(const Formula& f, WMSAlgo& engine, int round) {
  const sat::lbool result = engine.solve();
  const std::vector<int64_t> expected = f.optimum();
  if (expected.empty()) {
    EXPECT_EQ(result, sat::l_False) << round;
    return;
  }
  ASSERT_EQ(result, sat::l_True) << round;
  EXPECT_EQ(engine.cost_reached(), expected[0]) << round;
  unsigned bits = 0;
  for (int v = 1; v <= f.vars; ++v)
    if (engine.model()[static_cast<size_t>(v)] == sat::l_True) bits |= 1u << (v - 1);
  for (const auto& c : f.hard) EXPECT_TRUE(satisfied(plain(c), bits)) << round;
  EXPECT_EQ(f.costs(bits)[0], expected[0]) << round;
}

// Each engine against brute force on random formulas; the rounds alternate
// unweighted and weighted formulas and the calc-lb and rel-polar
// options. Without close, weighted levels go on through the weighted bound
// after the lower-bound phase; the number of rounds that did is returned.
// With adders, the number of bounds put in as adder networks is added up.
int check_random_formulas(const std::string& mode, unsigned seed, int rounds, bool close = true,
                          size_t node_limit = 200000, size_t* adders = nullptr) {
  int through_the_bound = 0;
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds; ++round) {
    const bool weighted = round % 2 == 1;
    const bool calc_lb = round % 4 >= 2;
    const bool rel_polar = round % 8 >= 4;
    Formula f = random_formula(rng, 1, weighted);
    if (f.weighted(0) && !find_mode(mode)->weighted) continue;  // refused, tested below
    ClauseList hard = f.hard_list(), soft = f.soft_list(0);
    std::vector<Weight> weights(f.weights[0].begin(), f.weights[0].end());
    IDManager ids;
    ids.top_id = static_cast<uint64_t>(f.vars);
    std::unique_ptr<WMSAlgo> made = find_mode(mode)->engine(EngineArgs{
        hard, soft, weights, ids, -1.0, calc_lb, rel_polar, false, false, close, node_limit});
    expect_enumerated_optimum(f, *made, round);
    const auto* phased = dynamic_cast<const OLLPhase*>(made.get());
    if (phased != nullptr && phased->weighted_level() && phased->past_lower_bound_phase())
      ++through_the_bound;
    if (phased != nullptr && adders != nullptr) *adders += phased->adder_bounds();
  }
  return through_the_bound;
}

TEST_P(EveryEngine, OptimumOfRandomFormulas) { check_random_formulas(GetParam(), 7, 1000); }

// The weighted bound that follows the lower-bound phase (reachable sums of
// the relaxed weights through decision diagrams, and binc's bisection), which
// the lower-bound phase makes unneeded on the corpus and most formulas: every
// weighted level taken through it.
TEST(Engine, WeightedBoundAfterTheLowerBoundPhase) {
  // binc's bisection needs a bound only where the first model costs more
  // than the lower bound; msu3's bound comes in with every first model here
  const struct {
    const char* mode;
    int at_least;
  } runs[] = {{"msu3", 300}, {"binc", 20}, {"bincb", 20}};
  for (const auto& run : runs) {
    const int through = check_random_formulas(run.mode, 23, 1000, false);
    EXPECT_GE(through, run.at_least) << run.mode;
  }
}

// A diagram past its node limit gives way to an adder network of the same
// meaning: with a limit of a few nodes, every weighted bound is one, and the
// optima stay those of enumeration.
TEST(Engine, AdderNetworkPastTheDiagramsNodeLimit) {
  for (const char* mode : {"msu3", "binc", "bincb"}) {
    size_t adders = 0;
    const int through = check_random_formulas(mode, 41, 400, false, 3, &adders);
    EXPECT_GT(through, 0) << mode;
    EXPECT_GT(adders, 0u) << mode;
  }
}

// Weighted cores found without the bound share out their clauses' weights;
// such a core must not move the cost the way a core under the bound does
// (round 3815 of these once reported 12 for an optimum of 8).
TEST(Engine, SharedCoresKeepTheCostALowerBound) {
  for (const char* mode : {"msu3", "binc"}) check_random_formulas(mode, 11, 4000);
}

TEST(Engine, NoSoftClauses) {
  ClauseList hard{clause({1, 2})}, soft;
  std::vector<Weight> weights;
  IDManager ids;
  ids.top_id = 2;
  Open<WMSU1> engine({hard, soft, weights, ids, -1.0, false, false, false});
  EXPECT_EQ(engine.top_weight, 1);
  EXPECT_FALSE(engine.weighted);
  EXPECT_EQ(engine.solve(), sat::l_True);
  EXPECT_EQ(engine.cost, 0);
}

TEST(Engine, UnitCoreHardensTheClause) {
  ClauseList hard{clause({-1})}, soft{clause({1}), clause({2})};
  std::vector<Weight> weights{1, 1};
  IDManager ids;
  ids.top_id = 2;
  Open<WMSU1> engine({hard, soft, weights, ids, -1.0, false, false, false});
  EXPECT_EQ(engine.solve(), sat::l_True);
  EXPECT_EQ(engine.cost, 1);
  EXPECT_EQ(engine.core_count, 0);
  EXPECT_FALSE(engine.active_soft[0]);
  EXPECT_TRUE(engine.active_soft[1]);
  // The hard clauses now fix the clause's literal and its blocking literal
  // (variable 3) false, and leave the other soft clause free.
  const std::vector<unsigned> m = models(engine.hard_clauses);
  ASSERT_FALSE(m.empty());
  bool two_free = false;
  for (unsigned bits : m) {
    EXPECT_EQ(bits & 5u, 0u) << bits;
    two_free = two_free || (bits & 2u) != 0;
  }
  EXPECT_TRUE(two_free);
}

// Soft clauses that the hard clauses falsify outright come out as unit cores
// together, after the first: one SAT call for all of them, the same cost
// (unweighted and weighted), and the rest solved as before.
TEST(Engine, ClausesFalseAtTheRootAreTakenTogether) {
  for (bool weighted : {false, true}) {
    ClauseList hard{clause({-1}), clause({-2, -3}), clause({3}), clause({-4})};
    ClauseList soft{clause({1}), clause({2}), clause({4, 1}), clause({5}), clause({-5})};
    std::vector<Weight> weights =
        weighted ? std::vector<Weight>{3, 4, 5, 6, 2} : std::vector<Weight>(5, 1);
    IDManager ids;
    ids.top_id = 5;
    Open<WMSU1> engine({hard, soft, weights, ids, -1.0, false, false, true});
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.solve(), sat::l_True);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine.cost, weighted ? 3 + 4 + 5 + 2 : 4) << weighted;
    for (size_t i : {0, 1, 2}) EXPECT_FALSE(engine.active_soft[i]) << i;
    // the first unit core brings the other two: one progress line for the
    // three, one for the core of 5 and not 5
    size_t lines = 0;
    for (size_t at = out.find("c current cost: "); at != std::string::npos;
         at = out.find("c current cost: ", at + 1))
      ++lines;
    EXPECT_EQ(lines, 2u) << out;
  }
}

// msu1 on the hard clauses with the unit soft clause -v of every variable
// 1..vars (a change each), which must be satisfiable.
struct UnitChangeRun {
  int64_t cost, cores, sat_calls;
  std::vector<sat::lbool> model;
};
UnitChangeRun solve_unit_changes(ClauseList hard, int64_t vars) {
  ClauseList soft;
  for (int64_t v = 1; v <= vars; ++v) soft.push_back(clause({-v}));
  std::vector<Weight> weights(static_cast<size_t>(vars), 1);
  IDManager ids;
  ids.top_id = static_cast<uint64_t>(vars);
  Open<WMSU1> engine({hard, soft, weights, ids, -1.0, false, false, false});
  EXPECT_EQ(engine.solve(), sat::l_True);
  return {static_cast<int64_t>(engine.cost), engine.core_count, engine.sat_calls, engine.model()};
}

// After a unit core, a hard clause whose other literals are false at the
// root and whose rest each falsify a unit soft clause is a core: two of them
// come out with no SAT call of their own (one for the unit core, one that
// is satisfiable); a third that shares soft clauses with them is left to the
// search.
TEST(Engine, CoresReadOffHardClauses) {
  const UnitChangeRun run =
      solve_unit_changes({clause({1}), clause({-1, 2, 3}), clause({4, 5, 6}), clause({2, 4})}, 6);
  EXPECT_EQ(run.cost, 3);
  EXPECT_EQ(run.cores, 2);
  EXPECT_EQ(run.sat_calls, 2);
  const auto& m = run.model;
  EXPECT_EQ(m[1], sat::l_True);
  EXPECT_TRUE(m[2] == sat::l_True || m[3] == sat::l_True);
  EXPECT_TRUE(m[4] == sat::l_True || m[5] == sat::l_True || m[6] == sat::l_True);
  EXPECT_TRUE(m[2] == sat::l_True || m[4] == sat::l_True);
}

// A package needed by each version of one that is needed: read off the
// clauses the relaxed versions imply, in a second pass, without a SAT call.
TEST(Engine, CoresReadThroughTheClausesOfRelaxedOnes) {
  // 1 forced; one of 2 and 3; 2 needs 4 or 5, 3 needs 5
  const UnitChangeRun run =
      solve_unit_changes({clause({1}), clause({-1, 2, 3}), clause({-2, 4, 5}), clause({-3, 5})}, 5);
  EXPECT_EQ(run.cost, 3);
  EXPECT_EQ(run.cores, 2);
  EXPECT_EQ(run.sat_calls, 2);
  const auto& m = run.model;
  EXPECT_EQ(m[1], sat::l_True);
  EXPECT_TRUE((m[2] == sat::l_True && (m[4] == sat::l_True || m[5] == sat::l_True)) ||
              (m[3] == sat::l_True && m[5] == sat::l_True));
}

// Formulas of that shape at random: every variable a unit soft clause of
// either sign (and some, free, none), a forced literal against one of them,
// and hard clauses of two and three literals; msu1's optimum and model
// against enumeration, with and without calc-lb.
TEST(Engine, CoresReadOffHardClausesAtRandom) {
  for (const int free : {0, 3}) {
    std::mt19937 rng(5 + static_cast<unsigned>(free));
    for (int round = 0; round < 1500; ++round) {
      Formula f;
      const int soft_vars = 6 + static_cast<int>(rng() % 5);
      f.vars = soft_vars + free;
      f.soft.emplace_back();
      f.weights.emplace_back();
      std::vector<int64_t> soft_sign(static_cast<size_t>(f.vars) + 1);
      for (int64_t v = 1; v <= soft_vars; ++v) {
        soft_sign[static_cast<size_t>(v)] = rng() % 4 == 0 ? 1 : -1;
        f.soft[0].push_back({soft_sign[static_cast<size_t>(v)] * v});
        f.weights[0].push_back(1);
      }
      const int64_t forced = 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(soft_vars));
      f.hard.push_back({-soft_sign[static_cast<size_t>(forced)] * forced});
      for (int i = 0, n = 2 + static_cast<int>(rng() % 7) + 2 * free; i < n; ++i) {
        std::vector<int64_t> c;
        for (int k = 0, w = 2 + static_cast<int>(rng() % 2); k < w; ++k) {
          const int64_t v = 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(f.vars));
          if (v > soft_vars) {
            c.push_back(rng() % 2 == 0 ? v : -v);
            continue;
          }
          const int64_t against = -soft_sign[static_cast<size_t>(v)] * v;
          // mostly against the soft clause; sometimes with it (more often on
          // the forced variable, where that literal is false at the root)
          const bool with = v == forced ? rng() % 2 == 0 : rng() % 5 == 0;
          c.push_back(with ? -against : against);
        }
        f.hard.push_back(c);
      }
      ClauseList hard = f.hard_list(), soft = f.soft_list(0);
      std::vector<Weight> weights(f.weights[0].begin(), f.weights[0].end());
      IDManager ids;
      ids.top_id = static_cast<uint64_t>(f.vars);
      Open<WMSU1> engine({hard, soft, weights, ids, -1.0, round % 2 == 1, false, false});
      expect_enumerated_optimum(f, engine, round);
    }
  }
}

TEST(Engine, CoreOfTwoGetsOneBinaryBound) {
  ClauseList hard{clause({-1, -2})}, soft{clause({1}), clause({2})};
  std::vector<Weight> weights{1, 1};
  IDManager ids;
  ids.top_id = 2;
  Open<WMSU1> engine({hard, soft, weights, ids, -1.0, false, false, false});
  EXPECT_EQ(engine.solve(), sat::l_True);
  EXPECT_EQ(engine.cost, 1);
  EXPECT_EQ(engine.core_count, 1);
  ASSERT_EQ(engine.relax_vars.size(), 2u);
  // The hard clauses let at most one of the two relaxation variables be true,
  // and either one alone.
  const unsigned r0 = 1u << (engine.relax_vars[0] - 1), r1 = 1u << (engine.relax_vars[1] - 1);
  bool first = false, second = false;
  for (unsigned bits : models(engine.hard_clauses)) {
    EXPECT_FALSE((bits & r0) && (bits & r1)) << bits;
    first = first || (bits & r0) != 0;
    second = second || (bits & r1) != 0;
  }
  EXPECT_TRUE(first && second);
}

TEST(Engine, WeightedCoreSplitsHeavierClauses) {
  // one core of all three, weights 4, 1, 3: minimum 1, clones of 3 and 2
  ClauseList hard{clause({-1, -2, -3})}, soft{clause({1}), clause({2}), clause({3})};
  std::vector<Weight> weights{4, 1, 3};
  IDManager ids;
  ids.top_id = 3;
  Open<WMSU1> engine({hard, soft, weights, ids, -1.0, false, false, false});
  EXPECT_TRUE(engine.weighted);
  EXPECT_EQ(engine.solve(), sat::l_True);
  EXPECT_EQ(engine.cost, 1);
  // The clauses of the core now weigh 1 each, and clones of clauses 1 and 3
  // carry the rest: every clause's weight over its copies is what it was.
  ASSERT_EQ(engine.soft_clauses.size(), engine.weights.size());
  EXPECT_EQ(engine.soft_clauses.size(), 5u);
  std::map<int64_t, int64_t> total;  // by the clause's first literal
  for (size_t i = 0; i < engine.soft_clauses.size(); ++i)
    total[sat::to_signed(engine.soft_clauses[i]->front())] += engine.weights[i];
  EXPECT_EQ(total, (std::map<int64_t, int64_t>{{1, 4}, {2, 1}, {3, 3}}));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(engine.weights[i], 1) << i;
}

// The bound of MSU3 is replaced after every core: the old one leaves the hard
// list and the oracle, the new one covers every relaxation variable.
TEST(Engine, Msu3ReplacesItsBound) {
  using Probe = OpenMsu3<WMSU3>;
  ClauseList hard, soft;
  for (int64_t v = 1; v <= 5; ++v) soft.push_back(clause({v}));
  std::vector<Weight> weights(5, 1);
  IDManager ids;
  ids.top_id = 5;
  Probe engine({hard, soft, weights, ids, -1.0, false, false, false});
  engine.unsat_core = {0, 1, 2};
  engine.cost = 1;
  ASSERT_TRUE(engine.process_unsat_core(true));
  EXPECT_EQ(engine.relax_vars.size(), 3u);
  ASSERT_EQ(engine.relax_bound.in_force().clauses.size(), 1u);
  const sat::Clause first = *engine.relax_bound.in_force().clauses[0];
  engine.next_oracle();
  engine.unsat_core = {2, 3, 4};  // clause 2 is relaxed already
  engine.cost = 2;
  ASSERT_TRUE(engine.process_unsat_core(true));
  EXPECT_EQ(engine.relax_vars.size(), 5u);
  ASSERT_EQ(engine.relax_bound.in_force().clauses.size(), 1u);
  EXPECT_EQ(engine.hard_clauses.back(), engine.relax_bound.in_force().clauses[0]);
  for (const sat::Clause* c : engine.hard_clauses) EXPECT_NE(*c, first);  // the old bound is out
  // the oracle now allows two relaxation variables, never three
  engine.next_oracle();
  auto allows = [&](std::vector<int> on) {
    std::vector<sat::Lit> assumptions = engine.oracle_assumptions();
    for (size_t i = 0; i < engine.relax_vars.size(); ++i) {
      const bool true_here = std::count(on.begin(), on.end(), static_cast<int>(i)) != 0;
      assumptions.push_back(sat::mkLit(static_cast<uint64_t>(engine.relax_vars[i]), !true_here));
    }
    return engine.oracle().solve(assumptions) == sat::l_True;
  };
  EXPECT_TRUE(allows({0, 4}));
  EXPECT_FALSE(allows({0, 3, 4}));
}

// Weighted: a core found without the bound takes a share of its clauses'
// weights, as much as its lightest clause has; the shares add up to a lower
// bound the cost starts from. Two choices of one in {x1, x2} (weights 3, 5)
// and {x3, x4} (4, 7), and x5 false (weight 6): the bound is 3 + 4 + 6 before
// any model, and that is the optimum. Only x1 and x3 are relaxed; x2 and x4
// keep 2 and 3 of their weights and stay as they are.
TEST(Engine, WeightedMsu3StartsFromSharedCores) {
  auto check = [](auto& engine, const char* mode) {
    ASSERT_EQ(engine.solve(), sat::l_True) << mode;
    EXPECT_EQ(engine.cost, 13) << mode;
    EXPECT_EQ(engine.shared_lb, 13) << mode;
    EXPECT_EQ(engine.removed_cost, 6) << mode;  // the unit core, falsified for good
    ASSERT_EQ(engine.shared_cores.size(), 2u) << mode;
    EXPECT_EQ(engine.shared_cores[0].share + engine.shared_cores[1].share, 7) << mode;
    EXPECT_EQ(engine.relaxed_weights.size(), 2u) << mode;
    EXPECT_EQ(engine.soft_state[1].residual + engine.soft_state[3].residual, 2 + 3) << mode;
  };
  for (const char* mode : {"msu3", "binc", "bincb"}) {
    ClauseList hard{clause({-1, -2}), clause({-3, -4}), clause({-5})}, soft;
    for (int64_t v = 1; v <= 5; ++v) soft.push_back(clause({v}));
    std::vector<Weight> weights{3, 5, 4, 7, 6};
    IDManager ids;
    ids.top_id = 5;
    const EngineArgs args{hard,  soft,  weights, ids,   -1.0,
                          false, false, false,   false, std::string(mode) == "bincb"};
    if (std::string(mode) == "msu3") {
      OpenMsu3<WMSU3> engine(args);
      check(engine, mode);
    } else {
      OpenBinC engine(args);
      check(engine, mode);
    }
  }
}

// Covers merge when a core shares a variable with them; their old constraint
// leaves the hard list; "pm2l" counts the earlier cores within a core.
TEST(Engine, Pm2MergesCovers) {
  using Probe = OpenPm2;
  for (bool with_atleast : {false, true}) {
    ClauseList hard, soft;
    for (int64_t v = 1; v <= 5; ++v) soft.push_back(clause({v}));
    std::vector<Weight> weights(5, 1);
    IDManager ids;
    ids.top_id = 5;
    Probe engine({hard, soft, weights, ids, -1.0, false, false, false, with_atleast});
    engine.unsat_core = {0, 1};
    ASSERT_TRUE(engine.process_unsat_core(true));
    ASSERT_EQ(engine.covers.size(), 1u);
    EXPECT_EQ(engine.covers[0]->bound, 1);
    const std::vector<sat::Clause*> first = engine.covers[0]->constraint.clauses;
    engine.next_oracle();
    engine.unsat_core = {1, 2};
    ASSERT_TRUE(engine.process_unsat_core(true));
    ASSERT_EQ(engine.covers.size(), 1u);
    EXPECT_EQ(engine.covers[0]->bound, 2);
    EXPECT_EQ(engine.covers[0]->rvars.size(), 3u);
    for (const sat::Clause* c : first)
      EXPECT_EQ(std::count(engine.hard_clauses.begin(), engine.hard_clauses.end(), c), 0);
    engine.next_oracle();
    engine.unsat_core = {3, 4};  // disjoint: a cover of its own
    ASSERT_TRUE(engine.process_unsat_core(true));
    ASSERT_EQ(engine.covers.size(), 2u);
    EXPECT_EQ(engine.covers[1]->bound, 1);
    engine.next_oracle();
    engine.unsat_core = {0, 1, 2};
    ASSERT_TRUE(engine.process_unsat_core(true));
    engine.next_oracle();
    // with the at-least constraints all three are true (two earlier cores
    // within this one); without, two of the three may stay false
    std::vector<sat::Lit> assumptions = engine.oracle_assumptions();
    assumptions.push_back(sat::mkLit(static_cast<uint64_t>(engine.relax_vars[0]), true));
    EXPECT_EQ(engine.oracle().solve(assumptions) == sat::l_True, !with_atleast) << with_atleast;
  }
}

TEST(Engine, BincMidpoints) {
  ClauseList hard, soft;
  std::vector<Weight> weights;
  IDManager ids;
  for (bool biased : {false, true}) {
    OpenBinC engine({hard, soft, weights, ids, -1.0, false, false, false, biased});
    EXPECT_EQ(engine.lb, -1);
    EXPECT_EQ(engine.ub, 1);  // no soft clauses: the total weight plus one
    engine.ub = 7;
    engine.unsat_count = 3;  // two unsatisfiable answers, no satisfiable one
    EXPECT_EQ(engine.get_updated_midcost(), biased ? 5 : 3);
    engine.lb = 5;  // always strictly between the bounds
    EXPECT_EQ(engine.get_updated_midcost(), 6);
    engine.lb = -1;
    engine.ub = INT64_MAX;  // no overflow near the top
    EXPECT_GT(engine.get_updated_midcost(), 0);
    EXPECT_EQ(engine.solve(), sat::l_True);  // and with no soft clause, cost 0
  }
}

// A weighted level is refused where a mode that takes none makes its engine,
// with the level's number and the modes that take it.
TEST(Engine, Pm2RefusesWeightedLevels) {
  for (const char* mode : {"pm2", "pm2l"}) {
    Levels l;
    l.soft.push_back({clause({1}), clause({2})});
    l.weights.push_back({1, 3});
    IDManager ids;
    ids.top_id = 2;
    LevelSettings settings;
    settings.mode = find_mode(mode);
    BMOExt driver(ids, l.hard, l.soft, l.weights, settings);
    const FatalError e = error_of([&] { driver.solve(); });
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.message.find("The mode " + std::string(mode) +
                             " takes unweighted criteria only, and criterion 1 "),
              std::string::npos)
        << e.message;
  }
}

TEST(Engine, RefineLowerBound) {
  ClauseList hard, soft{clause({1}), clause({2})};
  std::vector<Weight> weights{3, 5};
  IDManager ids;
  ids.top_id = 2;
  Open<WMSU1> weighted({hard, soft, weights, ids, -1.0, false, false, false});
  EXPECT_EQ(weighted.refine_lower_bound({3, 5}, 3), 5);
  EXPECT_EQ(weighted.refine_lower_bound({3, 5}, 5), 8);
  EXPECT_EQ(weighted.refine_lower_bound({3, 5}, 8), 9);
  // a list that grows reuses its sums; another list starts over
  EXPECT_EQ(weighted.refine_lower_bound({3, 5, 70, 2}, 10), 70);
  EXPECT_EQ(weighted.refine_lower_bound({4, 4}, 4), 8);
  EXPECT_EQ(weighted.refine_lower_bound({200, 130}, 0), 130);
  // totals too large for a table of sums: a search, past 64 bits too
  const Weight big = Weight(1) << 62;
  EXPECT_EQ(weighted.refine_lower_bound({big, big, 5}, 5), big);
  EXPECT_EQ(weighted.refine_lower_bound({big, big, 5}, big), big + 5);
  EXPECT_EQ(weighted.refine_lower_bound({big, big, 5}, INT64_MAX - 1), 2 * big);
  EXPECT_EQ(weighted.refine_lower_bound({big, big, 5}, 2 * big + 4), 2 * big + 5);
  EXPECT_EQ(weighted.refine_lower_bound({big, big, 5}, 2 * big + 5), 2 * big + 6);
  // by brute force on random lists, each asked for every bound
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<Weight> ws;
    for (int i = 0; i < 1 + round % 7; ++i) ws.push_back(1 + static_cast<int64_t>(rng() % 90));
    std::set<int64_t> sums{0};
    for (int64_t w : ws) {
      std::set<int64_t> more = sums;
      for (int64_t x : sums) more.insert(x + w);
      sums.swap(more);
    }
    for (int64_t lb = 0; lb <= *sums.rbegin(); ++lb) {
      const auto above = sums.upper_bound(lb);
      const int64_t expected = above == sums.end() ? *sums.rbegin() + 1 : *above;
      ASSERT_EQ(weighted.refine_lower_bound(ws, lb), expected) << round << " " << lb;
    }
  }
  ClauseList soft1{clause({1}), clause({2})};
  std::vector<Weight> ones{1, 1};
  Open<WMSU1> unweighted({hard, soft1, ones, ids, -1.0, false, false, false});
  EXPECT_EQ(unweighted.refine_lower_bound({1, 1}, 3), 4);
}

// Pigeons into fewer holes: hard enough that the search is still running
// when the spent budget interrupts it.
ClauseList pigeonhole(int holes, IDManager& ids) {
  const int pigeons = holes + 1;
  auto x = [&](int p, int h) { return static_cast<int64_t>(p * holes + h + 1); };
  ClauseList out;
  for (int p = 0; p < pigeons; ++p) {
    auto* c = new Clause;
    for (int h = 0; h < holes; ++h) c->push_back(sat::from_signed(x(p, h)));
    out.push_back(c);
  }
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p < pigeons; ++p)
      for (int q = p + 1; q < pigeons; ++q) out.push_back(clause({-x(p, h), -x(q, h)}));
  ids.top_id = static_cast<uint64_t>(pigeons * holes);
  return out;
}

TEST(Engine, SpentBudgetInterrupts) {
  IDManager ids;
  ClauseList hard = pigeonhole(11, ids), soft{clause({1})};
  std::vector<Weight> weights{1};
  Open<WMSU1> engine({hard, soft, weights, ids, 0.0, false, false, false});
  testing::internal::CaptureStdout();
  EXPECT_EQ(engine.solve(), sat::l_Undef);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "c interrupted!\n");
}

TEST(Engine, ProgressLinesAlignTheCost) {
  // top weight 1500: costs in a field of 5
  ClauseList hard{clause({-1, -2, -3})};
  ClauseList soft{clause({1}), clause({2}), clause({3}), clause({4})};
  std::vector<Weight> weights{1, 1, 1, 1496};
  IDManager ids;
  ids.top_id = 4;
  Open<WMSU1> engine({hard, soft, weights, ids, -1.0, false, false, true});
  EXPECT_EQ(engine.cost_width, 5);
  testing::internal::CaptureStdout();
  engine.solve();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "c current cost: 1    ; core size: 3\n"
            "c solving loop finished; current cost: 1\n");
}

// ---- the lexicographic driver ----

TEST_P(EveryEngine, LexicographicOptimumOfRandomFormulas) {
  std::mt19937 rng(11);
  LevelSettings options;
  options.mode = find_mode(GetParam());
  for (int round = 0; round < 200; ++round) {
    options.calc_lb = round % 4 >= 2;
    options.rel_polar = round % 8 >= 4;
    options.close_at_lower_bound = round % 5 != 4;  // else weighted levels go through the bound
    Formula f = random_formula(rng, 1 + round % 3, round % 2 == 1);
    if (!find_mode(GetParam())->weighted) {
      bool any = false;
      for (size_t level = 0; level < f.soft.size(); ++level) any = any || f.weighted(level);
      if (any) continue;
    }
    Levels l = levels_of(f);
    IDManager ids;
    ids.top_id = static_cast<uint64_t>(f.vars);
    BMOExt driver(ids, l.hard, l.soft, l.weights, options);
    testing::internal::CaptureStdout();
    const bool solved = driver.solve();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<int64_t> expected = f.optimum();
    ASSERT_EQ(solved, !expected.empty()) << round;
    if (!solved) {
      EXPECT_EQ(out, "") << round;
      continue;
    }
    std::string lines;
    for (int64_t cost : expected) lines += "s OPTIMUM FOUND\no " + std::to_string(cost) + "\n";
    EXPECT_EQ(out, lines) << round;
    unsigned bits = 0;
    for (int v = 1; v <= f.vars; ++v)
      if (driver.model[static_cast<size_t>(v)]) bits |= 1u << (v - 1);
    for (const auto& c : f.hard) EXPECT_TRUE(satisfied(plain(c), bits)) << round;
    for (size_t level = 0; level < f.soft.size(); ++level) {
      int64_t cost = 0;
      for (size_t i = 0; i < f.soft[level].size(); ++i)
        if (!satisfied(plain(f.soft[level][i]), bits)) cost += f.weights[level][i];
      EXPECT_EQ(cost, expected[level]) << round << " level " << level;
    }
  }
}

// "At least k of x1..xn true" with each xi false wanted at its own weight:
// the optimum pays the k lightest weights, and the proof needs a core to be
// violated several times over (the weighted engines' cardinality objects go
// up to level k, their counters built again with higher caps). A second
// level, unweighted, must keep the first level's optimum. (msu1's split
// cores grow without end on these: "at least 4 of 7" takes it minutes.)
TEST(Engine, DeepCardinalityCores) {
  for (const char* mode : {"msu3", "binc", "bincb"}) {
    std::mt19937 rng(3);
    LevelSettings options;
    options.mode = find_mode(mode);
    for (int round = 0; round < 60; ++round) {
      const int n = 5 + round % 5;
      const int k = 2 + static_cast<int>(rng() % static_cast<unsigned>(n - 2));
      Formula f{n, {}, {{}, {}}, {{}, {}}};
      // every n - k + 1 of them hold one true x
      for (unsigned subset = 0; subset < (1u << n); ++subset) {
        if (__builtin_popcount(subset) != n - k + 1) continue;
        std::vector<int64_t> c;
        for (int v = 1; v <= n; ++v)
          if (subset >> (v - 1) & 1u) c.push_back(v);
        f.hard.push_back(c);
      }
      for (int v = 1; v <= n; ++v) {
        f.soft[0].push_back({-v});
        f.weights[0].push_back(1 + static_cast<int64_t>(rng() % 20));
        if (v % 2 == 0) {
          f.soft[1].push_back({v});
          f.weights[1].push_back(1);
        }
      }
      Levels l = levels_of(f);
      IDManager ids;
      ids.top_id = static_cast<uint64_t>(f.vars);
      BMOExt driver(ids, l.hard, l.soft, l.weights, options);
      testing::internal::CaptureStdout();
      ASSERT_TRUE(driver.solve()) << round;
      const std::string out = testing::internal::GetCapturedStdout();
      const std::vector<int64_t> expected = f.optimum();
      EXPECT_EQ(out, "s OPTIMUM FOUND\no " + std::to_string(expected[0]) + "\ns OPTIMUM FOUND\no " +
                         std::to_string(expected[1]) + "\n")
          << round;
      unsigned bits = 0;
      for (int v = 1; v <= f.vars; ++v)
        if (driver.model[static_cast<size_t>(v)]) bits |= 1u << (v - 1);
      EXPECT_TRUE(f.hard_holds(bits)) << round;
      EXPECT_EQ(f.costs(bits), expected) << round;
    }
  }
}

TEST(Lexicographic, NoLevelsIsSatisfiability) {
  Formula f{2, {{1}, {-1, 2}}, {}, {}};
  Levels l = levels_of(f);
  IDManager ids;
  ids.top_id = 2;
  LevelSettings options;
  BMOExt driver(ids, l.hard, l.soft, l.weights, options);
  EXPECT_TRUE(driver.solve());
  EXPECT_EQ(driver.model, (std::vector<bool>{false, true, true}));
}

}  // namespace

namespace {

// A first model under wishes: the wishes of each conflict dropped until the
// rest hold, so that those that fight no other stay; unsatisfiable clauses
// fail whatever is wished.
TEST(Wishing, TheWishesThatHoldStay) {
  sat::Oracle o;
  o.new_vars(5);
  o.add_clause(sat::clause_from_signed({-1, -2}));
  o.add_clause(sat::clause_from_signed({4, 5}));
  const std::vector<sat::Lit> wishes{sat::from_signed(1), sat::from_signed(2), sat::from_signed(3),
                                     sat::from_signed(-4)};
  ASSERT_EQ(sat::solve_wishing(o, wishes), sat::l_True);
  EXPECT_EQ(o.model[3], sat::l_True);
  EXPECT_EQ(o.model[4], sat::l_False);
  EXPECT_EQ(o.model[5], sat::l_True);
  EXPECT_FALSE(o.model[1] == sat::l_True && o.model[2] == sat::l_True);
  o.add_clause(sat::clause_from_signed({-5}));
  o.add_clause(sat::clause_from_signed({-4}));
  EXPECT_EQ(sat::solve_wishing(o, wishes), sat::l_False);
}

}  // namespace

namespace {

// The level msu1 gives up goes to ihs only when it is small and at least
// half of its weights are distinct; the rest goes to binc.
TEST(HandOver, SmallLevelsOfSpreadOutWeights) {
  const struct {
    std::vector<Weight> weights;
    bool spread;
  } cases[] = {
      {{1, 1, 1, 1}, false},           // unweighted
      {{5, 9, 7, 3}, true},            // all distinct
      {{1, 2, 1, 2, 1, 3}, true},      // three of six
      {{1, 2, 1, 2, 1, 2, 1}, false},  // two of seven
      {{7}, false},                    // nothing to sum
  };
  for (const auto& c : cases) EXPECT_EQ(spread_weights(c.weights), c.spread) << c.weights.size();
  std::vector<Weight> many(kSpreadLevelLimit);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<Weight>(i + 1);
  EXPECT_TRUE(spread_weights(many));
  many.push_back(static_cast<Weight>(many.size() + 1));
  EXPECT_FALSE(spread_weights(many));
}

}  // namespace
