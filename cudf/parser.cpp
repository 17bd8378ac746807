// Shared parser actions: interning, numbers, conjunctive forms.
#include "cudf/parser.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/fatal_error.h"

namespace {

// Leading white space, an optional sign, digits; saturates at the 64-bit range.
bool read_long(const char* text, int64_t& out) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

bool read_version_number(const char* text, unsigned& out) {
  int64_t value;
  if (!read_long(text, value) || value < 0 || value > int64_t(UINT32_MAX)) return false;
  out = static_cast<unsigned>(value);
  return true;
}

bool read_size_number(const char* text, int64_t& out) { return read_long(text, out); }

Parser::Parser(NameTable& names) : current_feature(Name(), 0), names(names) {}

char* text_of(const NameData* name) {
  char* copy = new char[name->length + 1];
  std::memcpy(copy, name->text(), name->length + 1);
  return copy;
}

void Parser::action_package_name(const char* text) {
  current_name = names.intern(text, std::strlen(text));
}

void Parser::action_version(const char* text) {
  if (!read_version_number(text, version_value))
    throw input_error(std::string("Invalid version number: ") + text);
}

void Parser::action_size(unsigned long index, const char* text) {
  if (!read_size_number(text, size_value))
    throw input_error(std::string("Invalid size number: ") + text);
  package_size(index, size_value);
}

void Parser::action_first_literal() {
  current_disjunction.clear();
  current_disjunction.push_back(current_versions);
}

void Parser::action_next_literal() { current_disjunction.push_back(current_versions); }

// A stanza's disjunctions come and go by the hundred thousand: their vectors
// pass between cnf, the one being read and a spare list instead of being
// allocated for each.
void Parser::recycle_cnf() {
  for (Disjunction& d : cnf) {
    d.clear();
    spare_disjunctions.push_back(std::move(d));
  }
  cnf.clear();
}

void Parser::take_disjunction() {
  cnf.emplace_back();
  cnf.back().swap(current_disjunction);
  if (!spare_disjunctions.empty()) {
    current_disjunction.swap(spare_disjunctions.back());
    spare_disjunctions.pop_back();
  }
}

void Parser::action_first_disjunction() {
  recycle_cnf();
  take_disjunction();
}

void Parser::action_next_disjunction() { take_disjunction(); }

void Parser::action_CNF_true() { recycle_cnf(); }

void Parser::action_CNF_false() {
  recycle_cnf();
  cnf.emplace_back();
}
