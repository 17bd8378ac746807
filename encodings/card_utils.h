// Small vector helpers of the cardinality encoders.
#pragma once

#include <cstdint>
#include <vector>

#include "clauses/basic_clause.h"

namespace CardUtils {

// The caller must keep start + count within from, and to must be another vector, since assign may
// not read from itself.
inline void mk_ksize_vect(const LitVector& from, LitVector& to, size_t start, size_t count) {
  to.assign(from.begin() + static_cast<std::ptrdiff_t>(start),
            from.begin() + static_cast<std::ptrdiff_t>(start + count));
}

// start is an index, 0 or half the size, not the number of the half.
inline void mk_half_vect(const LitVector& from, LitVector& to, size_t start) {
  mk_ksize_vect(from, to, start, from.size() / 2);
}

// Elements 1, 3, 5, ... (counting from 1).
inline void mk_odd_vect(const LitVector& from, LitVector& to) {
  // Clearing comes first, so from and to must differ.
  to.clear();
  for (size_t i = 0; i < from.size(); i += 2) to.push_back(from[i]);
}

// Elements 2, 4, 6, ...
inline void mk_even_vect(const LitVector& from, LitVector& to) {
  to.clear();
  for (size_t i = 1; i < from.size(); i += 2) to.push_back(from[i]);
}

}  // namespace CardUtils
