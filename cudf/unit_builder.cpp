// Filling units from the parsed stanza.
#include "cudf/unit_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/fatal_error.h"

void UnitBuilder::start_package() {
  void* room = arena.allocate_array<InstallableUnit>(1);
  current_unit = new (room) InstallableUnit(current_name);
}

size_t UnitBuilder::seen_slot(uint64_t key) const {
  const size_t mask = seen.size() - 1;
  size_t i = hash_slot(key, mask);
  while (seen[i] != 0 && seen[i] != key) i = (i + 1) & mask;
  return i;
}

bool UnitBuilder::first_stanza(const PackageVersion& p) {
  const uint64_t key = seen_key(p);
  size_t i = seen_slot(key);
  if (seen[i] != 0) return false;
  if (4 * (seen_count + 1) > 3 * seen.size()) {
    std::vector<uint64_t> old(2 * seen.size(), 0);
    old.swap(seen);
    for (uint64_t k : old)
      if (k != 0) seen[seen_slot(k)] = k;
    i = seen_slot(key);
  }
  seen[i] = key;
  ++seen_count;
  return true;
}

void UnitBuilder::close_package() {
  if (!first_stanza(PackageVersion(current_unit->name, current_unit->version))) {
    // Two stanzas for one package version: which one holds is anybody's guess.
    const std::string text = "Duplicate package stanza: package " +
                             std::string(current_unit->name.str()) + ", version " +
                             std::to_string(current_unit->version);
    throw input_error(text);
  }
  sink.add_unit(current_unit);
}

void UnitBuilder::close_input() {
  std::vector<uint64_t>().swap(seen);
  names.release_index();
}

void UnitBuilder::end_processed_package_version() { current_unit->version = version_value; }

namespace {

// A stanza may repeat a property: its lists add up.
template <class T, class List>
void append(Arena& arena, ArenaList<T>& to, const List& items) {
  if (to.empty()) {
    to.assign(arena, items.begin(), items.end());
  } else {
    for (const auto& item : items) to.push_back(arena, T(item));
  }
}

// lists: room for the stanza's disjunctions, kept from one stanza to the next.
void append_cnf(Arena& arena, UnitConjunction& to, const Conjunction& cnf,
                std::vector<UnitDisjunction>& lists) {
  lists.clear();
  for (const Disjunction& d : cnf) lists.emplace_back(arena, d.begin(), d.end());
  append(arena, to, lists);
}

}  // namespace

void UnitBuilder::package_provides() { append(arena, current_unit->provides, feature_list); }

void UnitBuilder::package_conflicts() { append(arena, current_unit->conflicts, versions_list); }

void UnitBuilder::package_depends() {
  append_cnf(arena, current_unit->depends, cnf, disjunctions);
  recycle_cnf();
}

void UnitBuilder::package_recommends() {
  append_cnf(arena, current_unit->recommends, cnf, disjunctions);
  recycle_cnf();
}

void UnitBuilder::package_keep() { current_unit->keep = keep_value; }

void UnitBuilder::package_installed(bool value) { current_unit->installed = value; }

void UnitBuilder::package_size(unsigned long index, long long value) {
  ArenaList<int64_t>& sizes = current_unit->sizes;
  sizes.grow_to(arena, std::max<size_t>(index + 1, sizes.empty() ? properties.sizes.size() : 0), 0);
  sizes[index] = value;
}

void UnitBuilder::package_attr(unsigned long index, char* text) {
  std::unique_ptr<char[]> owned(text);
  ArenaList<const char*>& attributes = current_unit->attributes;
  attributes.grow_to(
      arena, std::max<size_t>(index + 1, attributes.empty() ? properties.strings.size() : 0),
      nullptr);
  const size_t length = std::strlen(text);
  char* copy = arena.allocate_array<char>(length + 1);
  std::memcpy(copy, text, length + 1);
  attributes[index] = copy;
}
