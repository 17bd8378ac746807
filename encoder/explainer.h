// Why a request cannot be met, and why a plan lets installed packages go:
// smallest sets of request items and package relations that cannot all hold,
// found on the guarded clauses of an explained encoding (EncoderSettings),
// in the package manager's own names and versions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/common_types.h"
#include "encoder/encoder.h"

// Names and versions as the package manager knows them: the version of a
// stanza's "number" (apt) or "opam-version" (opam) property when it has one.
// Before reading, so that the stanzas keep those properties.
void keep_version_properties(PropertyNames& properties);

class Explainer {
 public:
  // seconds: the processor time that explain_changes may take.
  Explainer(const Encoder& encoder, double seconds) : encoder(encoder), seconds(seconds) {}

  // After a failure: a smallest set of request items and relations that
  // cannot all hold (without any one of them the rest can), and its lines:
  // "c conflict: " with the items, then one line per relation ("c   P 1.2
  // depends on ...", "... conflicts with ...", "... provides ...").
  // Empty when there is none to give.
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
  std::string shown_name(Name name) const;
  std::string shown_version(const InstallableUnit* u) const;
  std::string shown_request(const PackageVersions& r) const;
  std::string relation_text(const Encoder::Relation& r) const;

 private:
  std::vector<int64_t> explanation_guards() const;
  void chain(const std::vector<size_t>& conflict, const std::vector<std::vector<bool>>& witnesses,
             const std::string& prefix, Explanation& e, std::vector<std::string>& labels,
             std::vector<std::string>& lines) const;

  const Encoder& encoder;
  double seconds;
};
