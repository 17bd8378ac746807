// Small random formulas (hard clauses, soft clauses in levels) and their
// lexicographic optimum by enumeration, for checking solvers.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tests/sat_helpers.h"

namespace random_formulas {

using sat::Clause;
using sat::ClauseList;

// Bit v - 1 of bits is the value of variable v, and a negated literal holds when its bit is clear.
// With bits = 5 (binary 101) variables 1 and 3 are true, so the clause {-2} holds and {2, -3} does
// not. An empty clause never holds.
inline bool satisfied(const Clause& c, unsigned bits) {
  for (sat::Lit l : c) {
    const bool value = (bits >> (sat::var(l) - 1)) & 1u;
    if (value != sat::sign(l)) return true;
  }
  return false;
}

// Literals are signed variable numbers, v or -v with v from 1 to vars. weights[l][i] belongs to
// soft[l][i], so both must keep the same shape. Level 0 counts first in the optimum.
struct Formula {
  int vars;
  std::vector<std::vector<int64_t>> hard;
  std::vector<std::vector<std::vector<int64_t>>> soft;  // per level
  std::vector<std::vector<int64_t>> weights;

  ClauseList hard_list() const { return objects(hard); }
  ClauseList soft_list(size_t level) const { return objects(soft[level]); }
  // Allocates new Clause objects on each call, so two lists made from one formula share none; the
  // Formula keeps no pointer to them.
  static ClauseList objects(const std::vector<std::vector<int64_t>>& clauses) {
    ClauseList out;
    for (const auto& c : clauses) out.push_back(new Clause(plain(c)));
    return out;
  }
  // Whether the level's weights differ from all ones (what the engines call weighted).
  bool weighted(size_t level) const {
    for (int64_t w : weights[level])
      if (w != 1) return true;
    return false;
  }
  bool hard_holds(unsigned bits) const {
    for (const auto& c : hard)
      if (!satisfied(plain(c), bits)) return false;
    return true;
  }
  // The cost of each level under the assignment bits (bit v - 1 for variable v).
  std::vector<int64_t> costs(unsigned bits) const {
    // The hard clauses play no part here; hard_holds tells whether bits is allowed at all. With
    // weights {2, 5} and just the second clause violated, the level costs 5.
    std::vector<int64_t> result;
    for (size_t l = 0; l < soft.size(); ++l) {
      int64_t cost = 0;
      for (size_t i = 0; i < soft[l].size(); ++i)
        if (!satisfied(plain(soft[l][i]), bits)) cost += weights[l][i];
      result.push_back(cost);
    }
    return result;
  }
  // Lexicographic optimum by enumeration; empty when the hard part fails.
  std::vector<int64_t> optimum() const {
    std::vector<int64_t> best;
    // Tries all 2^vars assignments, so vars must stay small and below the width of unsigned; the 7
    // variables random_formula can reach make 128.
    for (unsigned bits = 0; bits < (1u << vars); ++bits) {
      bool ok = true;
      for (const auto& c : hard) ok = ok && satisfied(plain(c), bits);
      if (!ok) continue;
      std::vector<int64_t> costs;
      for (size_t l = 0; l < soft.size(); ++l) {
        int64_t cost = 0;
        for (size_t i = 0; i < soft[l].size(); ++i)
          if (!satisfied(plain(soft[l][i]), bits)) cost += weights[l][i];
        costs.push_back(cost);
      }
      // Vectors compare lexicographically, so {1, 9} beats {2, 0}. An empty best means that no
      // assignment has passed yet, which needs at least one level, since without levels costs is
      // empty too.
      if (best.empty() || costs < best) best = costs;
    }
    return best;
  }
};

// The formula follows from the state of rng alone, so adding or reordering draws changes what each
// seed gives. Unweighted clauses draw no weight, so the same seed gives different formulas with
// and without weights.
inline Formula random_formula(std::mt19937& rng, int levels, bool weighted) {
  Formula f;
  f.vars = 3 + static_cast<int>(rng() % 5);
  auto random_clause = [&](int width) {
    std::vector<int64_t> c;
    for (int i = 0; i < width; ++i) {
      // Variables are drawn independently, so a clause may repeat a literal or hold both v and -v.
      int64_t v = 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(f.vars));
      c.push_back(rng() % 2 ? v : -v);
    }
    return c;
  };
  // From 0 to 7 hard clauses, which may contradict each other; optimum() is then empty.
  const int hard = static_cast<int>(rng() % 8);
  for (int i = 0; i < hard; ++i) f.hard.push_back(random_clause(1 + static_cast<int>(rng() % 3)));
  for (int l = 0; l < levels; ++l) {
    f.soft.emplace_back();
    f.weights.emplace_back();
    const int soft = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < soft; ++i) {
      f.soft[l].push_back(random_clause(1 + static_cast<int>(rng() % 2)));
      f.weights[l].push_back(weighted ? 1 + static_cast<int64_t>(rng() % 6) : 1);
    }
  }
  return f;
}

// A model as bits by variable id, as the assignment bits of Formula.
inline unsigned assignment(const std::vector<bool>& model, int vars) {
  // Index 0 of model is not read, variables past its end count as false, and those above vars are
  // left out. With vars = 3, {false, true, false, true} gives 1 + 4 = 5.
  unsigned bits = 0;
  for (int v = 1; v <= vars && static_cast<size_t>(v) < model.size(); ++v)
    if (model[static_cast<size_t>(v)]) bits |= 1u << (v - 1);
  return bits;
}

struct Levels {
  ClauseList hard;
  std::vector<ClauseList> soft;
  std::vector<std::vector<Weight>> weights;
};

inline Levels levels_of(const Formula& f) {
  Levels l;
  l.hard = f.hard_list();
  for (size_t i = 0; i < f.soft.size(); ++i) {
    l.soft.push_back(f.soft_list(i));
    l.weights.emplace_back(f.weights[i].begin(), f.weights[i].end());
  }
  return l;
}

}  // namespace random_formulas
