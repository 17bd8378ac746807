// Registries of units and versions.
#include "package/encoder_types.h"

void record_version(NameToVersions& map, Name name, unsigned version) {
  map[name].push_back(version);
}

void record_version(NameToVersionSet& map, Name name, unsigned version) {
  map[name].insert(version);
}

void record_unit(VersionToUnits& map, const PackageVersion& key, InstallableUnit* unit) {
  map[key].push_back(unit);
}

void record_unit(NameToUnits& map, InstallableUnit* unit) { map[unit->name].push_back(unit); }
