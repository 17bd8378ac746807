// Literals and clauses as the engines hold them: literal code 2v for +v and
// 2v + 1 for -v; a clause is a vector of such literals read as a disjunction.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/weight.h"

namespace sat {

struct Lit {
  uint64_t x;
  bool operator==(Lit o) const { return x == o.x; }
  bool operator!=(Lit o) const { return x != o.x; }
};

inline Lit mkLit(uint64_t var, bool negative = false) { return Lit{2 * var + (negative ? 1 : 0)}; }
inline uint64_t var(Lit l) { return l.x >> 1; }
inline bool sign(Lit l) { return (l.x & 1) != 0; }  // true for a negative literal
inline Lit operator~(Lit l) { return Lit{l.x ^ 1}; }

// From and to the signed form of the clause store: +v / -v.
inline Lit from_signed(int64_t c) {
  return c < 0 ? mkLit(static_cast<uint64_t>(-c), true) : mkLit(static_cast<uint64_t>(c));
}
inline int64_t to_signed(Lit l) {
  return sign(l) ? -static_cast<int64_t>(var(l)) : static_cast<int64_t>(var(l));
}

using Clause = std::vector<Lit>;
using ClauseList = std::vector<Clause*>;

// A clause of signed literals (+v / -v) in this form.
inline Clause clause_from_signed(const std::vector<int64_t>& literals) {
  Clause c;
  c.reserve(literals.size());
  for (int64_t l : literals) c.push_back(from_signed(l));
  return c;
}

// The clause without its literals on variable v: a soft clause without its
// blocking literal.
inline Clause without_var(const Clause& clause, uint64_t v) {
  Clause kept;
  kept.reserve(clause.size());
  for (Lit l : clause)
    if (var(l) != v) kept.push_back(l);
  return kept;
}

// The clause without its literals on variables above top: the problem's own
// literals of a clause an engine has given blocking or relaxation literals.
inline Clause up_to_var(const Clause& clause, uint64_t top) {
  Clause kept;
  kept.reserve(clause.size());
  for (Lit l : clause)
    if (var(l) <= top) kept.push_back(l);
  return kept;
}

// Truth values in one byte: 0 true, 1 false, 2 undefined.
using lbool = uint8_t;
constexpr lbool l_True = 0;
constexpr lbool l_False = 1;
constexpr lbool l_Undef = 2;

// The assignment of variables 1..top as bits by variable id (bit 0 unused):
// set for the variables that are true in values.
inline std::vector<bool> true_bits(const std::vector<lbool>& values, size_t top) {
  std::vector<bool> bits(top + 1, false);
  for (size_t v = 1; v <= top && v < values.size(); ++v) bits[v] = values[v] == l_True;
  return bits;
}

// The total weight of the first count clauses (all of them by default)
// that no literal of makes true under bits (literals over variables outside
// bits count as false).
inline Weight falsified_weight(const ClauseList& clauses, const std::vector<Weight>& weights,
                               const std::vector<bool>& bits, size_t count = SIZE_MAX) {
  Weight cost = 0;
  for (size_t i = 0; i < clauses.size() && i < count; ++i) {
    bool satisfied = false;
    for (Lit l : *clauses[i]) {
      const uint64_t v = var(l);
      if ((v < bits.size() && bits[v]) != sign(l)) {
        satisfied = true;
        break;
      }
    }
    if (!satisfied) cost += weights[i];
  }
  return cost;
}

}  // namespace sat
