// Minimum-weight hitting sets of a growing family of sets: the optimisation
// step of the implicit hitting set engine (maxsat/wms_ihs.h), whose cores
// are the sets and whose soft clauses are the elements.
//
// The exact search is a depth-first branch and bound over the elements with
// the linear relaxation as its bound, as a MIP solver would do it: the
// relaxation "min sum w_j y_j, every set has sum y_j >= 1, y >= 0" is
// solved through its dual, the packing "max sum u_S, every element has
// sum of u_S over the sets it is in <= w_j, u >= 0", by a dense primal
// simplex that starts from u = 0. Every step of that simplex is a feasible
// packing, and by weak duality any feasible packing bounds every hitting
// set from below: a bound is sound however early the simplex stops, and it
// is made sound against rounding by scaling the packing back into its
// constraints and taking a margin before it prunes anything. The packing's
// slack on an element (its reduced cost) fixes elements out of a subtree
// once taking them would cost the incumbent or more ("Reduced cost fixing
// in MaxSAT", CP 2017). The incumbent comes from rounding the relaxation
// (elements taken by falling relaxed value, redundant ones dropped) and
// from the greedy cover.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/weight.h"

class HittingSets {
 public:
  // Elements 0 .. weights.size() - 1; weights are not negative.
  explicit HittingSets(std::vector<Weight> weights);

  // A set that every hitting set must meet (not empty; its elements below
  // the element count).
  void add(std::vector<uint32_t> set);
  size_t set_count() const { return sets.size(); }
  const std::vector<uint32_t>& set(size_t i) const { return sets[i]; }
  Weight weight_of(const std::vector<uint32_t>& elements) const;

  // A hitting set chosen greedily (most sets met per weight first, elements
  // that weigh nothing always in), redundant elements dropped.
  std::vector<uint32_t> greedy() const;

  enum class Outcome {
    optimal,     // chosen is a lightest hitting set, cost its weight
    none_below,  // no hitting set weighs less than the bound given
    undecided,   // the deadline came first
  };
  // A lightest hitting set among those that weigh less than below; the
  // search stops once the process's CPU clock passes deadline (negative:
  // none).
  Outcome optimum(Weight below, double deadline, std::vector<uint32_t>& chosen, Weight& cost);

  // Nodes of the last exact search (for progress lines and tests).
  size_t last_nodes() const { return nodes; }

 private:
  struct Search;

  std::vector<Weight> weights;
  std::vector<std::vector<uint32_t>> sets;
  std::vector<std::vector<uint32_t>> sets_of;  // by element
  size_t nodes = 0;
};
