// Reachable subset sums of weights.
#include "maxsat/subset_sums.h"

#include <algorithm>
#include <utility>

namespace {

// The smallest sum of a subset of ws above lb, by a depth-first search over
// the weights heaviest first; -1 when the search grows past its node budget.
Weight smallest_sum_above(std::vector<Weight> ws, Weight lb) {
  std::sort(ws.rbegin(), ws.rend());
  std::vector<Weight> rest(ws.size() + 1, 0);  // sum of the weights from i on
  for (size_t i = ws.size(); i-- > 0;)
    if (__builtin_add_overflow(rest[i + 1], ws[i], &rest[i])) rest[i] = WEIGHT_MAX;
  Weight best = WEIGHT_MAX;
  long budget = 2000000;
  // (index, partial sum) pairs still to expand
  std::vector<std::pair<size_t, Weight>> stack{{0, 0}};
  while (!stack.empty()) {
    if (--budget < 0) return -1;
    auto [i, partial] = stack.back();
    stack.pop_back();
    if (partial > lb) {
      best = std::min(best, partial);  // adding more only grows it
      continue;
    }
    if (i == ws.size() || partial >= best) continue;
    Weight reach;
    if (__builtin_add_overflow(partial, rest[i], &reach)) reach = WEIGHT_MAX;
    if (reach <= lb) continue;  // even all the rest does not get above lb
    stack.push_back({i + 1, partial});
    Weight with;
    if (!__builtin_add_overflow(partial, ws[i], &with)) stack.push_back({i + 1, with});
  }
  return best;
}

}  // namespace

Weight SubsetSums::smallest_above(const std::vector<Weight>& ws, Weight lb) {
  if (lb < 0) return 0;  // the empty subset
  Weight total = 0;
  bool overflow = false;
  for (Weight w : ws) overflow = overflow || __builtin_add_overflow(total, w, &total);
  if (overflow || total == WEIGHT_MAX) {
    const Weight best = smallest_sum_above(ws, lb);
    return best < 0 ? lb + 1 : best;
  }
  if (lb >= total) return total + 1;
  constexpr Weight table_limit = Weight(1) << 32;  // half a GiB of bits
  if (total > table_limit) {
    const Weight best = smallest_sum_above(ws, lb);
    return best < 0 ? lb + 1 : (best == WEIGHT_MAX ? total + 1 : best);
  }
  const bool same_prefix =
      folded <= ws.size() && std::equal(weights.begin(), weights.end(), ws.begin());
  if (!same_prefix) {
    weights.clear();
    bits.clear();
    folded = 0;
  }
  const size_t words = static_cast<size_t>(total) / 64 + 1;
  if (bits.empty()) bits.assign(1, 1);  // the empty subset
  bits.resize(words, 0);
  for (; folded < ws.size(); ++folded) {
    const Weight w = ws[folded];
    weights.push_back(w);
    const size_t shift_words = static_cast<size_t>(w) / 64,
                 shift_bits = static_cast<size_t>(w) % 64;
    for (size_t i = words; i-- > shift_words;) {
      uint64_t moved = bits[i - shift_words] << shift_bits;
      if (shift_bits != 0 && i - shift_words > 0)
        moved |= bits[i - shift_words - 1] >> (64 - shift_bits);
      bits[i] |= moved;
    }
  }
  for (Weight k = lb + 1; k <= total; ++k) {
    const size_t i = static_cast<size_t>(k) / 64;
    const uint64_t word = bits[i] >> (static_cast<size_t>(k) % 64);
    if (word != 0) return k + __builtin_ctzll(word);
    k = static_cast<Weight>(i * 64 + 63);  // the rest of this word is empty
  }
  return total + 1;
}
