// Why a request cannot be met, and why a plan lets installed packages go:
// smallest sets of request items and package relations that cannot all hold,
// found on the guarded clauses of an explained encoding (EncoderSettings),
// in the package manager's own names and versions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/common_types.h"
#include "encoder/encoder.h"

// Names and versions as the package manager knows them: the version of a
// stanza's "number" (apt) or "opam-version" (opam) property when it has one.
// Before reading, so that the stanzas keep those properties.
void keep_version_properties(PropertyNames& properties);

// A package manager's own words for the model's names and versions, where
// its document does not carry them as properties (apt's scenarios).
class PackageManagerTerms {
 public:
  virtual ~PackageManagerTerms() = default;
  virtual std::string name(std::string_view model_name) const = 0;
  // The text of a version number, a unit's or a bound's.
  virtual std::string version(unsigned number) const = 0;
  // A relation's target: the shown name, the operator, the shown version.
  virtual std::string bound(const std::string& name, version_operators::Operator op,
                            const std::string& version) const = 0;
};

class Explainer {
 public:
  // seconds: the processor time that explain_changes may take; terms, when
  // given, name what the explanations show.
  Explainer(const Encoder& encoder, double seconds, const PackageManagerTerms* terms = nullptr)
      : encoder(encoder), seconds(seconds), terms(terms) {}

  // After a failure: a smallest set of request items and relations that
  // cannot all hold (without any one of them the rest can), and its lines:
  // "c conflict: " with the items, then one line per relation ("c   P 1.2
  // depends on ...", "... conflicts with ...", "... provides ..."), and
  // with explain_relations the way out: "c way out: without ITEMS, the rest
  // of the request can be met". Empty when there is none to give.
  struct Explanation {
    std::vector<size_t> items;      // places in the encoder's guarded items
    std::vector<size_t> relations;  // places in the encoder's guarded relations
    std::string text;
  };
  Explanation explain_failure() const;
  // After a solution (with explain_relations): for each installed unit the
  // plan removes or replaces by another version, one "c why: " line, and
  // below it the chain of what forbids keeping it, or the criterion that
  // keeping it makes worse with both costs (one more solve each), within
  // the seconds given; a line says so when they run out.
  struct Reason {
    const InstallableUnit* unit;  // the installed unit that goes
    bool forbidden = false;       // keeping it cannot hold: chain says why
    Explanation chain;            // (its text is in text)
    std::string text;             // its lines
  };
  std::vector<Reason> explain_changes() const;

  // The name with its %XX escapes decoded; the version as the package
  // manager writes it (see keep_version_properties), else the CUDF version.
  // A bound at a version no stanza of its name has: that of another stanza
  // where the numbers are the universe's (apt-cudf's), else the known
  // versions around it ("(between 1.2 and 1.4)").
  std::string shown_name(Name name) const;
  std::string shown_version(const InstallableUnit* u) const;
  std::string shown_request(const PackageVersions& r) const;
  // A request item as the explanations name it ("install a >= 1.2").
  std::string shown_item(const Encoder::RequestItem& item) const {
    return item.origin + shown_request(item.request);
  }
  std::string relation_text(const Encoder::Relation& r) const;

 private:
  std::vector<int64_t> explanation_guards() const;
  void chain(const std::vector<size_t>& conflict, const std::vector<std::vector<bool>>& witnesses,
             const std::string& prefix, Explanation& e, std::vector<std::string>& labels,
             std::vector<std::string>& lines, const InstallableUnit* from = nullptr) const;

  std::string difference(const InstallableUnit* kept, const std::vector<bool>& with) const;
  std::string way_out(const std::vector<int64_t>& guards,
                      const std::vector<size_t>& conflict_items) const;
  // The shown version of a number that no unit of the name has.
  std::string bound_version(Name name, unsigned version) const;

  const Encoder& encoder;
  double seconds;
  const PackageManagerTerms* terms;
  // The universe's units with a shown version, by version: made at the
  // first bound_version that needs it.
  mutable std::vector<std::pair<unsigned, const InstallableUnit*>> by_version;
  mutable bool by_version_made = false;
  // The texts of the universe's names, made when a virtual name is first shown.
  mutable std::unordered_set<std::string> names;
  mutable bool names_made = false;
};
