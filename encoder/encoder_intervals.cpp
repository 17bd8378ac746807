// Definitions of the interval variables: one ladder per name and kind, linear
// in the number of boundaries plus candidates, and optional edges between the
// require and disable variables of a name.
#include <algorithm>

#include "encoder/encoder.h"

namespace {

// Returns a copy, so the loops can sort and deduplicate the version lists without altering the
// recorded ones, and calls on the interval tables cannot disturb the iteration.
std::vector<std::pair<Name, std::vector<unsigned>>> snapshot(const NameToVersions& map) {
  return std::vector<std::pair<Name, std::vector<unsigned>>>(map.begin(), map.end());
}

}  // namespace

// Only boundaries recorded by the time a kind's snapshot is taken get their defining clauses, so
// the criteria and relations that ask for interval variables have to be encoded first.
void Encoder::process_interval_variables() {
  struct Kind {
    const NameToVersions& map;
    void (Encoder::*process)(Name, std::vector<unsigned>&, bool);
  };
  const Kind kinds[] = {
      {intervals.get_require_up_versions(), &Encoder::process_require_up},
      {intervals.get_require_down_versions(), &Encoder::process_require_down},
      {intervals.get_disable_up_versions(), &Encoder::process_disable_up},
      {intervals.get_disable_down_versions(), &Encoder::process_disable_down},
  };
  for (const Kind& kind : kinds) {
    for (auto& [name, bounds] : snapshot(kind.map)) {
      // The ladders link each boundary to its neighbour, so they need ascending, distinct bounds;
      // they also read the first or last one unchecked, so the list must not be empty.
      std::sort(bounds.begin(), bounds.end());
      bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
      (this->*kind.process)(name, bounds, is_feature(name));
    }
  }
  if (settings_.edges_enabled != 0) encode_edges();
}

// A true variable demands a candidate at or above its boundary; a false one demands nothing. With
// bounds 2 and 5 and candidates 1, 3, 5, 7 the clauses are (-V2, x3, V5) and (-V5, x5, x7): each
// rung lists only the candidates before the next boundary and defers the rest to that boundary's
// variable.
void Encoder::process_require_up(Name name, std::vector<unsigned>& bounds, bool feature) {
  std::vector<unsigned> versions;
  LitVector lits;
  candidates(name, versions, lits);
  auto V = [&](size_t i) {
    return static_cast<int64_t>(intervals.get_require_up(PackageVersion(name, bounds[i])));
  };
  size_t p = std::lower_bound(versions.begin(), versions.end(), bounds[0]) - versions.begin();
  LitVector clause{-V(0)};
  for (size_t b = 0; b + 1 < bounds.size(); ++b) {
    for (; p < versions.size() && versions[p] < bounds[b + 1]; ++p) clause.push_back(lits[p]);
    clause.push_back(V(b + 1));
    emit(clause);
    clause.assign(1, -V(b + 1));
  }
  for (; p < versions.size(); ++p) clause.push_back(lits[p]);
  if (feature) {
    // Version 0 stands for an unversioned provide, which meets every version. The top rung is
    // enough, as the lower ones reach it through the chain.
    if (int64_t z = feature_literal(name, 0)) clause.push_back(z);
  }
  // With nothing left to push, this is the unit clause -V, which makes the top boundary impossible
  // to require.
  emit(clause);
}

// The mirror of the upward ladder: bounds 2 and 5 with candidates 1, 3, 5, 7 give (-V5, x5, x3,
// V2) and (-V2, x1), and 7 takes no part.
void Encoder::process_require_down(Name name, std::vector<unsigned>& bounds, bool) {
  std::vector<unsigned> versions;
  LitVector lits;
  candidates(name, versions, lits);
  auto V = [&](size_t i) {
    return static_cast<int64_t>(intervals.get_require_down(PackageVersion(name, bounds[i])));
  };
  // candidates at most the top boundary, walked downwards
  size_t p = std::upper_bound(versions.begin(), versions.end(), bounds.back()) - versions.begin();
  LitVector clause{-V(bounds.size() - 1)};
  for (size_t b = bounds.size() - 1; b > 0; --b) {
    for (; p > 0 && versions[p - 1] > bounds[b - 1]; --p) clause.push_back(lits[p - 1]);
    clause.push_back(V(b - 1));
    emit(clause);
    clause.assign(1, -V(b - 1));
  }
  for (; p > 0; --p) clause.push_back(lits[p - 1]);
  emit(clause);
}

// A true variable forbids every candidate at or above its boundary. For bounds 2 and 5 and
// candidates 3, 5, 7, V2 excludes 3 and implies V5, which excludes 5 and 7, so no candidate is
// repeated per boundary.
void Encoder::process_disable_up(Name name, std::vector<unsigned>& bounds, bool feature) {
  std::vector<unsigned> versions;
  LitVector lits;
  candidates(name, versions, lits);
  auto V = [&](size_t i) {
    return static_cast<int64_t>(intervals.get_disable_up(PackageVersion(name, bounds[i])));
  };
  size_t p = std::lower_bound(versions.begin(), versions.end(), bounds[0]) - versions.begin();
  size_t b = 0;
  for (; b + 1 < bounds.size(); ++b) {
    for (; p < versions.size() && versions[p] < bounds[b + 1]; ++p)
      solver.output_binary_clause(-V(b), -lits[p]);
    solver.output_binary_clause(-V(b), V(b + 1));
  }
  // Here b is the top boundary, which every lower one implies, so these exclusions and the one for
  // the unversioned provide hold for all.
  for (; p < versions.size(); ++p) solver.output_binary_clause(-V(b), -lits[p]);
  if (feature) {
    if (int64_t z = feature_literal(name, 0)) solver.output_binary_clause(-V(b), -z);
  }
}

void Encoder::process_disable_down(Name name, std::vector<unsigned>& bounds, bool feature) {
  std::vector<unsigned> versions;
  LitVector lits;
  candidates(name, versions, lits);
  auto V = [&](size_t i) {
    return static_cast<int64_t>(intervals.get_disable_down(PackageVersion(name, bounds[i])));
  };
  size_t p = std::upper_bound(versions.begin(), versions.end(), bounds.back()) - versions.begin();
  size_t b = bounds.size() - 1;
  // Going down, each boundary implies the next lower one, so b ends at 0 and the lowest variable
  // carries the remaining exclusions.
  for (; b > 0; --b) {
    for (; p > 0 && versions[p - 1] > bounds[b - 1]; --p)
      solver.output_binary_clause(-V(b), -lits[p - 1]);
    solver.output_binary_clause(-V(b), V(b - 1));
  }
  for (; p > 0; --p) solver.output_binary_clause(-V(b), -lits[p - 1]);
  if (feature) {
    if (int64_t z = feature_literal(name, 0)) solver.output_binary_clause(-V(b), -z);
  }
}

// These clauses already follow from the ladders; they let the solver see a clash between requiring
// and disabling without going through the candidates.
void Encoder::encode_edges() {
  const NameToVersions& require_up = intervals.get_require_up_versions();
  const NameToVersions& require_down = intervals.get_require_down_versions();
  for (auto& [name, disable] : snapshot(intervals.get_disable_up_versions())) {
    auto r = require_up.find(name);
    if (r == require_up.end()) continue;
    std::vector<unsigned> R = r->second;
    std::sort(R.begin(), R.end());
    std::sort(disable.begin(), disable.end());
    size_t i = 0;
    // Each disable boundary is paired with the nearest require boundary not below it: with R = 3,
    // 5 and disable = 2, 4, 6 the pairs are 2-3 and 4-5. Both lists ascend, so i never moves back,
    // and once R runs out no larger d can match.
    for (unsigned d : disable) {
      while (i < R.size() && R[i] < d) ++i;
      if (i == R.size()) break;
      solver.output_binary_clause(
          -static_cast<int64_t>(intervals.get_require_up(PackageVersion(name, R[i]))),
          -static_cast<int64_t>(intervals.get_disable_up(PackageVersion(name, d))));
    }
  }
  for (auto& [name, disable] : snapshot(intervals.get_disable_down_versions())) {
    auto r = require_down.find(name);
    if (r == require_down.end()) continue;
    std::vector<unsigned> R = r->second;
    std::sort(R.begin(), R.end());
    std::sort(disable.begin(), disable.end());
    size_t i = R.size();
    // Downwards the partner is the nearest require boundary not above d: the same lists give 6-5
    // and 4-3, and 2 has none.
    for (auto d = disable.rbegin(); d != disable.rend(); ++d) {
      while (i > 0 && R[i - 1] > *d) --i;
      if (i == 0) break;
      solver.output_binary_clause(
          -static_cast<int64_t>(intervals.get_require_down(PackageVersion(name, R[i - 1]))),
          -static_cast<int64_t>(intervals.get_disable_down(PackageVersion(name, *d))));
    }
  }
}
