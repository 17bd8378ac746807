// Registries of units and versions.
#include "package/encoder_types.h"

#include <algorithm>

void record_version(NameToVersions& map, Name name, unsigned version) {
  map[name].push_back(version);
}

void record_unit(VersionToUnits& map, const PackageVersion& key, InstallableUnit* unit) {
  map[key].push_back(map.arena(), unit);
}

void record_unit(Arena& arena, NameToUnits& map, InstallableUnit* unit) {
  map[unit->name].push_back(arena, unit);
}

namespace {

// Items grouped by name: each key name gets a run of the array, the runs in
// the order of the names' first items, the items of a run in the order they
// came. Keys go in through count, then place gives each item its slot. The
// name ids are read once (each one a name record, most of them not in the
// cache) and kept in item order.
class NameRuns {
 public:
  void count(Name n) {
    const uint32_t id = n.id();
    ids_.push_back(id);
    if (id >= at_.size()) at_.resize(std::max<size_t>(id + 1, 2 * at_.size()), 0);
    if (at_[id]++ == 0) names_.push_back({n, id});
  }
  // Turns the counts into the runs' starts; returns the number of items.
  size_t lay_out() {
    uint32_t next = 0;
    for (const Key& key : names_) {
      uint32_t& at = at_[key.id];
      const uint32_t items = at;
      at = next;
      next += items;
    }
    return ids_.size();
  }
  // The slot of the item counted k-th.
  uint32_t place(size_t k) { return at_[ids_[k]]++; }
  // f(name, first, end) for each run, in order (after every place).
  template <class F>
  void for_each_run(F f) const {
    uint32_t first = 0;
    for (const Key& key : names_) {
      const uint32_t end = at_[key.id];
      f(key.name, first, end);
      first = end;
    }
  }

 private:
  struct Key {
    Name name;
    uint32_t id;
  };
  std::vector<uint32_t> ids_;  // the items' name ids, in the order counted
  std::vector<uint32_t> at_;   // by name id: a count, then the next free slot
  std::vector<Key> names_;     // in the order of their first items
};

// Appends slots[first, end) to list; an empty list becomes that run itself.
void append_run(Arena& arena, VersionUnits& list, InstallableUnit** slots, uint32_t first,
                uint32_t end) {
  if (list.empty()) {
    list = VersionUnits::over(slots + first, end - first);
    return;
  }
  for (uint32_t i = first; i < end; ++i) list.push_back(arena, slots[i]);
}

}  // namespace

void record_units(const UnitList& units, NameToUnits& by_name, VersionToUnits& by_version) {
  Arena& arena = by_version.arena();
  {
    NameRuns runs;
    for (const InstallableUnit* u : units) runs.count(u->name);
    auto* slots = arena.allocate_array<InstallableUnit*>(runs.lay_out());
    for (size_t k = 0; k < units.size(); ++k) slots[runs.place(k)] = units[k];
    runs.for_each_run([&](Name n, uint32_t first, uint32_t end) {
      append_run(arena, by_name[n], slots, first, end);
    });
  }

  NameRuns runs;
  for (const InstallableUnit* u : units)
    for (const PackageVersion& p : u->provides) runs.count(p.name);
  const size_t total = runs.lay_out();
  auto* slots = arena.allocate_array<InstallableUnit*>(total);
  std::vector<unsigned> versions(total);
  size_t k = 0;
  for (InstallableUnit* u : units)
    for (const PackageVersion& p : u->provides) {
      const uint32_t at = runs.place(k++);
      slots[at] = u;
      versions[at] = p.version;
    }
  // A run holds a feature's providers at every version: reorder it by
  // version, the versions in the order they came, so that each version's
  // units are a run of their own.
  std::vector<unsigned> order;
  std::vector<std::pair<unsigned, InstallableUnit*>> spare;
  runs.for_each_run([&](Name n, uint32_t first, uint32_t end) {
    order.clear();
    for (uint32_t i = first; i < end; ++i)
      if (std::find(order.begin(), order.end(), versions[i]) == order.end())
        order.push_back(versions[i]);
    if (order.size() > 1) {
      spare.clear();
      for (uint32_t i = first; i < end; ++i) spare.emplace_back(versions[i], slots[i]);
      uint32_t out = first;
      for (unsigned v : order)
        for (const auto& [version, unit] : spare)
          if (version == v) {
            versions[out] = v;
            slots[out++] = unit;
          }
    }
    ArenaList<VersionToUnits::value_type>& entries = by_version.versions_for(n);
    uint32_t from = first;
    for (unsigned v : order) {
      uint32_t to = from;
      while (to < end && versions[to] == v) ++to;
      VersionToUnits::value_type* entry = nullptr;
      for (auto& e : entries)
        if (e.first.version == v) {
          entry = &e;
          break;
        }
      if (entry == nullptr) {
        entries.push_back(arena, {PackageVersion(n, v), VersionUnits()});
        entry = &entries.back();
      }
      append_run(arena, entry->second, slots, from, to);
      from = to;
    }
  });
}

bool installed_version_bound(const VersionUnits& units, bool highest, unsigned& out) {
  bool found = false;
  for (const InstallableUnit* u : units) {
    if (!u->installed) continue;
    if (!found || (highest ? u->version > out : u->version < out)) out = u->version;
    found = true;
  }
  return found;
}
