// Parser actions that fill one InstallableUnit per package stanza and hand
// each finished unit and each request line to a sink.
#pragma once

#include <cstdint>
#include <vector>

#include "base/common_types.h"
#include "cudf/parser.h"
#include "package/encoder_types.h"
#include "package/unit_sink.h"

class UnitBuilder : public Parser {
 public:
  // Units are named in names and lie in arena with their lists; a stanza's
  // sizes and strings have a place for each of properties.
  UnitBuilder(UnitSink& sink, NameTable& names, Arena& arena, const PropertyNames& properties)
      : Parser(names), sink(sink), arena(arena), properties(properties) {}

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
  void close_universe() override {}
  // Reading is over: what only served it goes before the encoding and the
  // solving need memory.
  void close_input() override;
  void request_install() override { sink.add_install(versions_list); }
  void request_remove() override { sink.add_remove(versions_list); }
  void upgrade() override { sink.add_upgrade(versions_list); }

 private:
  UnitSink& sink;
  Arena& arena;
  const PropertyNames& properties;
  InstallableUnit* current_unit = nullptr;    // the unit of the stanza being read
  std::vector<UnitDisjunction> disjunctions;  // a list's disjunctions on their way to the unit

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
