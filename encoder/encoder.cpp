// Encoder state, constraint translation and the hard constraints of the universe.
#include "encoder/encoder.h"

#include <algorithm>
#include <climits>
#include <iostream>

#include "base/rusage.h"

using namespace version_operators;

// Turns a package universe and a request into clauses for the solver wrapper. The add_ calls only
// collect units and request lines; encode() then registers the units, cuts the universe down to a
// slice and writes the hard constraints of features, dependencies, conflicts and requests before
// the criteria. Translation helpers turn a version constraint into literals, or into an interval
// variable when a range is long. The shared field guard steers the emit functions: while it is
// nonzero, each clause they write also carries its negation, so the clause binds only while its
// item or relation is in force.
Encoder::Encoder(SolverWrapper& solver, IDManager& ids, Arena& arena,
                 const EncoderSettings& settings)
    : settings_(settings),
      arena_(arena),
      solver(solver),
      id_manager(ids),
      variables(ids),
      intervals(ids),
      providers(arena),
      not_removed(slice_units) {
  not_removed.set_providers(providers);
}

void Encoder::solve() {
  std::cerr << "# solving " << std::endl;
  const double t0 = RUSAGE::read_cpu_time();
  solver.solve();
  const double t1 = RUSAGE::read_cpu_time();
  std::cerr << "# solving time: " << t1 << "--" << t0 << "s" << std::endl;
}

// A stanza of a Debian universe takes about 670 bytes.
void Encoder::expect_input_size(uint64_t bytes) {
  // Dividing by a little less than the usual stanza size makes the estimate err high: 6,700,000
  // bytes, about 10,000 stanzas, give 11,166.
  const auto count = static_cast<size_t>(bytes / 600);
  // the tables are indexed by name, and a universe has about three names a stanza
  all_units.reserve(3 * count);
  providers.reserve(3 * count);
  units_read.reserve(count + count / 4);
}

// Units are registered by name and feature when the request comes
// (register_units): in one go, the tables are filled run by run.
void Encoder::add_unit(InstallableUnit* u) {
  u->in_slice = false;
  units_read.push_back(u);
  // A keep value binds only a unit that is installed now; for others it is ignored.
  if (!u->installed) return;
  switch (u->keep) {
    case KEEP_VERSION:
      // encode_keep() rebuilds this same name, operator and version to find the origin and guard
      // again, so the two places must agree.
      require(PackageVersions(u->name, EQUAL, u->version), "keep ");
      kept_units.push_back(u);
      break;
    case KEEP_PACKAGE:
      require(PackageVersions(u->name, NONE, 0), "keep ");
      kept_names.push_back(u->name);
      break;
    case KEEP_FEATURE:
      // Each provided feature becomes a requirement of its own, which another provider may meet,
      // so the unit itself may go. Version 0 marks an unversioned provide: f at 3 requires "f =
      // 3", f at 0 requires plain "f".
      for (const PackageVersion& p : u->provides)
        require(p.version != 0 ? PackageVersions(p.name, EQUAL, p.version)
                               : PackageVersions(p.name, NONE, 0),
                "keep ");
      break;
    case KEEP_NONE:
      break;
  }
}

void Encoder::add_install(const std::vector<PackageVersions>& list) {
  for (const PackageVersions& r : list) {
    require(r, "install ");
    request_names.insert(r.name);
  }
}

// When explaining, the first way a requirement came in names its item.
void Encoder::require(const PackageVersions& r, const char* origin) {
  // The set folds repeated constraints into one clause. emplace leaves an existing origin alone,
  // so a constraint that came from a kept unit and then from an install line stays labelled "keep
  // ".
  required.insert(r);
  if (settings_.explain) required_origins.emplace(r, origin);
}

void Encoder::add_upgrade(const std::vector<PackageVersions>& list) {
  upgrade_requests.insert(upgrade_requests.end(), list.begin(), list.end());
  for (const PackageVersions& r : list) request_names.insert(r.name);
}

void Encoder::add_remove(const std::vector<PackageVersions>& list) {
  remove_requests.insert(remove_requests.end(), list.begin(), list.end());
}

void Encoder::set_lexicographic(const std::vector<Objective>& list,
                                const PropertyNames& properties) {
  criteria_.insert(criteria_.end(), list.begin(), list.end());
  properties_ = properties;
  // The flags are worked out afresh over the whole list, because a further call appends to the
  // criteria already there.
  recommends_needed = latest_needed = false;
  for (const Objective& o : criteria_) {
    if (o.maximize) continue;
    recommends_needed |= o.function == UNSAT_RECOMMENDS;
    latest_needed |= o.function == NOT_UP_TO_DATE;
  }
}

unsigned Encoder::get_package_version_variable(const PackageVersion& pv) const {
  unsigned v = 0;
  return variables.find_variable(pv, v) ? v : 0;
}

// A name that is also a feature keeps meaning its own packages too: each unit
// of such a name provides the feature at its own version.
void Encoder::provide_own_names() {
  // Needs the tables that register_units() fills. If some unit provides a, then package a at
  // version 2 gains the provide a = 2, and from there on the feature's versions stand for the
  // packages of that name as well.
  for (auto& [name, units] : all_units) {
    if (!is_feature(name)) continue;
    for (InstallableUnit* u : units) {
      const PackageVersion own(name, u->version);
      // A unit may already declare its own name and version; adding it again would list the unit
      // twice as a provider.
      if (std::find(u->provides.begin(), u->provides.end(), own) != u->provides.end()) continue;
      u->provides.push_back(arena_, own);
      record_unit(providers, own, u);
    }
  }
}

void Encoder::register_units() {
  record_units(units_read, all_units, providers);
  units_read.clear();
  units_read.shrink_to_fit();
}

// The order matters: own names must be provided before slicing, the version lists sorted before
// any range is translated, and the names to protect gathered before assert_not_removed().
void Encoder::encode() {
  register_units();
  provide_own_names();
  refine_upgrade_request();
  slice();
  solver.set_level_count(criteria_.size());
  // range_literals() finds the end of a range by binary search, which needs ascending versions
  // here and in the feature lists below.
  for (auto& entry : slice_units)
    std::sort(
        entry.second.begin(), entry.second.end(),
        [](const InstallableUnit* a, const InstallableUnit* b) { return a->version < b->version; });
  for (auto& entry : slice_feature_versions) std::sort(entry.second.begin(), entry.second.end());
  encode_provides();
  for (auto& entry : slice_units) {
    for (InstallableUnit* u : entry.second) {
      encode_depends(u);
      encode_conflicts(u);
      if (recommends_needed) encode_recommends(u);
    }
  }
  // A requirement that nothing admitted can meet yields an empty clause, or just the negated guard
  // when explaining. Either way the problem has no solution, and in the second case the guard
  // tells which item is to blame.
  for (const PackageVersions& r : required) {
    if (settings_.explain) begin_item(required_origins[r], r);
    LitVector clause;
    request_to_clause(r, clause);
    emit(clause);
    if (settings_.protect_required && !is_feature(r.name)) protect(r.name);
    end_item();
  }
  encode_keep();
  encode_upgrade();
  encode_request_remove();
  if (settings_.protect_required) assert_not_removed();
  // Asserting the guards puts the guarded clauses in force. Each is a separate unit clause, so an
  // explanation can tell the items and relations apart.
  for (const RequestItem& item : request_items) solver.output_unary_clause(item.guard);
  for (const Relation& r : relations) solver.output_unary_clause(r.guard);
  encode_lexicographic();
  for (uint64_t level = 0; level < level_values.size(); ++level) {
    // every value of the criterion lies between the offset and the offset
    // moved by the level's whole weight; only those must fit in 64 bits
    const LevelValue& v = level_values[level];
    // With offset 10 and weight 4, the values run from 10 to 14 when minimising and from 6 to 10
    // when maximising, so checking the two ends is enough.
    const Weight span = solver.level_weight(level);
    if (!fits_int64(v.offset) || !fits_int64(v.maximise ? v.offset - span : v.offset + span))
      weight_overflow(level);
    solver.set_level_value(level, v);
  }
  // Comes last because the steps above are what ask for interval variables; until their clauses
  // are written, those variables are tied to no package.
  process_interval_variables();
}

// The constraints of keep values are met by providers too once the name is
// also a feature; the unit itself, or a unit of the name, must stay.
void Encoder::encode_keep() {
  for (const InstallableUnit* u : kept_units) {
    if (settings_.explain) {
      const PackageVersions r(u->name, EQUAL, u->version);
      // The same origin and request give the same guard as in the loop over required, so both
      // clauses count as one item.
      begin_item(required_origins[r], r);
    }
    LitVector clause;
    // A kept unit outside the slice leaves the clause empty, so the keep fails instead of being
    // dropped.
    if (u->in_slice) clause.push_back(u->variable);
    emit(clause);
    end_item();
  }
  for (Name name : kept_names) {
    if (settings_.explain) {
      const PackageVersions r(name, NONE, 0);
      begin_item(required_origins[r], r);
    }
    LitVector clause;
    auto units = slice_units.find(name);
    if (units != slice_units.end())
      for (const InstallableUnit* u : units->second) clause.push_back(u->variable);
    // One admitted version of the name is enough; it need not be the one installed now.
    emit(clause);
    end_item();
  }
}

// A name kept from removal, with the names it brings along; when explaining,
// each of them is kept only while the item that asked is in force.
void Encoder::protect(Name name) {
  // Three cases: with guarded relations only the name itself is tied to the item, without any
  // guard the closure is just added, and with an item guard alone each name of the closure is tied
  // to the item.
  if (guard != 0 && settings_.explain_relations) {
    // The names its one-alternative dependencies bring along follow from
    // the item and those dependencies, which carry guards of their own: a
    // chain must show them, so only the name itself rests on the item.
    not_removed.add_alone(name);
    protect_guards[name].push_back(guard);
    return;
  }
  not_removed.add(name);
  if (guard == 0) return;
  // not_removed gathers the names of every item, so a separate set is needed to learn which names
  // this one brings along. A name reached from several items collects the guard of each.
  NotRemoved own(slice_units);
  own.set_providers(providers);
  own.add(name);
  for (Name n : own.get_names()) protect_guards[n].push_back(guard);
}

void Encoder::begin_item(const char* origin, const PackageVersions& r) {
  guard = 0;
  if (!settings_.explain) return;
  if (origin == nullptr) origin = "";  // a requirement from before explaining was asked
  // The label is the key: two lines with the same origin and request share one item and one guard,
  // while "install a" and "keep a" stay apart.
  const std::string label = origin + request_text(r);
  auto found = item_index.find(label);
  if (found == item_index.end()) {
    // The size before the push is the position the new item will take; a position stays valid when
    // the vector grows.
    found = item_index.emplace(label, request_items.size()).first;
    request_items.push_back({label, static_cast<int64_t>(id_manager.new_id()), origin, r});
  }
  guard = request_items[found->second].guard;
}

void Encoder::emit_unit(int64_t a) {
  if (guard == 0) {
    solver.output_unary_clause(a);
    return;
  }
  // Reads as "guard implies a": once the guard is asserted, a must hold.
  solver.output_binary_clause(a, -guard);
}

void Encoder::emit_binary(int64_t a, int64_t b) {
  if (guard == 0) {
    solver.output_binary_clause(a, b);
    return;
  }
  LitVector clause{a, b};
  emit(clause);
}

std::string request_text(const PackageVersions& r) {
  std::string text(r.name.str());
  if (r.op != NONE)
    text += std::string(" ") + version_operators::to_string(r.op) + " " + std::to_string(r.version);
  return text;
}

void Encoder::candidates(Name name, std::vector<unsigned>& versions, LitVector& literals) const {
  // The feature list goes first because a name that is both feature and package has its own units
  // among the feature's providers. Literals then stand for feature versions, version 0 included,
  // not for single units.
  auto features = slice_feature_versions.find(name);
  if (features != slice_feature_versions.end()) {
    for (unsigned e : features->second) {
      versions.push_back(e);
      literals.push_back(feature_literal(name, e));
    }
    return;
  }
  auto units = slice_units.find(name);
  if (units == slice_units.end()) return;
  for (const InstallableUnit* u : units->second) {
    versions.push_back(u->version);
    literals.push_back(u->variable);
  }
}

// Appends literals for the candidates on one side of v and returns false, with out untouched, when
// there are none. With versions 1, 3, 5, 8 and a threshold of 3, "at least 3" gives the literals
// of 3, 5 and 8, while "at least 1" matches four and gives one interval variable.
bool Encoder::range_literals(Name name, unsigned v, bool up, bool negate, LitVector& out) {
  std::vector<unsigned> versions;
  LitVector literals;
  candidates(name, versions, literals);
  // The matching candidates form one end of the ascending list.
  size_t first = 0, last = versions.size();  // [first, last)
  if (up) {
    first = std::lower_bound(versions.begin(), versions.end(), v) - versions.begin();
  } else {
    last = std::upper_bound(versions.begin(), versions.end(), v) - versions.begin();
  }
  if (first >= last) return false;
  if (last - first <= settings_.interval_threshold) {
    const int64_t sign = negate ? -1 : 1;
    if (up) {
      for (size_t i = first; i < last; ++i) out.push_back(sign * literals[i]);
    } else {
      // Downward ranges are listed from the highest version. The decrement inside the test lets
      // the unsigned index stop at 0 without wrapping.
      for (size_t i = last; i-- > first;) out.push_back(sign * literals[i]);
    }
    return true;
  }
  // The bound is moved to a version that exists, so that equivalent constraints share a variable:
  // among 1, 3, 5, 8, both "at least 2" and "at least 3" use 3.
  const PackageVersion boundary(name, up ? versions[first] : versions[last - 1]);
  unsigned var;
  // A disable variable goes in with a positive sign, unlike the negated literals above: it being
  // true is what rules the range out.
  if (up)
    var = negate ? intervals.get_disable_up(boundary) : intervals.get_require_up(boundary);
  else
    var = negate ? intervals.get_disable_down(boundary) : intervals.get_require_down(boundary);
  out.push_back(var);
  return true;
}

bool Encoder::require_up_to_clause(Name name, unsigned v, LitVector& clause) {
  return range_literals(name, v, true, false, clause);
}
bool Encoder::require_down_to_clause(Name name, unsigned v, LitVector& clause) {
  return range_literals(name, v, false, false, clause);
}
bool Encoder::disable_up_to_term(Name name, unsigned v, LitVector& term) {
  return range_literals(name, v, true, true, term);
}
bool Encoder::disable_down_to_term(Name name, unsigned v, LitVector& term) {
  return range_literals(name, v, false, true, term);
}

namespace {

// The versions accepted by (op, v) as at most two ranges: >= up_from and
// <= down_to; a range that is empty at the edge of the unsigned range is left out.
struct Ranges {
  bool up = false;
  unsigned up_from = 0;
  bool down = false;
  unsigned down_to = 0;
};

// NOT_EQUAL 3 becomes "at least 4" and "at most 2". EQUAL gives no range at all, so callers must
// handle it before coming here.
Ranges ranges_of(Operator op, unsigned v) {
  Ranges r;
  switch (op) {
    case NONE:
      r.up = true;
      r.up_from = 0;
      break;
    case GREATER_EQUAL:
      r.up = true;
      r.up_from = v;
      break;
    case GREATER:
      // For the largest version, v + 1 wraps to 0 and would accept everything; the flag keeps that
      // bound from being used. LESS at 0 has the mirror case.
      r.up = v != UINT_MAX;
      r.up_from = v + 1;
      break;
    case LESS_EQUAL:
      r.down = true;
      r.down_to = v;
      break;
    case LESS:
      r.down = v != 0;
      r.down_to = v - 1;
      break;
    case NOT_EQUAL:
      r.up = v != UINT_MAX;
      r.up_from = v + 1;
      r.down = v != 0;
      r.down_to = v - 1;
      break;
    case EQUAL:
      break;
  }
  return r;
}

}  // namespace

void Encoder::request_to_clause(const PackageVersions& r, LitVector& clause) {
  // The clause may already hold a unit's negation or other alternatives, so growth is measured
  // from here, not from empty.
  const size_t before = clause.size();
  if (r.op == EQUAL) {
    if (unsigned var = get_package_version_variable(PackageVersion(r.name, r.version)))
      clause.push_back(var);
  } else {
    const Ranges ranges = ranges_of(r.op, r.version);
    if (ranges.up) require_up_to_clause(r.name, ranges.up_from, clause);
    if (ranges.down) require_down_to_clause(r.name, ranges.down_to, clause);
  }
  // An unversioned provider meets any version. With f known at 0 and 2, "f >= 4" matches no
  // version and falls back to the literal of version 0. When a version did match, the fallback is
  // not needed: encode_provides() makes version 0 imply each versioned literal.
  if (clause.size() == before && is_feature(r.name)) {
    if (int64_t z = feature_literal(r.name, 0)) clause.push_back(z);
  }
}

void Encoder::requests_to_clause(const UnitDisjunction& rs, LitVector& clause) {
  for (const PackageVersions& r : rs) request_to_clause(r, clause);
}

// The literals must all hold together, so callers write one clause for each. An EQUAL constraint
// on a version without a variable adds nothing, as there is nothing to exclude.
void Encoder::disable_to_term(const PackageVersions& r, LitVector& term) {
  const size_t before = term.size();
  if (r.op == EQUAL) {
    if (unsigned var = get_package_version_variable(PackageVersion(r.name, r.version)))
      term.push_back(-static_cast<int64_t>(var));
  } else {
    const Ranges ranges = ranges_of(r.op, r.version);
    if (ranges.up) disable_up_to_term(r.name, ranges.up_from, term);
    if (ranges.down) disable_down_to_term(r.name, ranges.down_to, term);
  }
  // If a versioned literal was denied above, version 0 is denied through the implication in
  // encode_provides(); only when none matched must it be denied here.
  if (term.size() == before && is_feature(r.name)) {
    if (int64_t z = feature_literal(r.name, 0)) term.push_back(-z);
  }
}

// Makes a feature version true exactly when an admitted provider is installed or the unversioned
// feature holds. For f at 2 with providers u and w and unversioned literal z, the clauses are (-z
// f), (-u f), (-w f) and (-f z u w).
void Encoder::encode_provides() {
  for (const auto& [name, versions] : slice_feature_versions) {
    const int64_t z = feature_literal(name, 0);
    for (unsigned e : versions) {
      const int64_t f = feature_literal(name, e);
      LitVector clause{-f};
      // Version 0 is skipped here, since it would only imply itself.
      if (e != 0 && z != 0) {
        solver.output_binary_clause(-z, f);
        clause.push_back(z);
      }
      auto p = providers.find(PackageVersion(name, e));
      if (p != providers.end()) {
        for (const InstallableUnit* u : p->second) {
          if (!u->in_slice) continue;
          solver.output_binary_clause(-static_cast<int64_t>(u->variable), f);
          clause.push_back(u->variable);
        }
      }
      // With no admitted provider and no unversioned feature, only -f is left, so the feature
      // version cannot be claimed for free.
      emit(clause);
    }
  }
}

// Each call makes a new guard, even for equal constraints, since a relation belongs to one unit
// and one place in its list.
void Encoder::begin_relation(const InstallableUnit* u, RelationKind kind, size_t index) {
  guard = 0;
  if (!settings_.explain_relations) return;
  relations.push_back({u, kind, index, static_cast<int64_t>(id_manager.new_id())});
  guard = relations.back().guard;
}

void Encoder::encode_depends(InstallableUnit* u) {
  for (size_t k = 0; k < u->depends.size(); ++k) {
    begin_relation(u, RelationKind::DEPENDS, k);
    LitVector clause{-static_cast<int64_t>(u->variable)};
    // Alternatives with no literal add nothing. If none has one, the clause shrinks to -u and the
    // unit cannot be installed.
    requests_to_clause(u->depends[k], clause);
    emit(clause);
  }
  // Without this reset, clauses of later steps would hang on the last relation's guard.
  guard = 0;
}

// Denying the feature's literal would forbid u too, because u provides it. The conflict is
// therefore written as one pair with each other provider.
void Encoder::conflict_all(InstallableUnit* u, const PackageVersions& r) {
  std::vector<int64_t> others;  // variables of the admitted providers r reaches
  auto add_providers = [&](unsigned e) {
    auto p = providers.find(PackageVersion(r.name, e));
    if (p == providers.end()) return;
    for (const InstallableUnit* w : p->second)
      if (w->in_slice && w != u) others.push_back(w->variable);
  };
  // Unversioned providers are hit whatever version the conflict names.
  add_providers(0);
  auto versions = slice_feature_versions.find(r.name);
  if (versions != slice_feature_versions.end()) {
    for (unsigned e : versions->second)
      if (e != 0 && r.accepts(e)) add_providers(e);
  }
  std::sort(others.begin(), others.end());
  // A unit that provides several matching versions is collected once for each; unique drops only
  // neighbours, hence the sort.
  others.erase(std::unique(others.begin(), others.end()), others.end());
  for (int64_t s : others) emit_binary(-static_cast<int64_t>(u->variable), -s);
}

void Encoder::encode_conflicts(InstallableUnit* u) {
  for (size_t k = 0; k < u->conflicts.size(); ++k) {
    const PackageVersions& r = u->conflicts[k];
    begin_relation(u, RelationKind::CONFLICTS, k);
    // Tested before the own-name case: once a unit's name is also a feature, the unit provides it,
    // and a conflict with its own name must reach foreign providers too.
    const bool provides_it = is_feature(r.name) &&
                             std::any_of(u->provides.begin(), u->provides.end(),
                                         [&](const PackageVersion& p) { return p.name == r.name; });
    if (provides_it) {
      conflict_all(u, r);
    } else if (r.name == u->name) {
      encode_package_self_conflict(u, r);
    } else {
      LitVector term;
      disable_to_term(r, term);
      // Each literal denies a part of the range, so each needs its own clause: u excludes all of
      // them, not just one.
      for (int64_t t : term) emit_binary(-static_cast<int64_t>(u->variable), t);
    }
  }
  guard = 0;
}

void Encoder::encode_package_self_conflict(InstallableUnit* u, const PackageVersions& r) {
  // encode() takes u from this table while walking it, so the lookup finds an existing entry and
  // does not insert one mid-loop.
  const VersionUnits& units = slice_units[u->name];
  const int64_t x = u->variable;
  if (r.op != NONE) {
    for (const InstallableUnit* w : units)
      if (w->version != u->version && r.accepts(w->version))
        emit_binary(-x, -static_cast<int64_t>(w->variable));
    return;
  }
  // A conflict with the whole name means "no other version". For version 3 among 1, 3 and 5 it
  // denies the ranges from 4 up and from 2 down, leaving 3 itself alone. The tests keep the bounds
  // from wrapping at either edge.
  LitVector term;
  if (u->version != UINT_MAX) disable_up_to_term(u->name, u->version + 1, term);
  if (u->version != 0) disable_down_to_term(u->name, u->version - 1, term);
  for (int64_t t : term) emit_binary(-x, t);
}

void Encoder::encode_recommends(InstallableUnit* u) {
  for (const UnitDisjunction& d : u->recommends) {
    LitVector clause{-static_cast<int64_t>(u->variable)};
    requests_to_clause(d, clause);
    // Size 1 means only -u is there: no admitted unit meets the recommendation. If kept, the
    // clause is violated whenever u is installed, so it counts as unmet.
    if (clause.size() == 1 && !settings_.count_unmeetable_recommends) continue;
    // The clauses are stored, not emitted, because a recommendation is a wish and must not become
    // a hard constraint.
    recommends_clauses.emplace_back(u, std::move(clause));
  }
}
