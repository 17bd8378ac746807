// Package, interval and protection variables.
#include "package/pack_ver_vars.h"

// Gives out variable numbers for (name, version) pairs and works out which names must stay
// installed. Both variable classes take fresh numbers from the id manager they were built with;
// the add methods take a new one on every call, while the interval getter reuses what its map
// holds. NotRemoved uses no variables: from each added name it follows the units'
// single-alternative dependencies.
unsigned PackageVersionVariables::add_variable(const PackageVersion& pv) {
  const unsigned v = static_cast<unsigned>(id_manager.new_id());
  pv_variables[pv] = v;
  return v;
}

unsigned PackageVersionVariables::add_variable_feature(const PackageVersion& pv) {
  const unsigned v = static_cast<unsigned>(id_manager.new_id());
  feature_variables[pv] = v;
  return v;
}

bool PackageVersionVariables::find_feature_variable(const PackageVersion& pv, unsigned& out) const {
  auto it = feature_variables.find(pv);
  if (it == feature_variables.end()) return false;
  out = it->second;
  return true;
}

bool PackageVersionVariables::find_variable(const PackageVersion& pv, unsigned& out) const {
  // The feature map goes first, which decides whose variable a shared pair gives; out stays
  // untouched when both maps miss.
  if (find_feature_variable(pv, out)) return true;
  auto it = pv_variables.find(pv);
  if (it == pv_variables.end()) return false;
  out = it->second;
  return true;
}

unsigned IntervalVariables::get_variable(const PackageVersion& pv, VariableMap& variables,
                                         NameToVersions& versions) {
  auto it = variables.find(pv);
  if (it != variables.end()) return it->second;
  const unsigned v = static_cast<unsigned>(id_manager.new_id());
  variables.emplace(pv, v);
  record_version(versions, pv.name, pv.version);
  return v;
}

bool NotRemoved::provided_by_others(Name name) const {
  if (providers == nullptr) return false;
  const auto* versions = providers->versions_of(name);
  if (versions == nullptr) return false;
  for (const auto& entry : *versions)
    for (const InstallableUnit* u : entry.second)
      if (u->name != name) return true;
  return false;
}

void NotRemoved::add(Name name) {
  // Inserting before following dependencies ends cycles: with a needing b and b needing a, the
  // second visit to a returns here.
  if (!names.insert(name).second) return;
  if (provided_by_others(name)) return;
  auto it = units.find(name);
  if (it == units.end()) return;
  // Names with a single-alternative dependency in every admitted unit.
  std::unordered_set<Name> common;
  bool first = true;
  for (const InstallableUnit* u : it->second) {
    std::unordered_set<Name> own;
    // Real alternatives do not count: units needing {a, b|c} and {a, b} leave only a in common.
    for (const UnitDisjunction& d : u->depends)
      if (d.size() == 1) own.insert(d[0].name);
    if (first) {
      common = std::move(own);
      first = false;
    } else {
      for (auto c = common.begin(); c != common.end();)
        c = own.count(*c) != 0 ? std::next(c) : common.erase(c);
    }
    if (common.empty()) return;
  }
  for (Name n : common) add(n);
}
