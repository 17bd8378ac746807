// Upgrade and remove requests, and the clauses that keep protected names installed.
#include "encoder/encoder.h"

using namespace version_operators;

// Takes the highest version with an installed unit from the provider map when it knows the name,
// and otherwise asks all_units. A name with provider entries but none installed gives false
// without trying all_units.
bool Encoder::find_latest_installed_version_in_original_problem(Name name, unsigned& out) const {
  bool found = false;
  if (const auto* versions = providers.versions_of(name)) {
    for (const auto& [provided, units] : *versions) {
      const unsigned e = provided.version;
      // Version 0 stands for a provide without a version and never counts here. out is read only
      // once found is set, so callers may pass it uninitialised. With versions 2, 5 and 3, of
      // which 2 and 3 are installed, out becomes 2, then 3.
      if (e == 0 || (found && e <= out)) continue;
      for (const InstallableUnit* u : units)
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
    // Only a bare request is narrowed: with version 3 installed, "p" becomes "p >= 3". A request
    // with its own operator, or a name with nothing installed, stays as it was.
    if (r.op == NONE && find_latest_installed_version_in_original_problem(r.name, w))
      r = PackageVersions(r.name, GREATER_EQUAL, w);
  }
}

bool Encoder::latest_installed_feature_version(Name name, unsigned& out) const {
  auto versions = slice_feature_versions.find(name);
  if (versions == slice_feature_versions.end()) return false;
  // Walks from the back and stops at the first installed provider, so the result is the highest
  // version only if the list is in ascending order.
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

void Encoder::at_most_one(const LitVector& literals) {
  const size_t n = literals.size();
  // Pairwise needs no new variables but n(n-1)/2 clauses; the sequential form takes n-1 variables
  // and 3n-4 clauses. For n = 10 that is 45 clauses against 26 with 9 variables.
  if (n <= settings_.pairwise_limit) {
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) emit_binary(-literals[i], -literals[j]);
    return;
  }
  // Sequential form: s_i is true once one of the first i + 1 literals is.
  int64_t previous = static_cast<int64_t>(id_manager.new_id());
  emit_binary(-literals[0], previous);
  for (size_t i = 1; i + 1 < n; ++i) {
    const auto next = static_cast<int64_t>(id_manager.new_id());
    emit_binary(-literals[i], next);
    emit_binary(-previous, next);
    // Uses the old previous, so it must come before the reassignment. With literals a, b, c: a
    // forces s_0, s_0 forces s_1, and s_1 forbids c; b is barred by s_0.
    emit_binary(-literals[i], -previous);
    previous = next;
  }
  emit_binary(-literals[n - 1], -previous);
}

// Rules out each sliced version below w and allows at most one of the others. It doesn't demand
// one: that comes from the request clause. With w = 0 nothing is ruled out, as versions are
// unsigned.
void Encoder::atmost_1(Name name, unsigned w) {
  LitVector candidates;
  for (const InstallableUnit* u : slice_units[name]) {
    const int64_t x = u->variable;
    if (u->version < w)
      emit_unit(-x);
    else
      candidates.push_back(x);
  }
  at_most_one(candidates);
}

void Encoder::atmost_1_feature(Name name, unsigned w) {
  LitVector candidates;
  for (unsigned v : slice_feature_versions[name]) {
    const int64_t f = feature_literal(name, v);
    if (v < w)
      emit_unit(-f);
    else
      candidates.push_back(f);
  }
  at_most_one(candidates);
}

void Encoder::encode_upgrade() {
  for (const PackageVersions& r : upgrade_requests) {
    if (settings_.explain) begin_item("upgrade ", r);
    LitVector clause;
    request_to_clause(r, clause);
    // This clause asks for at least one match; together with the at-most-one clauses of the second
    // loop it makes exactly one version.
    emit(clause);
    end_item();
  }
  for (const PackageVersions& r : upgrade_requests) {
    if (settings_.explain) begin_item("upgrade ", r);
    const Name n = r.name;
    if (!is_feature(n)) {
      if (settings_.protect_required) protect(n);
      auto units = slice_units.find(n);
      if (units == slice_units.end()) continue;
      // The bound is the highest installed version of the whole universe:
      // one left out of the slice still counts.
      unsigned w;
      if (!find_latest_installed_version_in_original_problem(n, w)) {
        atmost_1(n, 0);  // nothing installed: still exactly one version
        continue;
      }
      emit_unit(intervals.get_require_up(PackageVersion(n, w)));
      atmost_1(n, w);
    } else {
      // An installed provider of every version (unversioned) leaves no
      // version high enough to upgrade to.
      if (installed_unversioned_provider(n)) {
        // An empty clause can't be satisfied, so the request as a whole fails here.
        LitVector empty;
        emit(empty);
        continue;
      }
      unsigned w;
      if (find_latest_installed_version_in_original_problem(n, w)) {
        emit_unit(intervals.get_require_up(PackageVersion(n, w)));
        atmost_1_feature(n, w);
      } else {
        atmost_1_feature(n, 0);
      }
      // Forbids the unversioned feature, so that the upgrade has to be met by a numbered version.
      // A zero literal means there is no such variable to forbid.
      if (int64_t z = feature_literal(n, 0)) emit_unit(-z);
    }
  }
  end_item();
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
    if (settings_.explain) begin_item("remove ", r);
    LitVector term;
    disable_to_term(r, term);
    // The term is a conjunction, so each literal becomes a clause of its own, unlike an upgrade
    // request, whose literals share one clause.
    for (int64_t t : term) emit_unit(t);
    end_item();
  }
}

// When explaining, a name stays protected while any item that asked for it
// is in force: its clause once per such item.
void Encoder::assert_not_removed() {
  for (Name name : not_removed.get_names()) {
    if (slice_units.count(name) == 0) continue;
    LitVector clause;
    require_up_to_clause(name, 0, clause);
    auto guards = protect_guards.find(name);
    // Without recorded guards the clause holds unconditionally.
    if (guards == protect_guards.end()) {
      emit(clause);
      continue;
    }
    for (int64_t g : guards->second) {
      LitVector copy(clause);
      guard = g;
      emit(copy);
    }
    // Reset so that clauses emitted for later names aren't tied to the last item's guard.
    guard = 0;
  }
}
