// The oracle kept in step with the clause lists answers as one built afresh
// from them, whatever the lists went through.
#include <gtest/gtest.h>

#include <random>

#include "maxsat/oracle_mirror.h"
#include "sat_helpers.h"

namespace {

// Kept small because each step tries every assignment: 4 variables and at most 4 relaxation
// variables give up to 2^8 = 256.
constexpr uint64_t kProblemVars = 4;

// An engine's lists, changed the ways an engine changes them.
struct Lists {
  IDManager ids;
  sat::ClauseList hard, soft;
  std::vector<uint64_t> block_vars;
  std::unordered_map<uint64_t, uint64_t> block_var_index;
  std::vector<bool> active_soft;
  std::vector<int64_t> relax_vars;

  OracleMirror::Lists view() {
    return {ids, hard, soft, block_vars, block_var_index, active_soft, relax_vars};
  }
  // Stores c with a fresh block variable b added: assuming b false enforces the clause, setting b
  // true gives it up. The block lists, active_soft and soft grow together and share one index.
  void add_soft(sat::Clause c) {
    const uint64_t b = ids.new_id();
    c.push_back(sat::mkLit(b));
    // Read before the push, so the size is the position the new clause will get.
    block_var_index[b] = soft.size();
    block_vars.push_back(b);
    soft.push_back(new sat::Clause(c));
    active_soft.push_back(true);
  }
};

// One to three literals, drawn with repetition, so duplicate literals and clauses with x and ~x
// occur too.
sat::Clause random_clause(std::mt19937& rng, const std::vector<uint64_t>& vars) {
  sat::Clause c;
  const size_t n = 1 + rng() % 3;
  for (size_t i = 0; i < n; ++i) c.push_back(sat::mkLit(vars[rng() % vars.size()], rng() % 2 != 0));
  return c;
}

// Whether the oracle, under its assumptions, has a model that extends the
// given values of vars (bit i of values for vars[i]).
bool extends(sat::Oracle& oracle, std::vector<sat::Lit> assumptions,
             const std::vector<uint64_t>& vars, uint64_t values) {
  // The sign is set where the bit is 0: values = 5 makes vars[0] and vars[2] true and the others
  // false.
  for (size_t i = 0; i < vars.size(); ++i)
    assumptions.push_back(sat::mkLit(vars[i], ((values >> i) & 1) == 0));
  return oracle.solve(assumptions) == sat::l_True;
}

}  // namespace

TEST(OracleMirror, AnswersAsARebuiltOracleAfterEveryChange) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    Lists l;
    // Set before the first add_soft, or block variables would get the numbers of problem
    // variables.
    l.ids.top_id = kProblemVars;
    std::vector<uint64_t> vars;  // the problem's variables and the relaxation variables
    for (uint64_t v = 1; v <= kProblemVars; ++v) vars.push_back(v);
    for (int i = 0; i < 3; ++i) l.add_soft(random_clause(rng, vars));
    l.hard.push_back(new sat::Clause(random_clause(rng, vars)));
    // Even seeds run the mirror with the flag on, odd ones with it off; the fresh one has it off
    // each time.
    OracleMirror mirror(l.view(), seed % 2 == 0);
    OracleMirror::ClauseGroup groups[2];

    for (int step = 0; step < 14; ++step) {
      const size_t s = rng() % l.soft.size();
      switch (rng() % 6) {
        case 0:
          l.hard.push_back(new sat::Clause(random_clause(rng, vars)));
          break;
        case 1:  // relaxed
          if (l.active_soft[s] && vars.size() < kProblemVars + 4) {
            const uint64_t r = l.ids.new_id();
            // Changes in place a clause the mirror may already have taken in, so catch_up() has to
            // notice growth inside old clauses as well as new ones.
            l.soft[s]->push_back(sat::mkLit(r));
            l.relax_vars.push_back(static_cast<int64_t>(r));
            vars.push_back(r);
          }
          break;
        case 2:  // given up: falsified for good
          if (l.active_soft[s]) {
            l.active_soft[s] = false;
            // One unit clause per literal, the block and relaxation variables included.
            for (sat::Lit x : *l.soft[s]) l.hard.push_back(new sat::Clause{~x});
          }
          break;
        case 3:
          mirror.add_removable({new sat::Clause(random_clause(rng, vars))}, groups[rng() % 2]);
          break;
        case 4:
          mirror.remove_group(groups[rng() % 2]);
          break;
        case 5:
          l.add_soft(random_clause(rng, vars));
          break;
      }
      mirror.catch_up();

      // A copy, so that nothing the fresh mirror does to its ids advances the counter of the lists
      // under test.
      IDManager fresh_ids = l.ids;
      OracleMirror fresh(
          {fresh_ids, l.hard, l.soft, l.block_vars, l.block_var_index, l.active_soft, l.relax_vars},
          false);
      for (uint64_t values = 0; values < (uint64_t{1} << vars.size()); ++values)
        ASSERT_EQ(extends(mirror.oracle(), mirror.assumptions(), vars, values),
                  extends(fresh.oracle(), fresh.assumptions(), vars, values))
            << "seed " << seed << " step " << step << " values " << values;
    }
    // The groups are given back while the clauses in the lists still exist; only then are those
    // freed.
    for (auto& g : groups) mirror.remove_group(g);
    for (sat::Clause* c : l.hard) delete c;
    for (sat::Clause* c : l.soft) delete c;
  }
}
