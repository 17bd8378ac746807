// The actions of the CUDF grammar.
//
// Parser assembles what several stanzas share (names, version numbers,
// operators, reference lists, the conjunctive form of dependencies) and
// interns package names; every decision about the universe is left to a
// subclass through the pure virtual actions, called by the grammar in input
// order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/name.h"
#include "package/pack_ver.h"

class Parser {
 public:
  explicit Parser(NameTable& names);
  virtual ~Parser() = default;

  virtual void start_package() = 0;
  virtual void close_package() = 0;
  virtual void end_processed_package_version() = 0;
  virtual void close_universe() = 0;
  virtual void close_input() = 0;
  virtual void package_provides() = 0;
  virtual void package_conflicts() = 0;
  virtual void package_depends() = 0;
  virtual void package_recommends() = 0;
  virtual void package_keep() = 0;
  virtual void package_installed(bool value) = 0;
  virtual void package_size(unsigned long index, long long value) = 0;
  virtual void package_attr(unsigned long index, char* text) = 0;  // takes the text
  virtual void request_install() = 0;
  virtual void request_remove() = 0;
  virtual void upgrade() = 0;

  // The grammar's own actions. The number texts they take belong to the
  // lexer.
  void action_package_name(const char* text);
  void action_version(const char* text);
  void action_size(unsigned long index, const char* text);
  void action_first_literal();
  void action_next_literal();
  void action_first_disjunction();
  void action_next_disjunction();
  void action_CNF_true();
  void action_CNF_false();

  Name current_name;
  unsigned version_value = 0;
  int64_t size_value = 0;
  version_operators::Operator current_op = version_operators::NONE;
  KeepValue keep_value = KEEP_NONE;
  PackageVersions current_versions;
  PackageVersion current_feature;
  std::vector<PackageVersion> feature_list;
  Conjunction cnf;  // the conjunction being read; subclasses may move its disjunctions out
  Disjunction current_disjunction;
  // Empties cnf, keeping its disjunctions' storage for the next ones.
  void recycle_cnf();
  std::vector<PackageVersions> versions_list;
  NameTable& names;

 private:
  std::vector<Disjunction> spare_disjunctions;  // emptied, with their storage
  void take_disjunction();
};

// One parse as the grammar sees it: the action object, whether the request
// stanza is complete, and the first syntax error with the line of the token
// where it was found.
class GrammarRun {
 public:
  explicit GrammarRun(Parser& actions) : actions(actions) {}

  Parser& actions;
  bool request_complete = false;
  unsigned line = 0;  // the line of the token being parsed
  std::string error;  // empty while there is none
  unsigned error_line = 0;
  void syntax_error(const char* message) {
    if (!error.empty()) return;
    error = message;
    error_line = line;
  }
};

// A heap copy of an interned name's text, for actions that take a text.
char* text_of(const NameData* name);

// Decimal text as the C library's "%d" / "%ld" read it, with defined results:
// sizes saturate to the 64-bit range. False when the text does not start with a
// number, and for a version outside 0 to 4294967295 (never wrapped: a wrapped
// bound would change what a dependency means).
bool read_version_number(const char* text, unsigned& out);
bool read_size_number(const char* text, int64_t& out);
