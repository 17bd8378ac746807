// apt's scenario (EDSP 0.5: a request stanza, then one stanza per package)
// read in one pass into the package model. Each stanza becomes one unit named
// "package:arch" ("all" is the native architecture); Debian's versions are
// numbered in Debian's order once the scenario is read, so that the unit
// version comparisons of the model follow dpkg's order. Debian's relations
// become the model's through names of their own:
//
//   "p:a"                  the package p of architecture a
//   "virtual p:a"          every package of architecture a providing p
//   "versioned p:a"        the versioned provides of p, at their versions
//   "p:any"                p of any architecture with Multi-Arch: allowed
//   "p:any:a"              the same of architecture a (a ":any" relation
//                          prefers the native architecture's, as apt does)
//   "p", "virtual p",      the same for every architecture (when there are
//   "versioned p"          several), which a conflict without a qualifier reaches
//   "foreign p", ...       p and its provides from Multi-Arch: foreign packages
//
// so that an unversioned provide never meets a versioned dependency, and a
// package's own name is only ever its own versions. A package conflicts with
// the other versions of its name (and, unless Multi-Arch: same, with its name
// in the other architectures; same ones must share their version).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "package/arena.h"
#include "package/encoder_types.h"
#include "package/name.h"
#include "package/unit_sink.h"

// What the request stanza asks.
struct ScenarioRequest {
  std::string architecture;                // native
  std::vector<std::string> architectures;  // every one apt knows, the native first
  std::vector<std::string> install, remove;
  bool upgrade_all = false;
  bool forbid_new_install = false;
  bool forbid_remove = false;
  bool strict_pinning = true;
  std::string preferences;
  // Whether it is the upgrade of apt-get upgrade (no new package, no removal)
  // or of dist-upgrade.
  bool plain_upgrade() const { return upgrade_all && forbid_new_install && forbid_remove; }
};

// One package stanza: its unit and what the answer names it by.
struct AptPackage {
  InstallableUnit* unit;
  std::string_view apt_id, package, version, architecture;  // in the reader's arena
  // Source and Source-Version, empty where they are the package's own
  std::string_view source, source_version;
  int64_t pin = 0;
  bool installed = false;
  bool candidate = false;
  bool hold = false;
  bool essential = false;
  bool automatic = false;  // APT-Automatic: installed as another's dependency
};

// The relations of a stanza (Depends, Pre-Depends, Conflicts, Breaks,
// Recommends) are checked as the stanza is read, but made into the unit's
// lists only when the encoder admits the unit (complete): most packages of a
// universe never enter the slice of a request.
class ScenarioReader : public UnitCompleter {
 public:
  ScenarioReader(std::istream& in, NameTable& names, Arena& arena)
      : in(in), names(names), arena(arena) {}

  // Reads the whole scenario. A scenario that is cut short, malformed, or
  // names what it does not have throws a FatalError whose message names the
  // line and the reason.
  void read();
  const ScenarioRequest& request() const { return request_; }
  const std::vector<AptPackage>& packages() const { return packages_; }
  // The names the request's Install items name, once delivered.
  const std::vector<Name>& requested_installs() const { return requested_installs_; }
  // The text of a version as the units number it once the scenario is
  // read (the first of those that dpkg holds equal).
  std::string_view version_text(unsigned number) const;

  // Hands the units apt lets the solver install to sink (with strict
  // pinning, the installed versions and the candidates; with
  // Forbid-New-Install, only names installed now), installed packages that
  // must stay kept (held: their version; essential, and every one under
  // Forbid-Remove: their name), then the request: each install item at its
  // candidate version, each remove item, and with Upgrade-All an upgrade
  // item for every installed name when upgrade_items (as apt-cudf asks).
  // A second delivery, to another sink, starts afresh.
  void deliver(UnitSink& sink, bool upgrade_items);
  // The numeric property kNonCandidate (at that index of the units' sizes):
  // for a version that is neither installed nor apt's candidate, 1 where its
  // pin is the highest of such versions of its name, 2 where one pin is
  // higher, and so on; 0 for the others. A criterion minimising its sum
  // prefers candidates, then higher pins, where Strict-Pinning is off.
  static constexpr const char* kNonCandidate = "apt-non-candidate";
  void weigh_non_candidates(size_t property_index);
  // The string property of that name (at that index of the units'
  // attributes), where the scenario has it: "source" and "sourceversion",
  // as apt-cudf names a stanza's Source and Source-Version. False for
  // another. A unit gets its texts with its relations, when it is admitted.
  bool fill_string_property(size_t property_index, const std::string& property);
  // The deferred relations of a unit of this scenario into its lists.
  void complete(InstallableUnit* unit) override;

 private:
  struct Field {
    std::string_view name, value;
    uint64_t line;
  };
  struct Relation {  // one alternative of a relation field
    std::string_view name, arch, version;
    version_operators::Operator op = version_operators::NONE;
    bool alternative = false;  // not the first of its group
  };

  std::istream& in;
  NameTable& names;
  Arena& arena;
  ScenarioRequest request_;
  std::vector<AptPackage> packages_;
  std::vector<Name> requested_installs_;
  uint64_t line_number = 0;
  bool multi_arch = false;

  // The stanza being read: its fields, views of the input buffer that last
  // until the next stanza is read.
  std::vector<Field> fields;
  uint64_t stanza_line = 0;
  uint64_t install_line = 0, remove_line = 0;
  std::string buffer;  // input read and not yet parsed, from buffer_start
  size_t buffer_start = 0;
  bool at_end = false;

  // Versions: each distinct text gets a number as it is met; once the
  // scenario is read, numbers become ranks in Debian's order.
  // The numbers are the ids of the versions' own name table, which holds
  // their texts for good.
  std::vector<std::string_view> version_texts;  // by number - 1
  NameTable version_table;
  // Once the scenario is read: the rank of each number (0 for 0), which
  // version_number then gives.
  std::vector<unsigned> version_rank;
  mutable std::vector<std::string_view> rank_texts;  // by rank, made when first asked
  // Each stanza's APT-ID and line, checked for repeats once all are read.
  std::vector<std::pair<std::string_view, uint64_t>> apt_ids;
  void check_apt_ids();
  // The names a relation on p of an architecture (none: of every one)
  // reaches: "p:arch", "virtual p:arch" and "versioned p:arch". Those of
  // the native architecture, most of them, are kept by the id of p in a name
  // table of its own.
  struct Targets {
    Name real, virtual_, versioned;
  };
  NameTable bare_names;
  std::vector<Targets> native_targets;
  Targets targets(std::string_view package, std::string_view arch);

  // Reads more input to the buffer, keeping what is from buffer_start on;
  // false at its end.
  bool refill();
  bool next_stanza();
  [[noreturn]] void fail(uint64_t line, const std::string& reason) const;
  void read_request();
  void read_package();
  unsigned version_number(std::string_view text, uint64_t line);
  void rank_versions();
  std::string_view keep(std::string_view text);
  Name name(std::string_view text) { return names.intern(text.data(), text.size()); }
  Name qualified(std::string_view prefix, std::string_view package, std::string_view arch);
  // The relations of a field, in a list the next call reuses.
  const std::vector<Relation>& parse_relations(const Field& f);
  std::vector<Relation> relations;
  std::string scratch;  // the text of a name being made
  // The groups of alternatives of a Depends-like field to out, and where
  // each group's alternatives begin (the package, then what provides it, as
  // two) to starts (InstallableUnit::alternative_starts).
  void add_dependencies(const Field& f, const std::string& arch, UnitConjunction& out,
                        ArenaList<uint16_t>& starts);
  std::vector<PackageVersions> group_scratch;
  std::vector<size_t> starts_scratch;
  void add_conflicts(const Field& f, const std::string& arch, ArenaList<PackageVersions>& out);
  void add_provides(const Field& f, const std::string& arch, bool foreign, InstallableUnit* u);
  // A relation field checked (its syntax, its versions numbered) and kept
  // for complete; its value is copied to the arena.
  Field deferred_field(const Field* f);
  // The relation fields of a unit left for later, by InstallableUnit::deferred - 1;
  // a field of no name is absent.
  struct DeferredRelations {
    Field depends[2], conflicts[2], recommends;
    std::string_view arch;
  };
  std::vector<DeferredRelations> deferred;
  // The indexes of the string properties source and sourceversion, -1 when unread.
  int64_t source_index = -1, source_version_index = -1;
};
