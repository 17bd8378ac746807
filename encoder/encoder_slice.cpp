// Slicing: admitting the units and feature versions the request and criteria reach.
#include <algorithm>

#include "encoder/encoder.h"

using namespace version_operators;

// Admission marks the unit at once, so cycles end; what the unit reaches is
// admitted from a work list rather than by recursion, as dependency chains
// in real universes run thousands deep.
void Encoder::need(InstallableUnit* u) {
  if (u->in_slice) return;
  u->in_slice = true;
  if (u->deferred != 0) completer->complete(u);  // the reader gave its completer first
  u->variable = variables.add_variable(PackageVersion(u->name, u->version));
  slice_units[u->name].push_back(arena_, u);
  pending_units.push_back(u);
  if (draining) return;
  draining = true;
  while (!pending_units.empty()) {
    InstallableUnit* next = pending_units.back();
    pending_units.pop_back();
    need(next->depends);
    if (recommends_needed) need(next->recommends);
    if (latest_needed) need_latest(next->name);
  }
  draining = false;
}

void Encoder::need(const UnitConjunction& cnf) {
  for (const UnitDisjunction& d : cnf)
    for (const PackageVersions& r : d) need(r);
}

void Encoder::need(const PackageVersions& r) {
  if (is_feature(r.name))
    need_features(r.name, r.op, r.version);
  else
    need_packages(r.name, r.op, r.version);
}

void Encoder::need_packages(Name name, Operator op, unsigned v) {
  auto units = all_units.find(name);
  if (units == all_units.end()) return;
  for (InstallableUnit* u : units->second)
    if (evaluate(u->version, op, v)) need(u);
}

void Encoder::need_features(Name name, Operator op, unsigned v) {
  need_feature(PackageVersion(name, 0));
  const auto* versions = providers.versions_of(name);
  if (versions == nullptr) return;
  // Copy: admitting providers never adds versions, but keep the walk independent.
  std::vector<unsigned> list;
  for (const auto& entry : *versions) list.push_back(entry.first.version);
  for (unsigned e : list)
    if (evaluate(e, op, v)) need_feature(PackageVersion(name, e));
}

void Encoder::need_feature(const PackageVersion& p) {
  if (needed_features.count(p) != 0) return;
  auto found = providers.find(p);
  if (found == providers.end()) return;
  needed_features.insert(p);
  variables.add_variable_feature(p);
  slice_feature_versions[p.name].push_back(p.version);
  const UnitList list(found->second.begin(), found->second.end());
  for (InstallableUnit* u : list) need(u);
}

void Encoder::need_latest(Name name) {
  auto units = all_units.find(name);
  if (units == all_units.end() || units->second.empty()) return;
  InstallableUnit* latest = units->second.front();
  for (InstallableUnit* u : units->second)
    if (u->version > latest->version) latest = u;
  need(latest);
}

namespace {

const Objective* first_on(const std::vector<Objective>& criteria, PACKAGE_SET set) {
  for (const Objective& o : criteria)
    if (o.set == set) return &o;
  return nullptr;
}

bool has_installed(const VersionUnits& units) {
  for (const InstallableUnit* u : units)
    if (u->installed) return true;
  return false;
}

}  // namespace

void Encoder::slice_changed() {
  const Objective* o = first_on(criteria_, CHANGED);
  if (o == nullptr) return;
  for (auto& entry : all_units)
    for (InstallableUnit* u : entry.second)
      if (u->installed != o->maximize) need(u);
}

// The reference version of every installed name (highest for UP, lowest for
// DOWN); a maximised criterion also admits every unit beyond it.
void Encoder::slice_reference(PACKAGE_SET set, std::unordered_map<Name, unsigned>& reference) {
  const Objective* o = first_on(criteria_, set);
  if (o == nullptr) return;
  const bool up = set == UP;
  for (auto& [name, units] : all_units) {
    unsigned bound;
    if (!installed_version_bound(units, up, bound)) continue;
    reference[name] = bound;
    if (!o->maximize) continue;
    for (InstallableUnit* u : units)
      if (up ? u->version > bound : u->version < bound) need(u);
  }
}

// A criterion that rewards a unit's place in its set (a negative term
// minimised, a positive one maximised) can want units that nothing else
// reaches: a package of negative size installed for -sum(solution,...), an
// installed one kept for -sum(changed,...) or +sum(removed,...). They are
// admitted here; the rules above already admit what positive terms of the
// minimised sets and the maximised new, changed, up and down sets want.
void Encoder::slice_rewards() {
  for (const Objective& o : criteria_) {
    const bool counted = o.function == COUNT || o.function == SUM;
    if (!counted && (o.set == SOLUTION || o.set == REMOVED)) continue;
    // a minimised count rewards nothing: the rules above admit what it wants
    if (o.function != SUM && !o.maximize) continue;
    auto term = [&](const InstallableUnit* u) { return criterion_term(o, u); };
    // being in the set makes the criterion better
    auto rewarded = [&](Weight t) { return o.maximize ? t > 0 : t < 0; };
    for (auto& [name, units] : all_units) {
      const bool installed_name = has_installed(units);
      if (o.set == REMOVED) {
        Weight s = 0;  // the name's removal counts the sum of its installed units
        for (const InstallableUnit* u : units)
          if (u->installed) s += term(u);
        // any version of the name keeps it, an installed one or another
        // (the installed ones may be what the request forbids)
        if (s != 0 && !rewarded(s))
          for (InstallableUnit* u : units) need(u);
        continue;
      }
      unsigned bound = 0;
      const bool has_bound =
          (o.set == UP || o.set == DOWN) && installed_version_bound(units, o.set == UP, bound);
      for (InstallableUnit* u : units) {
        const bool reward = rewarded(term(u));
        bool wanted = false;
        switch (o.set) {
          case SOLUTION:
            wanted = reward;
            break;
          case NEW:
            wanted = reward && !installed_name;
            break;
          case CHANGED:
            wanted = u->installed ? !reward && term(u) != 0 : reward;
            break;
          case UP:
            wanted = reward && has_bound && u->version > bound;
            break;
          case DOWN:
            wanted = reward && has_bound && u->version < bound;
            break;
          case REQUEST:
            wanted = reward && request_names.count(name) != 0;
            break;
          default:
            break;
        }
        if (wanted) need(u);
      }
    }
  }
}

void Encoder::slice_up() { slice_reference(UP, up_reference); }

void Encoder::slice_down() { slice_reference(DOWN, down_reference); }

void Encoder::slice() {
  for (const PackageVersions& r : upgrade_requests) need(r);
  for (const PackageVersions& r : required) need(r);
  const Objective* removed = first_on(criteria_, REMOVED);
  // the later units of installed names that a sibling may bring along
  const bool siblings = std::any_of(criteria_.begin(), criteria_.end(), [](const Objective& o) {
    return o.function == UNSAT_SIBLINGS && !o.maximize;
  });
  if ((removed != nullptr && !removed->maximize) || siblings) {
    for (auto& [name, units] : all_units)
      if (has_installed(units)) need_packages(name, NONE, 0);
  }
  const Objective* fresh = first_on(criteria_, NEW);
  if (fresh != nullptr && fresh->maximize) {
    for (auto& [name, units] : all_units)
      if (!has_installed(units)) need_packages(name, NONE, 0);
  }
  slice_changed();
  slice_up();
  slice_down();
  slice_rewards();
  // Feature variables for what admitted providers provide.
  for (auto& entry : slice_units) {
    for (const InstallableUnit* u : entry.second) {
      for (const PackageVersion& p : u->provides) {
        unsigned existing;
        if (needed_features.count(p) != 0 || variables.find_feature_variable(p, existing)) continue;
        variables.add_variable_feature(p);
        slice_feature_versions[p.name].push_back(p.version);
      }
    }
  }
}
