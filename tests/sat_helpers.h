// Engine clauses written as signed literals, for tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "clauses/sat_types.h"

inline sat::Clause plain(const std::vector<int64_t>& lits) {
  sat::Clause c;
  for (int64_t l : lits) c.push_back(sat::from_signed(l));
  return c;
}

// A new clause object, as the clause lists hold them.
inline sat::Clause* clause(std::initializer_list<int64_t> lits) {
  return new sat::Clause(plain(lits));
}
