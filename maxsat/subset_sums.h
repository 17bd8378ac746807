// The smallest sum of a subset of weights above a bound: where the cost of a
// weighted level can go next once a core has shown that no model keeps within
// the current one (msu3's bound moves through these sums; binc's lower bound
// rises to them). The same step as WPM2's, "Improving SAT-based weighted
// MaxSAT solvers" (CP 2012), computed by the textbook dynamic programme
// over reachable sums (a bit set), with a bounded search where it cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/weight.h"

class SubsetSums {
 public:
  // The smallest sum of a subset of ws above lb (0 for lb < 0, the empty
  // subset; the sum of all plus one when none is above). Reachable sums are
  // kept as a bit set that the weights are folded into one by one, so a
  // list that only grows, as an engine's relaxed weights do, costs one shift
  // per weight over the whole run. Past 2^32 in total, or where the total
  // overflows, a depth-first search with a node budget (lb + 1 when spent).
  Weight smallest_above(const std::vector<Weight>& ws, Weight lb);

 private:
  std::vector<Weight> weights;  // folded so far, in order
  std::vector<uint64_t> bits;   // bit k: sum k is reachable
  size_t folded = 0;
};
