// At-most-k constraints over literals as clauses: the common small forms, the
// half sorters and mergers, and the cardinality network the engines use:
// "Cardinality networks and their applications" (SAT 2009) and
// "Cardinality networks: a theoretical and empirical study" (Constraints,
// 2011), by Asín, Nieuwenhuis, Oliveras and Rodríguez-Carbonell.
#pragma once

#include <cstdint>

#include "clauses/basic_clause.h"
#include "clauses/clause_set.h"
#include "clauses/id_manager.h"

namespace CommonCard {
// No literal true: one unit clause per literal.
void encode_atmost0(IDManager& ids, BasicClauseSet& set, const LitVector& lits);
// Not all literals true: one clause of all negations.
void encode_atmostNm1(IDManager& ids, BasicClauseSet& set, const LitVector& lits);
}  // namespace CommonCard

class SortingNetworks {
 public:
  SortingNetworks(IDManager& ids, BasicClauseSet& set) : ids(ids), set(set) {}
  // Outputs sorted downwards: output i is forced true when more than i
  // inputs are true. Inputs: a power of two, at least 2.
  void half_sorter_recur(const LitVector& inputs, LitVector& outputs);
  // Merges two sorted lists of equal length m into 2m outputs.
  void half_merge_recur(const LitVector& a, const LitVector& b, LitVector& outputs);
  // c1 = x or y, c2 = x and y, upward clauses only.
  void comparator(int64_t x, int64_t y, int64_t& c1, int64_t& c2);

 protected:
  using Merge = void (SortingNetworks::*)(const LitVector&, const LitVector&, LitVector&);
  // d merges the odd-numbered elements of a and b (1st, 3rd, ...), e the even ones.
  void merge_halves(const LitVector& a, const LitVector& b, LitVector& d, LitVector& e,
                    Merge merge);

  IDManager& ids;
  BasicClauseSet& set;
};

class CardinalityNetworks : public SortingNetworks {
 public:
  CardinalityNetworks(IDManager& ids, BasicClauseSet& set) : SortingNetworks(ids, set) {}
  void encode_atmostN(const LitVector& lits, uint64_t k);
  // The first p of the sorted outputs of inputs (a multiple of p, a power of
  // two); the padding literal z is already in inputs.
  void card_netwrk_recur(const LitVector& inputs, LitVector& outputs, int64_t z, uint64_t p);
  // Merges two sorted lists of equal length m (a power of two) into m + 1.
  void simple_merge_recur(const LitVector& a, const LitVector& b, LitVector& outputs);

  static void encode_atmostN(IDManager& ids, BasicClauseSet& set, const LitVector& lits,
                             uint64_t k) {
    CardinalityNetworks(ids, set).encode_atmostN(lits, k);
  }
};
