/*
 * Ties each literal to its position in binary over fresh bit variables, which initialize must make
 * before encode uses them.
 */
#include "encodings/bitwise.h"

#include <cstdint>

void BitWise::initialize() {
  bits.clear();
  // Four literals give n = 4, 2, 1 and so three bits.
  for (size_t n = lits.size(); n > 0; n /= 2)
    bits.push_back(sat::mkLit(static_cast<uint64_t>(++counter)));
}

void BitWise::encode() {
  if (lits.empty()) return;
  const size_t m = bits.size();
  for (size_t i = 0; i < lits.size(); ++i)
    for (size_t j = 0; j < m; ++j)
      clauses.push_back({~lits[i], ((i >> j) & 1) != 0 ? bits[j] : ~bits[j]});
  const uint64_t codes = uint64_t{1} << m;
  // With four literals, this rules out codes 4 to 7.
  for (uint64_t c = lits.size(); c < codes; ++c) {
    sat::Clause excluded;
    excluded.reserve(m);
    for (size_t j = 0; j < m; ++j) excluded.push_back(((c >> j) & 1) != 0 ? ~bits[j] : bits[j]);
    clauses.push_back(std::move(excluded));
  }
}
