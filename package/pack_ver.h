// Package versions, versioned references, version operators and keep values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/arena.h"
#include "package/name.h"

namespace version_operators {

enum Operator : uint32_t {
  NONE = 0,
  EQUAL = 1,
  NOT_EQUAL = 2,
  GREATER_EQUAL = 3,
  GREATER = 4,
  LESS_EQUAL = 5,
  LESS = 6,
};

// Whether installed version v satisfies "op b"; unsigned comparisons. False for
// an operator outside the enumeration.
bool evaluate(unsigned v, Operator op, unsigned b);
// "", "=", "!=", ">=", ">", "<=", "<"; null for an operator outside the enumeration.
const char* to_string(Operator op);

}  // namespace version_operators

enum KeepValue : uint32_t { KEEP_NONE = 0, KEEP_VERSION = 1, KEEP_PACKAGE = 2, KEEP_FEATURE = 3 };

// "KEEP_NONE" ... "KEEP_FEATURE"; null above KEEP_FEATURE.
const char* to_string(KeepValue k);

// A name at one version; also a provided feature (version 0 = every version).
struct PackageVersion {
  PackageVersion(Name name, unsigned version)
      : name(name),
        version(version),
        hash(name.hash() ^
             static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(version)))) {}

  std::string to_string() const;  // "[name,version]"
  bool operator==(const PackageVersion& o) const { return version == o.version && name == o.name; }
  bool operator!=(const PackageVersion& o) const { return !(*this == o); }

  Name name;
  unsigned version;
  uint64_t hash;  // fixed at construction
};

struct hash_package_version {
  size_t operator()(const PackageVersion& p) const { return static_cast<size_t>(p.hash); }
};
struct eq_package_version {
  bool operator()(const PackageVersion& a, const PackageVersion& b) const { return a == b; }
};

// A name with an optional version constraint, as written in dependencies,
// conflicts and requests. version is 0 when op is NONE.
struct PackageVersions {
  PackageVersions() = default;
  PackageVersions(Name name, version_operators::Operator op, unsigned version)
      : name(name), op(op), version(version) {}

  bool operator==(const PackageVersions& o) const {
    return name == o.name && op == o.op && version == o.version;
  }
  bool operator!=(const PackageVersions& o) const { return !(*this == o); }
  // Whether a candidate at version v satisfies the constraint.
  bool accepts(unsigned v) const { return version_operators::evaluate(v, op, version); }

  Name name;
  version_operators::Operator op = version_operators::NONE;
  unsigned version = 0;
};

struct hash_package_versions {
  size_t operator()(const PackageVersions& p) const {
    return static_cast<size_t>(p.name.hash() ^ p.version ^ static_cast<uint64_t>(p.op));
  }
};

namespace std {
template <>
struct hash<PackageVersion> : hash_package_version {};
template <>
struct hash<PackageVersions> : hash_package_versions {};
}  // namespace std

// A disjunction of references (empty: can never hold) and a conjunction of
// disjunctions (empty: always holds), as the reader assembles them.
using Disjunction = std::vector<PackageVersions>;
using Conjunction = std::vector<Disjunction>;
// The same, as a package keeps them.
using UnitDisjunction = ArenaList<PackageVersions>;
using UnitConjunction = ArenaList<UnitDisjunction>;
