// Weights of soft clauses and the costs, bounds and totals made of them.
// One weight fits in 64 bits, but a level's total may not: a size criterion
// whose positive and negative terms each sum within 64 bits spans up to
// 2^64 - 2 between its least and greatest value. Costs are therefore counted
// in 128 bits, which no sum of 64-bit weights over a formula can pass.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

__extension__ typedef __int128 Weight;

constexpr Weight WEIGHT_MAX = std::numeric_limits<Weight>::max();
constexpr Weight WEIGHT_MIN = std::numeric_limits<Weight>::min();

// Whether w is a value of int64_t.
inline bool fits_int64(Weight w) { return w >= INT64_MIN && w <= INT64_MAX; }

// Decimal text of w, "-" first when negative.
inline std::string weight_text(Weight w) {
  if (fits_int64(w)) return std::to_string(static_cast<int64_t>(w));
  const bool negative = w < 0;
  std::string digits;
  do {
    const int d = static_cast<int>(w % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
    w /= 10;
  } while (w != 0);
  return negative ? "-" + digits : digits;
}

// Reads an optional sign and decimal digits from p up to end; false when
// there are no digits or the value passes limit in magnitude. On success
// p is past the digits.
inline bool read_weight(const char*& p, const char* end, Weight& w, Weight limit = WEIGHT_MAX) {
  const char* q = p;
  const bool negative = q != end && *q == '-';
  if (q != end && (*q == '-' || *q == '+')) ++q;
  if (q == end || *q < '0' || *q > '9') return false;
  Weight v = 0;
  for (; q != end && *q >= '0' && *q <= '9'; ++q) {
    const int d = *q - '0';
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  w = negative ? -v : v;
  p = q;
  return true;
}
