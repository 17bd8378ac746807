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
  void release_reading_tables() { std::vector<uint64_t>().swap(seen); }

 private:
  // The name and version of every stanza so far, in an open-addressing set
  // of keys (0 marks a free slot): one probe of a flat array per stanza.
  std::vector<uint64_t> seen = std::vector<uint64_t>(1024, 0);
  size_t seen_count = 0;
  // A stanza's key: its name's number plus one above its version.
  static uint64_t seen_key(const PackageVersion& p) {
    return (static_cast<uint64_t>(p.name.id()) + 1) << 32 | p.version;
  }
  // Records the stanza's name and version; false when an earlier stanza had them.
  bool first_stanza(const PackageVersion& p);
  // The slot of the key: its own, or the free one where it goes.
  size_t seen_slot(uint64_t key) const;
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
