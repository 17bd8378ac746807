// Distinct clauses kept flat, in the order they first came: the literals of
// every clause in one array, and an open-addressing table of clause numbers
// by content. For the hard clauses of a whole universe, where a registered
// object per clause (and its hash nodes) costs several times the literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clauses/basic_clause.h"

class ClauseStore {
 public:
  struct Literals {
    const int64_t* first;
    const int64_t* last;
    const int64_t* begin() const { return first; }
    const int64_t* end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
  };

  // Stores the clause of the normalised literals unless it is already
  // there; true when it is new.
  bool insert(const int64_t* literals, size_t count);
  bool insert(const LitVector& literals) { return insert(literals.data(), literals.size()); }

  size_t size() const { return starts.size() - 1; }
  // The i-th distinct clause, in insertion order.
  Literals operator[](size_t i) const {
    return {literals.data() + starts[i], literals.data() + starts[i + 1]};
  }

 private:
  // A slot holds 0 when empty, else the clause's 32-bit hash in its high
  // half and the clause number plus one in its low half; the hash alone
  // places it, so the table grows without reading the clauses again.
  static uint32_t hash(const int64_t* literals, size_t count);
  bool same(size_t clause, const int64_t* literals, size_t count) const;
  void grow();

  std::vector<int64_t> literals;
  std::vector<size_t> starts{0};
  std::vector<uint64_t> slots;
};
