// Where a reader hands the universe and the request it reads: each unit when
// its stanza is complete, in input order, then the request lines.
#pragma once

#include <cstddef>
#include <vector>

#include "package/encoder_types.h"
#include "package/pack_ver.h"

class UnitSink {
 public:
  virtual ~UnitSink() = default;
  virtual void add_unit(InstallableUnit* unit) = 0;
  virtual void add_install(const std::vector<PackageVersions>& list) = 0;
  virtual void add_upgrade(const std::vector<PackageVersions>& list) = 0;
  virtual void add_remove(const std::vector<PackageVersions>& list) = 0;
};

// Keeps every unit and counts the request lines: for tools and tests that read
// a document without encoding it.
class UnitCollector : public UnitSink {
 public:
  void add_unit(InstallableUnit* unit) override { units.push_back(unit); }
  void add_install(const std::vector<PackageVersions>&) override { ++request_lines; }
  void add_upgrade(const std::vector<PackageVersions>&) override { ++request_lines; }
  void add_remove(const std::vector<PackageVersions>&) override { ++request_lines; }

  std::vector<InstallableUnit*> units;
  size_t request_lines = 0;
};
