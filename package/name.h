// Interned package and feature names.
//
// Every distinct name text is stored once in a NameTable; a Name is a handle to
// that stored text and its precomputed hash, so name equality is a pointer
// comparison and name-keyed tables never rehash the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "package/arena.h"

// One byte of string_hash: h = 5h + c, the byte taken as a signed char,
// wrapping mod 2^64.
inline uint64_t string_hash_step(uint64_t h, char c) {
  return 5 * h + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
}
// string_hash_step over the bytes, from 0.
inline uint64_t string_hash(const char* text, size_t length) {
  uint64_t h = 0;
  for (size_t i = 0; i < length; ++i) h = string_hash_step(h, text[i]);
  return h;
}
inline uint64_t string_hash(const std::string& s) { return string_hash(s.data(), s.size()); }

// The first slot of hash h in an open-addressing table of mask + 1 slots.
// The h = 5h + c hash is weak in its low bits for short texts: mix before
// masking.
inline size_t hash_slot(uint64_t h, size_t mask) {
  return static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The record of a name, its text right behind it (with a final NUL), in
// the table's arena.
struct NameData {
  uint64_t hash;
  uint32_t length;
  uint32_t id;  // 1, 2, ... in the order the names were first interned; 0 for the empty name
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
  std::string_view view() const { return {text(), length}; }
};

class Name {
 public:
  Name() : data_(&empty_data()) {}
  explicit Name(const NameData* data) : data_(data) {}
  std::string_view str() const { return data_->view(); }
  operator std::string_view() const { return data_->view(); }
  const char* c_str() const { return data_->text(); }
  uint64_t hash() const { return data_->hash; }
  uint32_t id() const { return data_->id; }
  const NameData* data() const { return data_; }
  bool empty() const { return data_->length == 0; }
  bool operator==(const Name& o) const { return data_ == o.data_; }
  bool operator!=(const Name& o) const { return data_ != o.data_; }

 private:
  static const NameData& empty_data();
  const NameData* data_;
};

inline std::ostream& operator<<(std::ostream& out, const Name& n) { return out << n.str(); }

namespace std {
template <>
struct hash<Name> {
  size_t operator()(const Name& n) const { return static_cast<size_t>(n.hash()); }
};
}  // namespace std

// Open-addressing intern table; names live as long as the table, their
// records and texts in one arena.
class NameTable {
 public:
  NameTable();
  Name intern(const char* text, size_t length) {
    return intern(text, length, string_hash(text, length));
  }
  // With the text's string_hash already computed.
  Name intern(const char* text, size_t length, uint64_t hash);
  // Starts loading the index slot where a text of this hash is looked up.
  void prefetch(uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash_slot(hash, slots_.size() - 1)]);
  }
  Name intern(const std::string& text) { return intern(text.data(), text.size()); }
  // The name with this text, if one was interned.
  bool find(const std::string& text, Name& out) const;
  size_t size() const { return count_; }
  // Frees the lookup index, the largest part of the table once a document
  // is read; the names stay, and the next intern or find builds it again.
  void release_index();

 private:
  // A slot holds 32 bits of the name's hash and where its record lies: the
  // arena block's number plus one above kOffsetBits, the record's offset in
  // the block in 8-byte units below them; 0 is an empty slot. Eight bytes a
  // slot keep the index half the size a hash and a pointer would take;
  // probing compares the hash bits and reads a record only when they match.
  struct Slot {
    uint32_t tag;
    uint32_t ref;
  };
  static constexpr unsigned kOffsetBits = 17;  // Arena::kBlockBytes / 8 offsets
  static constexpr uint32_t kMaxBlocks = (uint32_t(1) << (32 - kOffsetBits)) - 1;
  // The hash bits kept: those hash_slot takes the first slot from, so that
  // growing places every name from its slot alone.
  static uint32_t tag_of(uint64_t h) { return static_cast<uint32_t>(hash_slot(h, 0xFFFFFFFFu)); }
  const NameData* record(uint32_t ref) const {
    return reinterpret_cast<const NameData*>(store_.block((ref >> kOffsetBits) - 1) +
                                             (size_t(ref & ((1u << kOffsetBits) - 1)) << 3));
  }
  // The ref of a record in block b.
  uint32_t ref_of(size_t b, const NameData* data) const;

  // The record of the text; if none, slot is where it goes.
  const NameData* lookup(const char* text, size_t length, uint64_t h, size_t& slot) const;
  // Whether that many names fit that many slots. Up to three quarters full,
  // a probe stays within a cache line or two (the hash bits are in the slots).
  static bool fits(size_t names, size_t slots) { return 4 * names <= 3 * slots; }
  // Builds the index again from the records, in the order they were interned.
  void rebuild_index() const;
  void grow();
  // Puts a name known to be absent into the index.
  void place(uint32_t tag, uint32_t ref) const;

  Arena store_;
  mutable std::vector<Slot> slots_;  // empty once released
  size_t count_ = 0;
};
