// Weighted at-most constraints as clauses: for small constraints, every
// assignment of the literals' variables is allowed exactly when the weights
// of its true literals sum to at most the bound, through the decision
// diagrams and through the adder network that replaces an oversized diagram.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "clauses/clause_set.h"
#include "encodings/diagram_bound.h"
#include "encodings/pb_encodings.h"
#include "encodings/pbbdds.h"
#include "maxsat/oracle.h"

namespace {

struct Constraint {
  std::vector<long long> lits;
  std::vector<Weight> weights;
  std::vector<int32_t> choice;  // empty, or the choice of each literal (-1: none)
};

// Whether every choice of the constraint has a true literal under bits.
bool choices_met(const Constraint& c, unsigned bits) {
  std::map<int32_t, bool> met;
  for (size_t i = 0; i < c.choice.size(); ++i)
    if (c.choice[i] >= 0) met[c.choice[i]] = met[c.choice[i]] || ((bits >> (c.lits[i] - 1)) & 1u);
  for (const auto& [g, m] : met)
    if (!m) return false;
  return true;
}

// Whether the clauses allow exactly the assignments of variables 1..n that
// meet the constraint; the failing assignment otherwise.
std::string check(const std::vector<std::vector<int64_t>>& clauses, uint64_t top, int n,
                  const Constraint& c, long long k) {
  sat::Oracle oracle;
  oracle.new_vars(top);
  for (const std::vector<int64_t>& literals : clauses) {
    sat::Clause clause;
    for (int64_t l : literals) clause.push_back(sat::from_signed(l));
    oracle.add_clause(clause);
  }
  for (unsigned bits = 0; bits < (1u << n); ++bits) {
    if (!choices_met(c, bits)) continue;  // not spoken for
    long long sum = 0;
    for (size_t i = 0; i < c.lits.size(); ++i) {
      const bool value = (bits >> (std::llabs(c.lits[i]) - 1)) & 1u;
      if (value == (c.lits[i] > 0)) sum += c.weights[i];
    }
    std::vector<sat::Lit> assumptions;
    for (int v = 1; v <= n; ++v)
      assumptions.push_back(sat::mkLit(static_cast<uint64_t>(v), ((bits >> (v - 1)) & 1u) == 0));
    const bool allowed = oracle.solve(assumptions) == sat::l_True;
    if (allowed != (sum <= k))
      return "assignment " + std::to_string(bits) + " (sum " + std::to_string(sum) + ") is " +
             (allowed ? "allowed" : "refused");
  }
  return "";
}

std::string check(const BasicClauseSet& set, uint64_t top, int n, const Constraint& c,
                  long long k) {
  std::vector<std::vector<int64_t>> clauses;
  for (const BasicClause* bc : set.clauses)
    clauses.emplace_back(bc->literals.begin(), bc->literals.end());
  return check(clauses, top, n, c, k);
}

Constraint random_constraint(std::mt19937& rng, int n) {
  Constraint c;
  const int size = 1 + static_cast<int>(rng() % static_cast<unsigned>(n + 2));
  for (int i = 0; i < size; ++i) {
    const long long v = 1 + static_cast<long long>(rng() % static_cast<unsigned>(n));  // repeats
    c.lits.push_back(rng() % 3 == 0 ? -v : v);
    c.weights.push_back(1 + static_cast<long long>(rng() % (rng() % 2 ? 4 : 40)));
  }
  return c;
}

using Encode = std::function<void(IDManager&, BasicClauseSet&, Constraint&, long long)>;

// Random constraints over 1 to 6 variables, each encoded for bounds from
// first_k past the total weight in about `steps` steps, and checked.
void check_random(unsigned seed, int rounds, long long first_k, long long steps,
                  const Encode& encode) {
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds; ++round) {
    const int n = 1 + round % 6;
    Constraint c = random_constraint(rng, n);
    long long total = 0;
    for (long long w : c.weights) total += w;
    for (long long k = first_k; k <= total + 1; k += 1 + total / steps) {
      IDManager ids;
      ids.top_id = static_cast<uint64_t>(n);
      BasicClauseSet set;
      encode(ids, set, c, k);
      const std::string failure = check(set, ids.top_id, n, c, k);
      EXPECT_EQ(failure, "") << "round " << round << " k " << k;
      set.clear_direct();
      if (!failure.empty()) return;
    }
  }
}

TEST(PbEncoding, DiagramsMeanTheWeightedSum) {
  check_random(5, 400, -1, 12, [](IDManager& ids, BasicClauseSet& set, Constraint& c, long long k) {
    encode_atmost_pb(ids, set, c.lits, c.weights, k);
  });
}

TEST(PbEncoding, AdderNetworkMeansTheWeightedSum) {
  check_random(9, 300, 0, 10, [](IDManager& ids, BasicClauseSet& set, Constraint& c, long long k) {
    PbCons cons;
    cons.engine.node_limit = 0;  // no diagram at all
    cons.add_pb_constraint(c.lits, c.weights, k, PB_LE);
    cons.transform_pb_constraints(ids, set, pbengine::CONVERT_BDD);
  });
}

// Distinct positive literals in choices of one to three literals, some left
// out of every choice.
Constraint random_choices(std::mt19937& rng, int n) {
  Constraint c;
  int32_t group = 0;
  for (int v = 1; v <= n;) {
    const int size = 1 + static_cast<int>(rng() % 3);
    const bool none = rng() % 4 == 0;
    for (int j = 0; j < size && v <= n; ++j, ++v) {
      c.lits.push_back(v);
      c.weights.push_back(1 + static_cast<long long>(rng() % (rng() % 2 ? 4 : 40)));
      c.choice.push_back(none ? -1 : group);
    }
    ++group;
  }
  return c;
}

TEST(PbEncoding, ChoicesMeanTheWeightedSumWhereMet) {
  for (size_t limit : {size_t{200000}, size_t{3}, size_t{0}}) {
    std::mt19937 rng(21);
    for (int round = 0; round < 300; ++round) {
      const int n = 1 + round % 7;
      Constraint c = random_choices(rng, n);
      long long total = 0;
      for (long long w : c.weights) total += w;
      for (long long k = -1; k <= total + 1; k += 1 + total / 12) {
        IDManager ids;
        ids.top_id = static_cast<uint64_t>(n);
        BasicClauseSet set;
        if (limit == 200000) {
          encode_atmost_pb(ids, set, c.lits, c.weights, k, c.choice);
        } else {
          PbCons cons;  // a diagram cut short: the adder network
          cons.engine.node_limit = limit;
          cons.add_pb_choices(c.lits, c.weights, k, c.choice);
          cons.transform_pb_constraints(ids, set, pbengine::CONVERT_BDD);
        }
        const std::string failure = check(set, ids.top_id, n, c, k);
        std::string desc;
        for (size_t i = 0; i < c.lits.size(); ++i)
          desc += " " + std::to_string(c.lits[i]) + "*" + weight_text(c.weights[i]) + "/" +
                  std::to_string(c.choice[i]);
        ASSERT_EQ(failure, "") << "limit " << limit << " round " << round << " k " << k << desc;
        set.clear_direct();
      }
    }
  }
}

// A diagram kept across bounds and literals put in front: after each bound
// in a random order, the node clauses handed out so far and the unit on that
// bound's root mean the weighted sum of the literals so far (where the
// choices are met); a node limit it outgrows makes it say so.
TEST(PbEncoding, DiagramBoundFollowsItsBound) {
  std::mt19937 rng(33);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + round % 7;
    Constraint c = random_choices(rng, n);
    if (round % 3 == 0) c.choice.clear();
    for (Weight& w : c.weights)
      if (rng() % 6 == 0) w = 0;  // weightless soft clauses reach the engines too
    std::vector<int64_t> lits(c.lits.begin(), c.lits.end());
    std::vector<Weight> ws(c.weights.begin(), c.weights.end());
    std::vector<int32_t> choice = c.choice;
    if (choice.empty()) choice.assign(lits.size(), -1);
    // the literals from a choice's first on come in front later
    size_t split = lits.size();
    for (size_t i = 1; i < lits.size(); ++i)
      if (rng() % 2 == 0 && (choice[i] < 0 || choice[i] != choice[i - 1])) split = i;
    auto part = [&](auto& v, size_t from, size_t to) {
      return std::vector<typename std::decay_t<decltype(v)>::value_type>(v.begin() + from,
                                                                         v.begin() + to);
    };
    DiagramBound bound(part(lits, 0, split), part(ws, 0, split), part(choice, 0, split));
    IDManager ids;
    ids.top_id = static_cast<uint64_t>(n);
    std::vector<std::vector<int64_t>> nodes;
    long long total = 0;
    for (long long w : c.weights) total += w;
    for (int step = 0; step < 6; ++step) {
      if (step == 3 && split < lits.size())
        bound.add_front(part(lits, split, lits.size()), part(ws, split, lits.size()),
                        part(choice, split, lits.size()));
      Constraint now = c;  // what the bound is over so far
      if (step < 3) {
        now.lits.resize(split);
        now.weights.resize(split);
        if (!now.choice.empty()) now.choice.resize(split);
      }
      const long long k = static_cast<long long>(rng() % static_cast<unsigned>(total + 2));
      std::vector<std::vector<int64_t>> out;
      DiagramBound::Root root;
      int64_t root_literal = 0;
      ASSERT_TRUE(bound.extend(ids, k, out, root, root_literal));
      nodes.insert(nodes.end(), out.begin(), out.end());
      std::vector<std::vector<int64_t>> in_force = nodes;
      if (root == DiagramBound::Root::never) in_force.emplace_back();
      if (root == DiagramBound::Root::literal) in_force.push_back({root_literal});
      ASSERT_EQ(check(in_force, ids.top_id, n, now, k), "")
          << "round " << round << " step " << step;
    }
  }
  std::vector<int64_t> lits{1, 2, 3, 4, 5, 6};
  std::vector<Weight> ws{3, 5, 7, 11, 13, 17};
  DiagramBound small(lits, ws, std::vector<int32_t>(6, -1), 2);
  EXPECT_FALSE(small.fits(30));
  IDManager ids;
  std::vector<std::vector<int64_t>> out;
  DiagramBound::Root root;
  int64_t root_literal;
  EXPECT_FALSE(small.extend(ids, 30, out, root, root_literal));
  EXPECT_TRUE(out.empty());
}

// Near the choices' lightest weights the diagram is as wide as the slack,
// however large the weights: 300 choices of two literals weighing about a
// million each, bound 20 above the least possible sum.
TEST(PbEncoding, ChoicesKeepDiagramsNarrow) {
  std::mt19937 rng(4);
  std::vector<long long> lits;
  std::vector<Weight> weights;
  std::vector<int32_t> choice;
  long long least = 0;
  for (int g = 0; g < 300; ++g) {
    const long long a = 1000000 + rng() % 100000, b = 1000000 + rng() % 100000;
    lits.push_back(2 * g + 1);
    lits.push_back(2 * g + 2);
    weights.push_back(a);
    weights.push_back(b);
    choice.push_back(g);
    choice.push_back(g);
    least += std::min(a, b);
  }
  IDManager ids;
  ids.top_id = 600;
  BasicClauseSet set;
  encode_atmost_pb(ids, set, lits, weights, least + 20, choice);
  EXPECT_LT(ids.top_id - 600, 300u * 21 * 2);  // nodes: levels x (slack + 1)
  set.clear_direct();
}

TEST(PbEncoding, EdgeCases) {
  IDManager ids;
  ids.top_id = 2;
  BasicClauseSet set;
  std::vector<long long> lits{1, 2};
  std::vector<Weight> weights{3, 5};
  encode_atmost_pb(ids, set, lits, weights, -1);  // never holds: the empty clause
  ASSERT_EQ(set.size(), 1u);
  EXPECT_TRUE((*set.clauses.begin())->literals.empty());
  encode_atmost_pb(ids, set, lits, weights, 0);  // both false, and the set was emptied first
  ASSERT_EQ(set.size(), 2u);
  EXPECT_NE(set.registry->lookup_vect(LitVector{-1}), nullptr);
  EXPECT_NE(set.registry->lookup_vect(LitVector{-2}), nullptr);
  encode_atmost_pb(ids, set, lits, weights, 8);  // always holds
  EXPECT_EQ(set.size(), 0u);
  std::vector<long long> one{1};
  std::vector<Weight> five{5};
  encode_atmost_pb(ids, set, one, five, 4);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NE(set.registry->lookup_vect(LitVector{-1}), nullptr);
  // auxiliary variables follow the allocator, one call after the other
  std::vector<long long> three{1, 2, 3};
  std::vector<Weight> ws{2, 3, 4};
  ids.top_id = 3;
  encode_atmost_pb(ids, set, three, ws, 5);
  const uint64_t after_first = ids.top_id;
  EXPECT_GT(after_first, 3u);
  encode_atmost_pb(ids, set, three, ws, 5);
  EXPECT_GT(ids.top_id, after_first);
  for (const BasicClause* c : set.clauses)
    for (int64_t l : c->literals) EXPECT_GT(std::llabs(l), 0);
  set.clear_direct();
}

}  // namespace
