// Variables of package versions and features, of version-range boundaries,
// and the set of names that must stay installed.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "clauses/id_manager.h"
#include "package/encoder_types.h"

// One variable per admitted (name, version): a unit or a provided feature.
// A feature version and a unit may share a (name, version) pair; each keeps
// its own variable, and lookups of the pair give the feature's.
class PackageVersionVariables {
 public:
  explicit PackageVersionVariables(IDManager& ids) : id_manager(ids) {}
  virtual ~PackageVersionVariables() = default;

  // A fresh variable for the unit pair, replacing any earlier one.
  unsigned add_variable(const PackageVersion& pv);
  // A fresh variable for the feature pair, replacing any earlier one.
  unsigned add_variable_feature(const PackageVersion& pv);
  bool find_variable(const PackageVersion& pv, unsigned& out) const;
  bool find_feature_variable(const PackageVersion& pv, unsigned& out) const;

 private:
  IDManager& id_manager;
  std::unordered_map<PackageVersion, unsigned> pv_variables;
  std::unordered_map<PackageVersion, unsigned> feature_variables;
};

// Boundary variables of version ranges, in four kinds; true means:
//   require-up (N, v):   some candidate of N at version >= v is installed
//   require-down (N, v): some candidate at version <= v is installed
//   disable-up (N, v):   no candidate at version >= v is installed
//   disable-down (N, v): no candidate at version <= v is installed
// (each only in that direction; the encoder writes the defining clauses).
class IntervalVariables {
 public:
  using VariableMap = std::unordered_map<PackageVersion, unsigned>;

  explicit IntervalVariables(IDManager& ids) : id_manager(ids) {}

  unsigned get_require_up(const PackageVersion& pv) {
    return get_variable(pv, require_up_vars, require_up_versions);
  }
  unsigned get_require_down(const PackageVersion& pv) {
    return get_variable(pv, require_down_vars, require_down_versions);
  }
  unsigned get_disable_up(const PackageVersion& pv) {
    return get_variable(pv, disable_up_vars, disable_up_versions);
  }
  unsigned get_disable_down(const PackageVersion& pv) {
    return get_variable(pv, disable_down_vars, disable_down_versions);
  }
  // The kind's variable of the pair, created (and its version recorded) on first use.
  unsigned get_variable(const PackageVersion& pv, VariableMap& variables, NameToVersions& versions);

  const NameToVersions& get_require_up_versions() const { return require_up_versions; }
  const NameToVersions& get_require_down_versions() const { return require_down_versions; }
  const NameToVersions& get_disable_up_versions() const { return disable_up_versions; }
  const NameToVersions& get_disable_down_versions() const { return disable_down_versions; }

 private:
  IDManager& id_manager;
  VariableMap require_up_vars, require_down_vars, disable_up_vars, disable_down_vars;
  NameToVersions require_up_versions, require_down_versions, disable_up_versions,
      disable_down_versions;
};

// The protected names: requested names and, transitively, the names that
// every admitted version of a protected name depends on without alternative.
// The closure does not go on through a name that units of other names
// provide: such a name may stay satisfied with none of its own units.
class NotRemoved {
 public:
  explicit NotRemoved(const NameToUnits& units) : units(units) { names.reserve(100); }
  virtual ~NotRemoved() = default;

  void set_providers(const VersionToUnits& by_version) { providers = &by_version; }
  void add(Name name);
  // The name without the names its dependencies bring along.
  void add_alone(Name name) { names.insert(name); }
  const std::unordered_set<Name>& get_names() const { return names; }

 private:
  bool provided_by_others(Name name) const;

  const NameToUnits& units;
  const VersionToUnits* providers = nullptr;
  std::unordered_set<Name> names;
};
