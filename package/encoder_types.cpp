// Registries of units and versions.
#include "package/encoder_types.h"

void record_version(NameToVersions& map, Name name, unsigned version) {
  map[name].push_back(version);
}

void record_unit(VersionToUnits& map, const PackageVersion& key, InstallableUnit* unit) {
  map[key].push_back(unit);
}

void record_unit(NameToUnits& map, InstallableUnit* unit) { map[unit->name].push_back(unit); }

bool installed_version_bound(const VersionUnits& units, bool highest, unsigned& out) {
  bool found = false;
  for (const InstallableUnit* u : units) {
    if (!u->installed) continue;
    if (!found || (highest ? u->version > out : u->version < out)) out = u->version;
    found = true;
  }
  return found;
}
