// Diagnostic text forms of reference lists, conjunctions and feature lists.
#pragma once

#include <ostream>
#include <vector>

#include "package/pack_ver.h"

namespace collection_printing {

// "a, b>=2, c=1"
std::ostream& print(const std::vector<PackageVersions>& refs, std::ostream& out);
// Disjunctions as above, joined by " & ".
std::ostream& print(const Conjunction& cnf, std::ostream& out);
// "[x,1], [y,0]"
std::ostream& print(const std::vector<PackageVersion>& features, std::ostream& out);

}  // namespace collection_printing
