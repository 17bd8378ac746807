// Diagnostic text forms of package collections.
#include "package/collections.h"

namespace collection_printing {

// The separator is empty before the first item only, so an empty list prints nothing and no comma
// trails.
std::ostream& print(const std::vector<PackageVersions>& refs, std::ostream& out) {
  const char* sep = "";
  for (const PackageVersions& r : refs) {
    out << sep << r.name;
    // Without an operator the version says nothing, so the bare name is printed.
    if (r.op != version_operators::NONE) out << version_operators::to_string(r.op) << r.version;
    sep = ", ";
  }
  return out;
}

// An empty disjunction still gets its separator: a, then an empty one, then b prints "a &  & b".
std::ostream& print(const Conjunction& cnf, std::ostream& out) {
  const char* sep = "";
  for (const Disjunction& d : cnf) {
    out << sep;
    print(d, out);
    sep = " & ";
  }
  return out;
}

std::ostream& print(const std::vector<PackageVersion>& features, std::ostream& out) {
  const char* sep = "";
  for (const PackageVersion& f : features) {
    out << sep << f.to_string();
    sep = ", ";
  }
  return out;
}

}  // namespace collection_printing
