// Upgrade and remove requests, and the clauses that keep protected names installed.
#include "encoder/encoder.h"

using namespace version_operators;

bool Encoder::find_latest_installed_version_in_original_problem(Name name, unsigned& out) const {
  bool found = false;
  auto versions = provided_versions.find(name);
  if (versions != provided_versions.end()) {
    for (unsigned e : versions->second) {
      if (e == 0 || (found && e <= out)) continue;
      auto p = providers.find(PackageVersion(name, e));
      if (p == providers.end()) continue;
      for (const InstallableUnit* u : p->second)
        if (u->installed) {
          out = e;
          found = true;
          break;
        }
    }
    return found;
  }
  auto units = all_units.find(name);
  return units != all_units.end() && installed_version_bound(units->second, true, out);
}

void Encoder::refine_upgrade_request() {
  for (PackageVersions& r : upgrade_requests) {
    unsigned w;
    if (r.op == NONE && find_latest_installed_version_in_original_problem(r.name, w))
      r = PackageVersions(r.name, GREATER_EQUAL, w);
  }
}

bool Encoder::latest_installed_feature_version(Name name, unsigned& out) const {
  auto versions = slice_feature_versions.find(name);
  if (versions == slice_feature_versions.end()) return false;
  for (auto e = versions->second.rbegin(); e != versions->second.rend(); ++e) {
    auto p = providers.find(PackageVersion(name, *e));
    if (p == providers.end()) continue;
    for (const InstallableUnit* u : p->second)
      if (u->installed) {
        out = *e;
        return true;
      }
  }
  return false;
}

void Encoder::atmost_1(Name name, unsigned w) {
  const UnitList& units = slice_units[name];
  for (size_t i = 0; i < units.size(); ++i) {
    const int64_t x = units[i]->variable;
    if (units[i]->version < w) {
      solver.output_unary_clause(-x);
      continue;
    }
    for (size_t j = i + 1; j < units.size(); ++j)
      solver.output_binary_clause(-x, -static_cast<int64_t>(units[j]->variable));
  }
}

void Encoder::atmost_1_feature(Name name, unsigned w) {
  const std::vector<unsigned>& versions = slice_feature_versions[name];
  for (size_t i = 0; i < versions.size(); ++i) {
    const int64_t f = feature_literal(name, versions[i]);
    if (versions[i] < w) {
      solver.output_unary_clause(-f);
      continue;
    }
    for (size_t j = i + 1; j < versions.size(); ++j)
      solver.output_binary_clause(-f, -feature_literal(name, versions[j]));
  }
}

void Encoder::encode_upgrade() {
  for (const PackageVersions& r : upgrade_requests) {
    LitVector clause;
    request_to_clause(r, clause);
    emit(clause);
  }
  for (const PackageVersions& r : upgrade_requests) {
    const Name n = r.name;
    if (!is_feature(n)) {
      if (protect_required) not_removed.add(n);
      auto units = slice_units.find(n);
      if (units == slice_units.end()) continue;
      // The bound is the highest installed version of the whole universe:
      // one left out of the slice still counts.
      unsigned w;
      if (!find_latest_installed_version_in_original_problem(n, w)) {
        atmost_1(n, 0);  // nothing installed: still exactly one version
        continue;
      }
      solver.output_unary_clause(intervals.get_require_up(PackageVersion(n, w)));
      atmost_1(n, w);
    } else {
      // An installed provider of every version (unversioned) leaves no
      // version high enough to upgrade to.
      if (installed_unversioned_provider(n)) {
        LitVector empty;
        emit(empty);
        continue;
      }
      unsigned w;
      if (find_latest_installed_version_in_original_problem(n, w)) {
        solver.output_unary_clause(intervals.get_require_up(PackageVersion(n, w)));
        atmost_1_feature(n, w);
      } else {
        atmost_1_feature(n, 0);
      }
      if (int64_t z = feature_literal(n, 0)) solver.output_unary_clause(-z);
    }
  }
}

bool Encoder::installed_unversioned_provider(Name name) const {
  auto found = providers.find(PackageVersion(name, 0));
  if (found == providers.end()) return false;
  for (const InstallableUnit* u : found->second)
    if (u->installed) return true;
  return false;
}

void Encoder::encode_request_remove() {
  for (const PackageVersions& r : remove_requests) {
    LitVector term;
    disable_to_term(r, term);
    for (int64_t t : term) solver.output_unary_clause(t);
  }
}

void Encoder::assert_not_removed() {
  for (Name name : not_removed.get_names()) {
    if (slice_units.count(name) == 0) continue;
    LitVector clause;
    require_up_to_clause(name, 0, clause);
    emit(clause);
  }
}
