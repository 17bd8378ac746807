// Optimisation criteria: records, texts, the predefined lists and the parser of
// user-defined specifications such as "-count(removed),-sum(solution,installedsize)".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum AGGREGATE_FUNCTION : uint32_t {
  COUNT = 0,
  SUM = 1,
  ALIGNED = 2,
  UNSAT_RECOMMENDS = 3,
  NOT_UP_TO_DATE = 4,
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
  int64_t property = -1;    // SUM: index in of_names
  int64_t attribute1 = -1;  // ALIGNED: index in attr_names
  int64_t attribute2 = -1;  // ALIGNED: index in attr_names
};

// Names of the numeric (summed) and string (aligned) properties criteria use;
// the position of a name is its index in criteria, tokens and unit arrays.
extern std::vector<std::string> of_names;
extern std::vector<std::string> attr_names;

const char* to_string_af(AGGREGATE_FUNCTION f);  // "COUNT", ...; "ERROR" out of range
const char* to_string_ps(PACKAGE_SET s);         // "SOLUTION", ...; "ERROR" out of range
std::string to_string(const Objective& o);       // e.g. "-SUM(SOLUTION, installedsize)"
std::ostream& print(const std::vector<Objective>& criteria, std::ostream& out);

// Index of the first equal name in of_names / attr_names, appended if absent.
int64_t get_field_index(const std::string& name);
int64_t get_attrb_index(const std::string& name);

// Appends the criteria of a user-defined criteria text to out. On a syntax
// error, reports the position with a caret on standard error and returns false.
bool parse_lexicographic_specification(const char* text, std::vector<Objective>& out);

// The criterion option as a list: a predefined name, "" (no criteria) or a
// user-defined criteria text. False when the text is rejected.
bool make_criteria(const std::string& criterion, std::vector<Objective>& out);
