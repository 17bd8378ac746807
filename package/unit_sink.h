// Where a reader hands the universe and the request it reads: each unit when
// its stanza is complete, in input order, then the request lines.
#pragma once

#include <cstddef>
#include <vector>

#include "package/encoder_types.h"
#include "package/pack_ver.h"

// Reads the relations a reader left for later (InstallableUnit::deferred);
// after the call the unit's deferred is 0.
class UnitCompleter {
 public:
  virtual ~UnitCompleter() = default;
  virtual void complete(InstallableUnit* unit) = 0;
};

class UnitSink {
 public:
  virtual ~UnitSink() = default;
  // Who completes the deferred units handed over; before the first of them.
  virtual void set_completer(UnitCompleter* completer) = 0;
  virtual void add_unit(InstallableUnit* unit) = 0;
  virtual void add_install(const std::vector<PackageVersions>& list) = 0;
  virtual void add_upgrade(const std::vector<PackageVersions>& list) = 0;
  virtual void add_remove(const std::vector<PackageVersions>& list) = 0;
};

// Keeps every unit and counts the request lines: for tools and tests that read
// a document without encoding it.
class UnitCollector : public UnitSink {
 public:
  void set_completer(UnitCompleter* c) override { completer = c; }
  // Reads what every unit collected left for later.
  void complete_all() {
    for (InstallableUnit* u : units)
      if (u->deferred != 0 && completer != nullptr) completer->complete(u);
  }
  void add_unit(InstallableUnit* unit) override { units.push_back(unit); }
  void add_install(const std::vector<PackageVersions>&) override { ++request_lines; }
  void add_upgrade(const std::vector<PackageVersions>&) override { ++request_lines; }
  void add_remove(const std::vector<PackageVersions>&) override { ++request_lines; }

  std::vector<InstallableUnit*> units;
  size_t request_lines = 0;
  UnitCompleter* completer = nullptr;
};
