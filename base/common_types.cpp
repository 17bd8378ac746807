// Criteria texts, predefined lists and the parser of user-defined criteria.
#include "base/common_types.h"

#include <cstring>
#include <iostream>

// Turns criteria texts into lists of Objective and formats such lists for display. make_criteria
// swaps a predefined name for its text, and parse_lexicographic_specification then reads one
// signed criterion after another. The parsing helpers share one position by reference: on success
// it stands after what was read, on failure it is where the error caret goes. Property names
// become indices into the PropertyNames passed in, so an objective can be printed only with the
// tables it was parsed with.
const char* to_string_af(AGGREGATE_FUNCTION f) {
  // Indexed by enumerator value, so the order must follow AGGREGATE_FUNCTION; a new last
  // enumerator needs a text here and a new bound below.
  static const char* const texts[] = {"COUNT",          "SUM",
                                      "ALIGNED",        "UNSAT_RECOMMENDS",
                                      "NOT_UP_TO_DATE", "UNSAT_FIRST_ALTERNATIVES",
                                      "UNSAT_SIBLINGS"};
  return f <= UNSAT_SIBLINGS ? texts[f] : "ERROR";
}

const char* to_string_ps(PACKAGE_SET s) {
  static const char* const texts[] = {"SOLUTION", "CHANGED", "NEW",    "REMOVED",
                                      "UP",       "DOWN",    "REQUEST"};
  // The enum's underlying type is unsigned, so the upper bound is the only check needed.
  return s <= REQUEST ? texts[s] : "ERROR";
}

// For display only: the parser takes lower-case keywords and would reject this upper-case text.
// The indices are not checked, so a SUM left at the default property -1 must not get here.
std::string to_string(const Objective& o, const PropertyNames& properties) {
  std::string s = o.maximize ? "+" : "-";
  s += to_string_af(o.function);
  s += "(";
  s += to_string_ps(o.set);
  if (o.function == SUM) {
    s += ", " + properties.sizes[o.property];
  } else if (o.function == ALIGNED || o.function == UNSAT_SIBLINGS) {
    s += ", " + properties.strings[o.attribute1] + ", " + properties.strings[o.attribute2];
  }
  s += ")";
  return s;
}

std::ostream& print(const std::vector<Objective>& criteria, const PropertyNames& properties,
                    std::ostream& out) {
  const char* sep = "";
  for (const Objective& o : criteria) {
    out << sep << to_string(o, properties);
    sep = ",";
  }
  return out;
}

namespace {

int64_t find_in(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int64_t>(i);
  return -1;
}

// Names are only ever appended, so indices already stored in objectives stay valid. With sizes
// holding just "installedsize", asking for "size" gives 1, and asking again still gives 1.
int64_t index_in(std::vector<std::string>& names, const std::string& name) {
  const int64_t found = find_in(names, name);
  if (found >= 0) return found;
  names.push_back(name);
  return static_cast<int64_t>(names.size() - 1);
}

}  // namespace

int64_t PropertyNames::size_index(const std::string& name) { return index_in(sizes, name); }
int64_t PropertyNames::string_index(const std::string& name) { return index_in(strings, name); }
int64_t PropertyNames::find_string(const std::string& name) const { return find_in(strings, name); }

namespace {

// The rest of keyword after its first character must follow at pos; advances
// past every matching character.
bool match(const char* keyword_rest, const char* text, size_t& pos) {
  // On a mismatch pos stays at the offending character: "-cuont(new)" puts the caret under the
  // "u". The terminator differs from every keyword character, so the loop cannot run past the end
  // of text.
  for (; *keyword_rest != '\0'; ++keyword_rest, ++pos)
    if (text[pos] != *keyword_rest) return false;
  return true;
}

// out is set before the rest of the keyword is checked, so it means something only when true is
// returned.
bool parse_aggregate_function(const char* text, size_t& pos, AGGREGATE_FUNCTION& out) {
  switch (text[pos++]) {
    case 'a':
      out = ALIGNED;
      return match("ligned", text, pos);
    case 'c':
      out = COUNT;
      return match("ount", text, pos);
    case 'n':
      out = NOT_UP_TO_DATE;
      return match("otuptodate", text, pos);
    case 's':
      out = SUM;
      return match("um", text, pos);
    case 'u':
      out = UNSAT_RECOMMENDS;
      // unsatrecommends is apt-cudf's spelling
      if (text[pos] == 'n' && std::strncmp(text + pos, "nsatrecommends", 14) == 0)
        return match("nsatrecommends", text, pos);
      // A prefix is enough to choose the keyword; match then checks all of it. A typo near the
      // end, as in "unsat_first_x", thus gets its caret at the "x" and not back at the "f".
      if (std::strncmp(text + pos, "nsat_first", 10) == 0) {
        out = UNSAT_FIRST_ALTERNATIVES;
        return match("nsat_first_alternatives", text, pos);
      }
      if (std::strncmp(text + pos, "nsat_sib", 8) == 0) {
        out = UNSAT_SIBLINGS;
        return match("nsat_siblings", text, pos);
      }
      return match("nsat_recommends", text, pos);
    default:
      // Steps back so that the caret marks the unknown letter, or the end of the text.
      --pos;
      return false;
  }
}

bool parse_package_set(const char* text, size_t& pos, PACKAGE_SET& out) {
  switch (text[pos++]) {
    case 'c':
      out = CHANGED;
      return match("hanged", text, pos);
    case 'd':
      out = DOWN;
      return match("own", text, pos);
    case 'n':
      out = NEW;
      return match("ew", text, pos);
    case 'r':
      // "request" and "removed" differ only from the third letter. The second lookup happens only
      // after an "e", so it never reads beyond the terminator.
      if (text[pos] == 'e' && text[pos + 1] == 'q') {
        out = REQUEST;
        return match("equest", text, pos);
      }
      out = REMOVED;
      return match("emoved", text, pos);
    case 's':
      out = SOLUTION;
      return match("olution", text, pos);
    case 'u':
      out = UP;
      return match("p", text, pos);
    default:
      --pos;
      return false;
  }
}

// The short forms of the MISC competition's criteria language, as users write
// them in apt-cudf.conf: removed, new, changed (counted), notuptodate and
// unsat_recommends (of the solution), and sum(PROPERTY) over the solution.
// True when one starts at pos; pos is then left after it.
bool parse_short_form(const char* text, size_t& pos, Objective& o, PropertyNames& properties) {
  // Scans with a separate index: pos must not move on failure, because parse_criterion then tries
  // the long form from the same place.
  size_t end = pos;
  while (text[end] != '\0' && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_')) ++end;
  const std::string word(text + pos, end - pos);
  if (word == "sum" && text[end] == '(') {
    size_t close = end + 1;
    while (text[close] != '\0' && text[close] != ')' && text[close] != ',') ++close;
    const std::string property(text + end + 1, close - end - 1);
    size_t at = 0;
    // "sum(solution)" is refused here so that the long form reports the missing comma. A name that
    // merely begins like a set, such as "newsize", passes, since the set parser stops at 3 of its
    // 7 characters.
    PACKAGE_SET set;
    // the long form, with its set (or a set without its property)
    if (text[close] != ')' || property.empty() ||
        (parse_package_set(property.c_str(), at, set) && at == property.size()))
      return false;
    o.function = SUM;
    o.set = SOLUTION;
    o.property = properties.size_index(property);
    pos = close + 1;
    return true;
  }
  // A word with a parenthesis, such as "count(new)", belongs to the long form.
  if (text[end] == '(') return false;
  o.set = SOLUTION;
  if (word == "removed" || word == "new" || word == "changed") {
    o.function = COUNT;
    o.set = word == "removed" ? REMOVED : word == "new" ? NEW : CHANGED;
  } else if (word == "notuptodate") {
    o.function = NOT_UP_TO_DATE;
  } else if (word == "unsat_recommends" || word == "unsatrecommends") {
    o.function = UNSAT_RECOMMENDS;
  } else {
    return false;
  }
  pos = end;
  return true;
}

// The characters from pos up to the delimiter or the end; pos is left there.
std::string read_to(char delimiter, const char* text, size_t& pos) {
  // Takes any character, spaces included; callers must check for an empty result and for the
  // delimiter.
  const size_t start = pos;
  while (text[pos] != '\0' && text[pos] != delimiter) ++pos;
  return std::string(text + start, pos - start);
}

bool report(const char* text, size_t pos, std::ostream* errors) {
  if (errors != nullptr)
    *errors << "parsing problem on:" << std::endl
            << text << std::endl
            << std::string(pos, ' ') << "^" << std::endl;
  return false;
}

// One criterion starting with its sign; pos is left after its ")".
bool parse_criterion(const char* text, size_t& pos, bool separated, Objective& o,
                     PropertyNames& properties) {
  if (text[pos] != '+' && text[pos] != '-') return false;
  o.maximize = text[pos++] == '+';
  // Checked after the sign is consumed, so in "-new-changed" the caret lands under the "c", where
  // the second criterion lacks its comma.
  if (!separated) return false;
  // Must come first: parse_aggregate_function moves pos even when it fails, and would take the "n"
  // of "new" for "notuptodate".
  if (parse_short_form(text, pos, o, properties)) return true;
  if (!parse_aggregate_function(text, pos, o.function)) return false;
  if (o.function == COUNT && text[pos] == '[') {
    // opam's (and mccs's) count[PROPERTY,SET]: the sum of the property over the set
    ++pos;
    const std::string property = read_to(',', text, pos);
    // A "]" in the name means the comma found lies beyond the bracket, as in
    // "count[size],-count(new)".
    if (text[pos] != ',' || property.empty() || property.find(']') != std::string::npos)
      return false;
    ++pos;
    if (!parse_package_set(text, pos, o.set)) return false;
    if (text[pos] != ']') return false;
    ++pos;
    // "count[installedsize,solution]" ends up the same as "sum(solution,installedsize)".
    o.function = SUM;
    o.property = properties.size_index(property);
    return true;
  }
  if (text[pos] != '(') return false;
  ++pos;
  if (!parse_package_set(text, pos, o.set)) return false;
  // A property name is never empty: the caret then points after the comma.
  if (o.function == SUM) {
    if (text[pos] != ',') return false;
    ++pos;
    const std::string property = read_to(')', text, pos);
    if (property.empty()) return false;
    o.property = properties.size_index(property);
  } else if (o.function == ALIGNED || o.function == UNSAT_SIBLINGS) {
    if (text[pos] != ',') return false;
    ++pos;
    const std::string first = read_to(',', text, pos);
    if (first.empty() || text[pos] != ',') return false;
    ++pos;
    const std::string second = read_to(')', text, pos);
    if (second.empty()) return false;
    o.attribute1 = properties.string_index(first);
    o.attribute2 = properties.string_index(second);
  }
  // Also rejects an extra argument, as in "count(new,x)", and a name that ran to the end of the
  // text.
  if (text[pos] != ')') return false;
  ++pos;
  return true;
}

}  // namespace

// On failure, out and properties keep what was added before the error, so a caller that goes on
// must discard them.
bool parse_lexicographic_specification(const char* text, std::vector<Objective>& out,
                                       PropertyNames& properties, std::ostream* errors) {
  size_t pos = 0;
  bool separated = true;
  if (text[0] == '\0') return true;
  for (;;) {
    // A new object each round, so that indices a criterion does not use stay -1.
    Objective o;
    if (!parse_criterion(text, pos, separated, o, properties)) return report(text, pos, errors);
    out.push_back(o);
    if (text[pos] == '\0') return true;
    // A missing comma is only noted here; the next parse_criterion call rejects it. After a comma
    // another criterion must follow, so "-new," fails at the end of the text.
    if (text[pos] == ',')
      ++pos;
    else
      separated = false;
  }
}

// Each text is parsed only when its name is chosen, so a syntax error in one shows up only then.
const PredefinedCriteria kPredefinedCriteria[] = {
    {"paranoid", "-count(removed),-count(changed)"},
    {"paranoid-size", "-count(removed),-sum(solution,installedsize),-count(changed)"},
    {"embedded", "-sum(solution,installedsize),-count(removed)"},
    {"trendy", "-count(removed),-notuptodate(solution),-unsat_recommends(solution),-count(new)"},
    {"trendy-size",
     "-count(removed),-sum(solution,installedsize),-notuptodate(solution),"
     "-unsat_recommends(solution),-count(new)"},
    {"dist-upgrade",
     "-notuptodate(solution),-aligned(solution,source,sourceversion),"
     "-unsat_recommends(solution),-count(new)"},
    {"upgrade",
     "-count(down),-notuptodate(solution),-aligned(solution,source,sourceversion),"
     "-unsat_recommends(solution),-count(new)"},
    {"slowlink",
     "-sum(changed,installedsize),-count(removed),-notuptodate(solution),-count(changed)"},
};
// Computed here because the header declares the array without a size, and sizeof would not work
// there.
const size_t kPredefinedCriteriaCount = sizeof kPredefinedCriteria / sizeof kPredefinedCriteria[0];

// Names must match exactly. A misspelt one is parsed as criteria and fails at its first character,
// since a criterion starts with a sign.
bool make_criteria(const std::string& criterion, std::vector<Objective>& out,
                   PropertyNames& properties) {
  for (const PredefinedCriteria& p : kPredefinedCriteria)
    if (criterion == p.name) return parse_lexicographic_specification(p.text, out, properties);
  return parse_lexicographic_specification(criterion.c_str(), out, properties);
}
