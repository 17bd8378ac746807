// At most one of n literals true, with about log2(n) bit variables: each
// literal that is true forces the bits to spell its position, so two true
// literals would need two different codes at once. The bitwise (binary)
// encoding of Frisch and Peugniez, "Solving non-Boolean satisfiability
// problems with stochastic local search" (IJCAI 2001); Prestwich's
// "Variable dependency in local search: prevention is better than cure"
// (SAT 2007) names it so.
#pragma once

#include <vector>

#include "clauses/sat_types.h"

class BitWise {
 public:
  // New variables are numbered from counter + 1; counter follows them.
  BitWise(std::vector<sat::Clause>& clauses, const std::vector<sat::Lit>& lits, int& counter)
      : clauses(clauses), lits(lits), counter(counter) {}

  // Allocates the bit variables: floor(log2 n) + 1 of them for n literals.
  void initialize();
  // Adds the clauses: for literal i and bit j, (not x_i or b_j) when bit j of
  // i is 1, (not x_i or not b_j) when it is 0; and one clause that excludes
  // each code from n up to 2^bits, which no literal has.
  void encode();

  // Both steps.
  static void encode_atmost1(std::vector<sat::Clause>& clauses, const std::vector<sat::Lit>& lits,
                             int& counter) {
    BitWise b(clauses, lits, counter);
    b.initialize();
    b.encode();
  }

 private:
  std::vector<sat::Clause>& clauses;
  const std::vector<sat::Lit>& lits;
  int& counter;
  std::vector<sat::Lit> bits;
};
