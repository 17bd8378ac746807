// Optimisation criteria: records, texts, the predefined lists and the parser of
// user-defined specifications such as "-count(removed),-sum(solution,installedsize)".
#pragma once

#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

enum AGGREGATE_FUNCTION : uint32_t {
  COUNT = 0,
  SUM = 1,
  ALIGNED = 2,
  UNSAT_RECOMMENDS = 3,
  NOT_UP_TO_DATE = 4,
  UNSAT_FIRST_ALTERNATIVES = 5,  // dependencies not met by their first alternative
  // names installed before, of the same first property (a source) as a
  // package of the set, not brought to its second (the source's version)
  UNSAT_SIBLINGS = 6,
};

enum PACKAGE_SET : uint32_t {
  SOLUTION = 0,
  CHANGED = 1,
  NEW = 2,
  REMOVED = 3,
  UP = 4,
  DOWN = 5,
  REQUEST = 6,  // the packages of the solution whose names the install and upgrade items name
};

struct Objective {
  bool maximize = false;
  AGGREGATE_FUNCTION function = COUNT;
  PACKAGE_SET set = SOLUTION;
  int64_t property = -1;    // SUM: index in the sizes of PropertyNames
  int64_t attribute1 = -1;  // ALIGNED, UNSAT_SIBLINGS: index in the strings of PropertyNames
  int64_t attribute2 = -1;  // ALIGNED, UNSAT_SIBLINGS: index in the strings of PropertyNames
};

// Names of the numeric (summed) and string properties a run reads: those of
// its criteria, and the strings explanations show; the position of a name
// is its index in criteria, tokens and unit arrays.
struct PropertyNames {
  std::vector<std::string> sizes;
  std::vector<std::string> strings;
  // Index of the first equal name, appended if absent.
  int64_t size_index(const std::string& name);
  int64_t string_index(const std::string& name);
  // Index of the string property, -1 when it is not read.
  int64_t find_string(const std::string& name) const;
};

const char* to_string_af(AGGREGATE_FUNCTION f);  // "COUNT", ...; "ERROR" out of range
const char* to_string_ps(PACKAGE_SET s);         // "SOLUTION", ...; "ERROR" out of range
// e.g. "-SUM(SOLUTION, installedsize)"
std::string to_string(const Objective& o, const PropertyNames& properties);
std::ostream& print(const std::vector<Objective>& criteria, const PropertyNames& properties,
                    std::ostream& out);

// Appends the criteria of a user-defined criteria text to out, their
// properties to properties. On a syntax error, reports the position with a
// caret on errors (none when null) and returns false.
bool parse_lexicographic_specification(const char* text, std::vector<Objective>& out,
                                       PropertyNames& properties,
                                       std::ostream* errors = &std::cerr);

// The predefined criteria lists, by name, as criteria texts.
struct PredefinedCriteria {
  const char* name;
  const char* text;
};
extern const PredefinedCriteria kPredefinedCriteria[];
extern const size_t kPredefinedCriteriaCount;

// The criterion option as a list: a predefined name, "" (no criteria) or a
// user-defined criteria text. False when the text is rejected.
bool make_criteria(const std::string& criterion, std::vector<Objective>& out,
                   PropertyNames& properties);
