// Translation of a CUDF universe and request into clauses.
//
// Units arrive one by one (add_unit), then the request lines; encode() slices
// the universe to what the request and criteria reach, gives a variable to
// each admitted unit and feature version, and emits every hard clause and the
// soft clauses of each criterion level into the solver wrapper. solve() solves
// the levels. The answer (answer_writer.h) and the explanations
// (explainer.h) read what the encoding made.
#pragma once

#include <cstdint>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/common_types.h"
#include "clauses/id_manager.h"
#include "package/encoder_types.h"
#include "package/pack_ver_vars.h"
#include "package/unit_sink.h"
#include "wrappers/solver_wrapper.h"

// A request line's constraint as the document writes it: "a", "a >= 2".
std::string request_text(const PackageVersions& r);

// How a universe is translated; the defaults are the program's.
struct EncoderSettings {
  // The edge clauses between the interval variables of neighbouring ranges.
  int edges_enabled = 1;
  // Ranges of at most this many versions take their literals, not an
  // interval variable.
  unsigned interval_threshold = 3;
  // Installed names that an install, keep or upgrade item requires stay
  // installed, and so does the closure of their one-alternative dependencies.
  bool protect_required = true;
  // At-most-one constraints up to this many literals pairwise, a sequential
  // ladder (3n clauses, n - 1 new variables) beyond.
  size_t pairwise_limit = 6;
  // Explaining a failure (--explain, -o): the clauses of each request item
  // (an install, remove or upgrade line, a kept package) carry the negation
  // of the item's guard variable, which a unit clause of its own makes true.
  bool explain = false;
  // With explain_relations (--explain), the clauses of each package relation
  // of the slice, a dependency (with its alternatives) or a conflict of a
  // unit, carry a guard of their own too.
  bool explain_relations = false;
  // A recommendation that no admitted unit meets counts under
  // unsat_recommends, as CUDF means it; apt ignores such recommendations.
  bool count_unmeetable_recommends = true;
};

class Encoder : public UnitSink {
 public:
  // The registries' lists, and the lists the encoding adds to units, go in
  // arena (the arena of the units' own lists).
  Encoder(SolverWrapper& solver, IDManager& ids, Arena& arena,
          const EncoderSettings& settings = EncoderSettings());
  ~Encoder() override = default;
  // Room in the registries for a document of so many bytes, so that reading
  // a large universe does not rehash them again and again.
  void expect_input_size(uint64_t bytes);

  void set_completer(UnitCompleter* c) override { completer = c; }
  void add_unit(InstallableUnit* unit) override;
  void add_install(const std::vector<PackageVersions>& list) override;
  void add_upgrade(const std::vector<PackageVersions>& list) override;
  void add_remove(const std::vector<PackageVersions>& list) override;
  // The criteria, with the names of the properties they and the
  // explanations read.
  void set_lexicographic(const std::vector<Objective>& list,
                         const PropertyNames& properties = PropertyNames());

  void encode();
  // Solves the levels through the wrapper, with the timing lines; the
  // wrapper knows whether there is a solution.
  void solve();

  // What the encoding made.
  const EncoderSettings& settings() const { return settings_; }
  SolverWrapper& solver_wrapper() const { return solver; }
  const std::vector<Objective>& criteria() const { return criteria_; }
  const PropertyNames& properties() const { return properties_; }
  // The variable of a unit or feature version, 0 when it has none.
  unsigned get_package_version_variable(const PackageVersion& pv) const;
  // The admitted units by name, in the order of the names' first stanzas.
  const NameToUnits& admitted_units() const { return slice_units; }
  // A level's cost as the value of its criterion.
  int64_t criterion_value(uint64_t level, Weight cost) const;

  // The guarded parts of an explained encoding (see EncoderSettings).
  struct RequestItem {
    std::string label;  // "install a >= 2", "keep b", ...: origin and request
    int64_t guard;
    const char* origin;  // "install ", "remove ", "upgrade " or "keep "
    PackageVersions request;
  };
  const std::vector<RequestItem>& guarded_items() const { return request_items; }
  enum class RelationKind { DEPENDS, CONFLICTS };
  struct Relation {
    const InstallableUnit* unit;
    RelationKind kind;
    size_t index;  // its place in the unit's depends or conflicts
    int64_t guard;
  };
  const std::vector<Relation>& guarded_relations() const { return relations; }

 private:
  friend class Explainer;

  const EncoderSettings settings_;
  Arena& arena_;
  std::vector<Objective> criteria_;
  PropertyNames properties_;
  SolverWrapper& solver;
  IDManager& id_manager;
  PackageVersionVariables variables;
  IntervalVariables intervals;
  bool recommends_needed = false;
  std::vector<RequestItem> request_items;
  std::unordered_map<PackageVersions, const char*> required_origins;  // how each came in
  std::vector<Relation> relations;
  // "unit installed implies the recommendation met", with the unit
  std::vector<std::pair<const InstallableUnit*, LitVector>> recommends_clauses;
  UnitList units_read;  // in input order, until register_units
  NameToUnits all_units;
  NameToUnits slice_units;
  VersionToUnits providers;  // by feature and version, every version of a feature together
  NameToVersions slice_feature_versions;
  std::unordered_set<PackageVersion> needed_features;
  std::unordered_map<Name, unsigned> up_reference;
  std::unordered_map<Name, unsigned> down_reference;
  std::unordered_set<PackageVersions> required;
  std::vector<PackageVersions> upgrade_requests;
  std::unordered_set<Name> request_names;          // named by an install or upgrade item
  std::vector<const InstallableUnit*> kept_units;  // keep: version
  std::vector<Name> kept_names;                    // keep: package
  std::vector<PackageVersions> remove_requests;
  NotRemoved not_removed;
  bool latest_needed = false;

  // Constraint translation: literals whose disjunction means r holds, and
  // literals whose conjunction means r does not hold.
  void request_to_clause(const PackageVersions& r, LitVector& clause);
  void requests_to_clause(const UnitDisjunction& rs, LitVector& clause);
  void disable_to_term(const PackageVersions& r, LitVector& term);
  bool require_up_to_clause(Name name, unsigned v, LitVector& clause);
  bool require_down_to_clause(Name name, unsigned v, LitVector& clause);
  bool disable_up_to_term(Name name, unsigned v, LitVector& term);
  bool disable_down_to_term(Name name, unsigned v, LitVector& term);

  // Steps of encode().
  void register_units();
  void provide_own_names();
  void refine_upgrade_request();
  void slice();
  void encode_provides();
  void encode_depends(InstallableUnit* u);
  void encode_conflicts(InstallableUnit* u);
  void encode_package_self_conflict(InstallableUnit* u, const PackageVersions& r);
  void encode_recommends(InstallableUnit* u);
  void encode_keep();
  void encode_upgrade();
  void encode_request_remove();
  void encode_lexicographic();
  void assert_not_removed();
  void process_interval_variables();
  void encode_edges();

  // Slicing.
  void need(InstallableUnit* u);
  void need(const UnitConjunction& cnf);
  void need(const PackageVersions& r);
  void need_packages(Name name, version_operators::Operator op, unsigned v);
  void need_features(Name name, version_operators::Operator op, unsigned v);
  void need_feature(const PackageVersion& p);
  void need_latest(Name name);
  void slice_changed();
  void slice_up();
  void slice_down();
  void slice_rewards();
  void slice_reference(PACKAGE_SET set, std::unordered_map<Name, unsigned>& reference);

  // Criteria: the soft clauses of one criterion on its level. attr is the
  // property index of SUM, -1 otherwise.
  void encode_solution_set(uint64_t level, bool maximise, AGGREGATE_FUNCTION function,
                           int64_t attr);
  void encode_request_set(uint64_t level, bool maximise, AGGREGATE_FUNCTION function, int64_t attr);
  void encode_changed(uint64_t level, bool maximise, AGGREGATE_FUNCTION function, int64_t attr);
  void encode_new(uint64_t level, bool maximise, AGGREGATE_FUNCTION function, int64_t attr);
  void encode_removed(uint64_t level, bool maximise, AGGREGATE_FUNCTION function, int64_t attr);
  void encode_up(uint64_t level, bool maximise, AGGREGATE_FUNCTION function, int64_t attr);
  void encode_down(uint64_t level, bool maximise, AGGREGATE_FUNCTION function, int64_t attr);
  void encode_solution_aligned(uint64_t level, bool maximise, int64_t attr1, int64_t attr2);
  // Of the installed units of the set, the recommendations each leaves
  // unmet, and the packages installed for later alternatives.
  void encode_unsat_recommends(uint64_t level, bool maximise, PACKAGE_SET set);
  void encode_unsat_first_alternatives(uint64_t level, bool maximise, PACKAGE_SET set);
  // Of each pair of values (attr1, attr2) of the set's installed units (a
  // source and its version): the names installed before with a unit of attr1
  // that have a unit of both values later than their installed ones, left
  // where they are (apt brings them along).
  void encode_unsat_siblings(uint64_t level, bool maximise, PACKAGE_SET set, int64_t attr1,
                             int64_t attr2);
  // Whether an installed unit belongs to the set: every one to the solution,
  // a unit of a name not installed before to new, one not installed before
  // to changed, one above (below) its name's reference version to up
  // (down), one of a name an install or upgrade item names to request.
  bool installed_in_set(const InstallableUnit* u, PACKAGE_SET set);
  // Appends the admitted units that meet r: of its name at a version it
  // accepts, and those that provide it (unversioned, or at such a version).
  void units_meeting(const PackageVersions& r, std::vector<const InstallableUnit*>& out);
  void encode_not_up_to_date(uint64_t level, bool maximise);
  // What each level's cost means as the value of its criterion.
  std::vector<LevelValue> level_values;

  // Requests.
  bool find_latest_installed_version_in_original_problem(Name name, unsigned& out) const;
  bool latest_installed_feature_version(Name name, unsigned& out) const;
  bool installed_unversioned_provider(Name name) const;
  // The versions below w are excluded, at most one of the others holds.
  void atmost_1(Name name, unsigned w);
  // Pairwise clauses up to the settings' limit, a sequential ladder beyond.
  void at_most_one(const LitVector& literals);
  void atmost_1_feature(Name name, unsigned w);

  bool is_feature(Name name) const { return providers.versions_of(name) != nullptr; }
  int64_t feature_literal(Name name, unsigned version) const {
    return get_package_version_variable(PackageVersion(name, version));
  }
  void emit(LitVector& clause) {
    if (guard != 0) clause.push_back(-guard);
    solver.output_clause(clause);
  }
  // The item whose clauses follow (when explaining): its guard, the same for
  // the same origin and request.
  void begin_item(const char* origin, const PackageVersions& r);
  void end_item() { guard = 0; }
  void protect(Name name);
  void require(const PackageVersions& r, const char* origin);
  void emit_unit(int64_t a);
  void emit_binary(int64_t a, int64_t b);
  int64_t guard = 0;  // nonzero while an item's or a relation's clauses are emitted
  // The relation whose clauses follow (with explain_relations).
  void begin_relation(const InstallableUnit* u, RelationKind kind, size_t index);
  std::unordered_map<std::string, size_t> item_index;
  std::unordered_map<Name, std::vector<int64_t>> protect_guards;  // items that protect a name
  // COUNT: soft (wanted, 1); SUM: the unit's value of attr as the weight, the
  // literal negated for a negative value.
  void weigh_unit(const InstallableUnit* u, int64_t wanted, uint64_t level,
                  AGGREGATE_FUNCTION function, int64_t attr);
  // The soft clause of a criterion's term a: (wanted, a), or (-wanted, -a)
  // for a negative a; the level's value offset follows.
  void weigh(int64_t wanted, uint64_t level, Weight a);
  void count_unadmitted(uint64_t level, const Objective& o);
  // A unit's term in a counted criterion: 1, or its value of the property.
  static int64_t criterion_term(const Objective& o, const InstallableUnit* u);
  void encode_beyond_reference(const std::unordered_map<Name, unsigned>& reference, bool above,
                               uint64_t level, bool maximise, AGGREGATE_FUNCTION function,
                               int64_t attr);
  void conflict_all(InstallableUnit* u, const PackageVersions& r);
  // The range translations share one scan; up: versions >= v, else <= v.
  bool range_literals(Name name, unsigned v, bool up, bool negate, LitVector& out);
  void process_require_up(Name name, std::vector<unsigned>& bounds, bool feature);
  void process_require_down(Name name, std::vector<unsigned>& bounds, bool feature);
  void process_disable_up(Name name, std::vector<unsigned>& bounds, bool feature);
  void process_disable_down(Name name, std::vector<unsigned>& bounds, bool feature);
  // Candidate versions of a name in ascending order, with their literals.
  void candidates(Name name, std::vector<unsigned>& versions, LitVector& literals) const;

  UnitCompleter* completer = nullptr;           // reads what units leave for later
  std::vector<InstallableUnit*> pending_units;  // admitted, not yet followed
  bool draining = false;
};
