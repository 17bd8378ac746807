// Tables keyed by interned names: a name's id picks its entry out of a flat
// index, so a lookup reads one small array slot and the entry itself, and an
// insertion allocates nothing of its own. Entries are kept in insertion
// order, which is also the order of iteration. References to entries stay
// valid when others are added (iterators do not).
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "package/arena.h"
#include "package/name.h"
#include "package/pack_ver.h"

template <class V>
class NameMap {
 public:
  using value_type = std::pair<const Name, V>;
  using iterator = typename std::deque<value_type>::iterator;
  using const_iterator = typename std::deque<value_type>::const_iterator;

  iterator find(Name n) {
    const uint32_t i = position(n);
    return i == 0 ? entries_.end() : entries_.begin() + (i - 1);
  }
  const_iterator find(Name n) const {
    const uint32_t i = position(n);
    return i == 0 ? entries_.end() : entries_.begin() + (i - 1);
  }
  size_t count(Name n) const { return position(n) == 0 ? 0 : 1; }
  V& operator[](Name n) {
    if (n.id() >= index_.size()) index_.resize(std::max<size_t>(n.id() + 1, 2 * index_.size()), 0);
    uint32_t& i = index_[n.id()];
    if (i == 0) {
      entries_.emplace_back(n, V());
      i = static_cast<uint32_t>(entries_.size());
    }
    return entries_[i - 1].second;
  }
  // Room in the index for names up to that many ids.
  void reserve(size_t names) {
    if (names > index_.size()) index_.resize(names, 0);
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  uint32_t position(Name n) const { return n.id() < index_.size() ? index_[n.id()] : 0; }

  std::vector<uint32_t> index_;  // by name id: 1 + the entry's position, 0 for none
  std::deque<value_type> entries_;
};

// A table keyed by name and version: the versions of a name sit together
// in the name's entry, a list in the table's arena, and are scanned (a
// name has a few). The values must need no destructor. A pointer that
// find returns is valid until the next insertion.
template <class V>
class VersionMap {
 public:
  using value_type = std::pair<PackageVersion, V>;
  // The lists of the entries go in arena.
  explicit VersionMap(Arena& arena) : arena_(&arena) {}
  using iterator = value_type*;
  using const_iterator = const value_type*;

  iterator find(const PackageVersion& p) {
    auto entry = by_name_.find(p.name);
    if (entry == by_name_.end()) return nullptr;
    for (value_type& v : entry->second)
      if (v.first.version == p.version) return &v;
    return nullptr;
  }
  const_iterator find(const PackageVersion& p) const {
    return const_cast<VersionMap*>(this)->find(p);
  }
  iterator end() { return nullptr; }
  const_iterator end() const { return nullptr; }
  V& operator[](const PackageVersion& p) {
    if (iterator found = find(p)) return found->second;
    ArenaList<value_type>& versions = by_name_[p.name];
    versions.push_back(*arena_, value_type(p, V()));
    return versions.back().second;
  }
  void reserve(size_t names) { by_name_.reserve(names); }
  Arena& arena() const { return *arena_; }
  // The entries of a name, for filling at once; empty for a name not yet in.
  ArenaList<value_type>& versions_for(Name n) { return by_name_[n]; }
  // The entries of a name, its versions in the order they came; null when
  // it has none. Valid until the next insertion.
  const ArenaList<value_type>* versions_of(Name n) const {
    auto entry = by_name_.find(n);
    return entry == by_name_.end() ? nullptr : &entry->second;
  }

 private:
  Arena* arena_;
  NameMap<ArenaList<value_type>> by_name_;
};
