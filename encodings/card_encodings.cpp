/*
 * Builds at-most-k constraints by passing literals through networks of comparators and then
 * forbidding output k. encode_atmostN takes a direct form for the extreme bounds; otherwise it
 * pads the inputs to a multiple of a power of two p above k, sorts blocks of p and merges them,
 * keeping p outputs. The steps share one id source and one clause set. A network's clauses only
 * carry truth from inputs to outputs, so they bound nothing until the closing unit clause is
 * added.
 */
#include "encodings/card_encodings.h"

#include <cassert>
#include <cmath>
#include <vector>

#include "encodings/card_utils.h"

namespace CommonCard {

void encode_atmost0(IDManager&, BasicClauseSet& set, const LitVector& lits) {
  for (int64_t l : lits) set.create_unit_clause(-l);
}

void encode_atmostNm1(IDManager&, BasicClauseSet& set, const LitVector& lits) {
  LitVector clause;
  clause.reserve(lits.size());
  for (int64_t l : lits) clause.push_back(-l);
  set.create_clause(clause);
}

}  // namespace CommonCard

// No clause forces an output false, so c1 and c2 may be true without cause. That is enough for an
// upper bound: a false output still refutes too many true inputs.
void SortingNetworks::comparator(int64_t x, int64_t y, int64_t& c1, int64_t& c2) {
  c1 = static_cast<int64_t>(ids.new_id());
  c2 = static_cast<int64_t>(ids.new_id());
  set.create_binary_clause(-x, c1);
  set.create_binary_clause(-y, c1);
  set.create_ternary_clause(-x, -y, c2);
}

// The merger passed in calls this again on lists of half the length until they hold one element,
// hence the need for powers of two.
void SortingNetworks::merge_halves(const LitVector& a, const LitVector& b, LitVector& d,
                                   LitVector& e, Merge merge) {
  LitVector a_odd, a_even, b_odd, b_even;
  CardUtils::mk_odd_vect(a, a_odd);
  CardUtils::mk_odd_vect(b, b_odd);
  CardUtils::mk_even_vect(a, a_even);
  CardUtils::mk_even_vect(b, b_even);
  (this->*merge)(a_odd, b_odd, d);
  (this->*merge)(a_even, b_even, e);
}

// Two inputs end the recursion, so a single input must not come here; card_netwrk_recur passes
// blocks of one through unsorted.
void SortingNetworks::half_sorter_recur(const LitVector& inputs, LitVector& outputs) {
  if (inputs.size() == 2) {
    half_merge_recur(LitVector{inputs[0]}, LitVector{inputs[1]}, outputs);
    return;
  }
  LitVector first, second, sorted_first, sorted_second;
  CardUtils::mk_half_vect(inputs, first, 0);
  CardUtils::mk_half_vect(inputs, second, inputs.size() / 2);
  half_sorter_recur(first, sorted_first);
  half_sorter_recur(second, sorted_second);
  half_merge_recur(sorted_first, sorted_second, outputs);
}

void SortingNetworks::half_merge_recur(const LitVector& a, const LitVector& b, LitVector& outputs) {
  size_t m = a.size();
  outputs.clear();
  if (m == 1) {
    int64_t c1, c2;
    comparator(a[0], b[0], c1, c2);
    outputs = {c1, c2};
    return;
  }
  LitVector d, e;
  merge_halves(a, b, d, e, &SortingNetworks::half_merge_recur);
  // d[0] is the largest of all and e[m - 1] the smallest, so neither needs a comparator. For m = 2
  // the only one left compares d[1] with e[0].
  outputs.push_back(d[0]);
  for (size_t i = 1; i < m; ++i) {
    int64_t c1, c2;
    comparator(d[i], e[i - 1], c1, c2);
    outputs.push_back(c1);
    outputs.push_back(c2);
  }
  outputs.push_back(e[m - 1]);
}

void CardinalityNetworks::simple_merge_recur(const LitVector& a, const LitVector& b,
                                             LitVector& outputs) {
  size_t m = a.size();
  outputs.clear();
  if (m == 1) {
    int64_t c1, c2;
    comparator(a[0], b[0], c1, c2);
    outputs = {c1, c2};
  } else {
    LitVector d, e;
    // The cast turns a pointer to a derived member into the base type that merge_halves takes; it
    // is valid because this object is a CardinalityNetworks.
    merge_halves(a, b, d, e, static_cast<Merge>(&CardinalityNetworks::simple_merge_recur));
    outputs.push_back(d[0]);
    // d and e hold m / 2 + 1 outputs each. For m = 4 that is 3, and i = 1, 2 gives 1 + 4 = 5
    // outputs, with the last of e left over.
    for (size_t i = 1; i <= m / 2; ++i) {
      int64_t c1, c2;
      comparator(d[i], e[i - 1], c1, c2);
      outputs.push_back(c1);
      outputs.push_back(c2);
    }
  }
  assert(outputs.size() == a.size() + 1);  // m + 1 outputs for two lists of m
}

void CardinalityNetworks::card_netwrk_recur(const LitVector& inputs, LitVector& outputs, int64_t,
                                            uint64_t p) {
  // The network is the head block's sorter merged with the network of the
  // rest, truncated to p outputs. Built without recursion over the blocks:
  // every block sorted in input order first, then the merges from the last
  // block back to the first. Memory stays linear in the inputs.
  const size_t blocks = inputs.size() / p;
  std::vector<LitVector> sorted(blocks);
  for (size_t i = 0; i < blocks; ++i) {
    LitVector block;
    CardUtils::mk_ksize_vect(inputs, block, i * p, p);
    if (p == 1)
      sorted[i] = std::move(block);
    else
      half_sorter_recur(block, sorted[i]);
  }
  outputs = std::move(sorted[blocks - 1]);
  for (size_t i = blocks - 1; i-- > 0;) {
    LitVector merged;
    simple_merge_recur(sorted[i], outputs, merged);
    // The merge gives p + 1 outputs; dropping the last restores length p, which the next merge
    // needs to match its block.
    merged.pop_back();
    outputs = std::move(merged);
    // Swapping with an empty vector releases the block's memory, which clear would keep.
    LitVector().swap(sorted[i]);
  }
}

void CardinalityNetworks::encode_atmostN(const LitVector& lits, uint64_t k) {
  uint64_t n = lits.size();
  // This also handles an empty list, so n - 1 below cannot wrap.
  if (k >= n) return;
  if (k == n - 1) return CommonCard::encode_atmostNm1(ids, set, lits);
  if (k == 0) return CommonCard::encode_atmost0(ids, set, lits);
  double kd = static_cast<double>(k);
  // p is the smallest power of two above k: k = 5 gives floor(2.32) + 1 = 3 and p = 8. Rounding
  // absorbs the floating-point error of exp.
  auto p = static_cast<uint64_t>(
      std::lround(std::exp((std::floor(std::log(kd) / std::log(2.0)) + 1) * std::log(2.0))));
  LitVector inputs(lits);
  int64_t z = 0;
  if (n % p != 0) {
    // One variable fills all the padding places, and its unit clause keeps it false so that it
    // adds nothing to the count. With n = 10 and p = 8 it is added six times.
    z = static_cast<int64_t>(ids.new_id());
    while (inputs.size() % p != 0) inputs.push_back(z);
    set.create_unit_clause(-z);
  }
  LitVector outputs;
  card_netwrk_recur(inputs, outputs, z, p);
  // More than k true inputs would force this output true. The index exists because k < p.
  set.create_unit_clause(-outputs[k]);
}
