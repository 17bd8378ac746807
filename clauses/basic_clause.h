// Clauses as literal vectors: +v is variable v, -v its negation.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

using LitVector = std::vector<int64_t>;

// Orders literals by variable; a literal and its negation compare equal.
struct AbsLitLess {
  bool operator()(int64_t a, int64_t b) const {
    return std::fabs(static_cast<double>(a)) < std::fabs(static_cast<double>(b));
  }
};

// Sorts by variable and drops repeated literals; v and -v both stay.
void normalise_literals(LitVector& literals);

// Hands out clause ids 1, 2, 3, ... in creation order over the whole run.
class ClauseIdManager {
 public:
  static ClauseIdManager* instance;
  uint64_t next() { return value++; }

 private:
  uint64_t value = 1;
};

// One distinct clause, owned by the registry.
class BasicClause {
 public:
  explicit BasicClause(LitVector normalised);
  virtual ~BasicClause() = default;

  LitVector literals;  // normalised
  int64_t weight = 0;  // set when the clause enters a clause set
  uint64_t id;
};

struct ClIDLess {
  bool operator()(const BasicClause* a, const BasicClause* b) const { return a->id < b->id; }
};
