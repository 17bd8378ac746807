// The totalizer's merges.
#include "encodings/totalizer.h"

#include <algorithm>

namespace Totalizer {

// Builds the counting tree by recursion: count halves its range down to single inputs and merge
// joins the two halves. For i true on the left and j on the right, a clause forces output i + j -
// 1, and a zero drops that side's literal. With two inputs a side and cap 3, the pair (2, 2) gets
// no clause, since (1, 2) already forces the last output.
LitVector merge(IDManager& ids, std::vector<LitVector>& clauses, const LitVector& a,
                const LitVector& b, size_t cap) {
  LitVector out(std::min(a.size() + b.size(), cap));
  for (int64_t& o : out) o = static_cast<int64_t>(ids.new_id());
  for (size_t i = 0; i <= a.size(); ++i) {
    for (size_t j = 0; j <= b.size() && i + j <= out.size(); ++j) {
      if (i + j == 0) continue;
      LitVector c;
      if (i > 0) c.push_back(-a[i - 1]);
      if (j > 0) c.push_back(-b[j - 1]);
      c.push_back(out[i + j - 1]);
      clauses.push_back(std::move(c));
    }
  }
  return out;
}

LitVector count(IDManager& ids, std::vector<LitVector>& clauses, const LitVector& in, size_t from,
                size_t to, size_t cap) {
  // A single input is its own count, so a leaf costs no variable and no clause.
  if (to - from == 1) return {in[from]};
  const size_t middle = from + (to - from) / 2;
  // the right half first: the variables are numbered as they always were
  const LitVector right = count(ids, clauses, in, middle, to, cap);
  const LitVector left = count(ids, clauses, in, from, middle, cap);
  return merge(ids, clauses, left, right, cap);
}

}  // namespace Totalizer
