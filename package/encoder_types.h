// The record of one package stanza and the registries that index units and
// versions by name or by package version.
#pragma once

#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "package/name_map.h"
#include "package/pack_ver.h"

// Units of a document live in the universe's arena, as their lists do.
struct InstallableUnit {
  explicit InstallableUnit(Name name) : name(name) {}

  Name name;
  unsigned version = 0;
  unsigned variable = 0;  // the unit's propositional variable, once admitted
  bool installed = false;
  bool in_slice = false;  // admitted to the encoded slice of the universe
  KeepValue keep = KEEP_NONE;
  // Nonzero while the reader has left the unit's depends, conflicts and
  // recommends unread (its own handle for them): they are read when the
  // encoder admits the unit (UnitCompleter). Provides are always read.
  uint32_t deferred = 0;
  ArenaList<PackageVersion> provides;  // in input order; version 0 = unversioned
  ArenaList<PackageVersions> conflicts;
  UnitConjunction depends;
  UnitConjunction recommends;
  // Where a package manager prefers some alternatives of a relation to others
  // (apt: the first that the universe has, and a package before what
  // provides it): for each disjunction of depends, then of recommends, the
  // number k of its alternatives, then where the second to the k-th begin
  // in it. Empty when the document has no such preference.
  ArenaList<uint16_t> alternative_starts;
  // One entry per numeric criteria property; empty until the stanza's first one.
  ArenaList<int64_t> sizes;
  // One entry per string criteria property, texts in the arena; empty until
  // the stanza's first one, then a null entry means the stanza does not
  // carry that property.
  ArenaList<const char*> attributes;

  int64_t size(size_t index) const { return index < sizes.size() ? sizes[index] : 0; }
  const char* attribute(size_t index) const {
    return index < attributes.size() ? attributes[index] : nullptr;
  }
};
static_assert(std::is_trivially_destructible<InstallableUnit>::value,
              "the arena runs no destructors");

using UnitList = std::vector<InstallableUnit*>;
using NameToVersions = std::unordered_map<Name, std::vector<unsigned>>;
// The units of a package version (or providing a feature version): most
// have one, kept in the universe's arena.
using VersionUnits = ArenaList<InstallableUnit*>;
using VersionToUnits = VersionMap<VersionUnits>;
using NameToUnits = NameMap<VersionUnits>;

// The highest (or lowest) version among the installed units; false when none is installed.
bool installed_version_bound(const VersionUnits& units, bool highest, unsigned& out);

// Append the version to the name's list (duplicates kept, input order kept).
void record_version(NameToVersions& map, Name name, unsigned version);
// Append the unit to the list of the package version.
void record_unit(VersionToUnits& map, const PackageVersion& key, InstallableUnit* unit);
// Append the unit to the list of its own name (a list in arena).
void record_unit(Arena& arena, NameToUnits& map, InstallableUnit* unit);
// Registers each unit, in the order given, under its own name and under
// each package version it provides: the same lists as record_unit for each
// unit and provide in turn. The lists of names new to a table are runs of
// one array in by_version's arena, filled in a few passes over small
// tables indexed by name id instead of one scattered lookup per entry.
void record_units(const UnitList& units, NameToUnits& by_name, VersionToUnits& by_version);
