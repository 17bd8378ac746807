// Parser actions that fill one InstallableUnit per package stanza.
//
// What happens to a finished unit and to the request lines is left to
// subclasses: the universe builder hands them to the encoder, tools and tests
// may simply keep them.
#pragma once

#include <cstdint>
#include <vector>

#include "cudf/parser.h"
#include "package/encoder_types.h"

class UnitBuilder : public Parser {
 public:
  void start_package() override;
  // Checks that no earlier stanza had the same name and version (a
  // ReadException naming it otherwise), then hands the unit on.
  void close_package() final;
  void end_processed_package_version() override;
  void package_provides() override;
  void package_conflicts() override;
  void package_depends() override;
  void package_recommends() override;
  void package_keep() override;
  void package_installed(bool value) override;
  void package_size(unsigned long index, long long value) override;
  void package_attr(unsigned long index, char* text) override;

 protected:
  // Receives every finished unit, in input order.
  virtual void take_unit(InstallableUnit* unit) = 0;

  InstallableUnit* current_unit = nullptr;  // the unit of the stanza being read
  // Frees the duplicate-stanza set once the last stanza is read.
  void release_reading_tables() { std::vector<Seen>().swap(seen); }

 private:
  // The name and version of every stanza so far, in an open-addressing set
  // (a null name marks a free slot): one probe of a flat array per stanza.
  struct Seen {
    const char* name;  // the interned text: one pointer per name
    unsigned version;
    uint32_t hash;  // low half of the package version's hash
  };
  std::vector<Seen> seen = std::vector<Seen>(1024, Seen{nullptr, 0, 0});
  size_t seen_count = 0;
  // Records the stanza's name and version; false when an earlier stanza had them.
  bool first_stanza(const PackageVersion& p);
  size_t seen_slot(const char* name, unsigned version, uint32_t hash) const;
};

// Keeps every unit and counts the request lines: for tools and tests that read
// a document without encoding it.
class UnitCollector : public UnitBuilder {
 public:
  void close_universe() override {}
  void close_input() override { complete = true; }
  void request_install() override { ++request_lines; }
  void request_remove() override { ++request_lines; }
  void upgrade() override { ++request_lines; }

  std::vector<InstallableUnit*> units;
  size_t request_lines = 0;
  bool complete = false;  // the request stanza was read to its end

 protected:
  void take_unit(InstallableUnit* unit) override { units.push_back(unit); }
};
