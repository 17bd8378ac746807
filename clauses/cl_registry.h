// The process-wide registry: one BasicClause per distinct normalised literal
// vector, with the number of clause sets holding it.
#pragma once

#include <unordered_map>

#include "clauses/basic_clause.h"

// Every literal, sign included, is mixed into all bits of the hash: clauses
// over nearby variables (the pairwise conflicts of a thousand providers) must
// not crowd into a few buckets.
struct LitVectHash {
  static uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  static uint64_t of(const int64_t* literals, size_t count) {
    uint64_t h = count;
    for (size_t i = 0; i < count; ++i)
      h = mix(h + 0x9e3779b97f4a7c15ULL + static_cast<uint64_t>(literals[i]));
    return h;
  }
  size_t operator()(const LitVector* v) const {
    return static_cast<size_t>(of(v->data(), v->size()));
  }
};
struct LitVectEqual {
  bool operator()(const LitVector* a, const LitVector* b) const { return *a == *b; }
};

class ClauseRegistry {
 public:
  static ClauseRegistry* clreg_instance;

  // The registered clause of the literals, created if new; the vector
  // overload normalises the caller's vector in place.
  BasicClause* create_clause(LitVector& literals);
  BasicClause* create_clause(size_t count, const int64_t* literals);
  BasicClause* lookup_vect(const LitVector& normalised) const;
  void register_clause(BasicClause* clause);
  static void remove_duplicates(LitVector& literals);
  void incr_cl_refs(BasicClause* clause) { ++refs[clause]; }
  // Drops one holder; a clause nobody holds any more is deleted.
  void decr_cl_refs(BasicClause* clause);

 private:
  std::unordered_map<const LitVector*, BasicClause*, LitVectHash, LitVectEqual> by_literals;
  std::unordered_map<BasicClause*, int64_t> refs;
};
