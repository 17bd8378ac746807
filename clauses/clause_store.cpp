/*
 * Adds clauses to the flat arrays and recognises repeats through a linearly probed table of slots.
 * An insertion first makes sure there is room, then walks from the hash's home slot to an equal
 * clause or to the first empty slot. Growing places the old slots again from the hashes they
 * carry. Both walks mask the hash, so the slot count must stay a power of two.
 */
#include "clauses/clause_store.h"

#include <algorithm>
#include <cstring>

#include "clauses/cl_registry.h"

uint32_t ClauseStore::hash(const int64_t* literals, size_t count) {
  return static_cast<uint32_t>(LitVectHash::of(literals, count) >> 32);
}

bool ClauseStore::same(size_t clause, const int64_t* l, size_t count) const {
  // no memcmp of nothing: an empty clause's pointers may be null
  return starts[clause + 1] - starts[clause] == count &&
         (count == 0 ||
          std::memcmp(literals.data() + starts[clause], l, count * sizeof(int64_t)) == 0);
}

bool ClauseStore::insert(const int64_t* l, size_t count) {
  // Keeps the table at most half full, so a probe meets an empty slot and ends. With 1024 slots
  // the 513th clause triggers the growth, as 2 * 513 passes 1024.
  if (2 * (size() + 1) > slots.size()) grow();
  const uint32_t h = hash(l, count);
  const size_t mask = slots.size() - 1;
  size_t at = h & mask;
  for (; slots[at] != 0; at = (at + 1) & mask)
    if (static_cast<uint32_t>(slots[at] >> 32) == h &&
        same(static_cast<uint32_t>(slots[at]) - 1, l, count))
      return false;
  // Clause numbers stay below 2^32 - 1: four billion clauses would not fit
  // in memory anyway.
  slots[at] = (uint64_t(h) << 32) | (size() + 1);
  literals.insert(literals.end(), l, l + count);
  starts.push_back(literals.size());
  return true;
}

void ClauseStore::grow() {
  // Starting at 1024 and doubling keeps the size a power of two.
  std::vector<uint64_t> old(std::max<size_t>(1024, 2 * slots.size()), 0);
  old.swap(slots);
  const size_t mask = slots.size() - 1;
  for (uint64_t s : old) {
    if (s == 0) continue;
    size_t at = (s >> 32) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = s;
  }
}
