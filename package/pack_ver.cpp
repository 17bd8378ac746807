// Version operators, keep values and package version texts.
#include "package/pack_ver.h"

namespace version_operators {

bool evaluate(unsigned v, Operator op, unsigned b) {
  switch (op) {
    case NONE:
      return true;
    case EQUAL:
      return v == b;
    case NOT_EQUAL:
      return v != b;
    case GREATER_EQUAL:
      return v >= b;
    case GREATER:
      return v > b;
    case LESS_EQUAL:
      return v <= b;
    case LESS:
      return v < b;
  }
  // Reached only for a value outside the enumeration.
  return false;
}

const char* to_string(Operator op) {
  // Indexed by the operator's value, so the order must follow the enumeration: GREATER_EQUAL is 3
  // and picks ">=".
  static const char* const texts[] = {"", "=", "!=", ">=", ">", "<=", "<"};
  return op <= LESS ? texts[op] : nullptr;
}

}  // namespace version_operators

const char* to_string(KeepValue k) {
  // Same order as KeepValue, whose value is the index.
  static const char* const texts[] = {"KEEP_NONE", "KEEP_VERSION", "KEEP_PACKAGE", "KEEP_FEATURE"};
  return k <= KEEP_FEATURE ? texts[k] : nullptr;
}

std::string PackageVersion::to_string() const {
  // The name is a view, which + cannot join to a literal, hence the std::string copy.
  return "[" + std::string(name.str()) + "," + std::to_string(version) + "]";
}
