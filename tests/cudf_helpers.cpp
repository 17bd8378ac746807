// Token lists and recorded parser actions.
#include "tests/cudf_helpers.h"

#include <gtest/gtest.h>

#include <map>

#include "base/fatal_error.h"
#include "cudf/reader.h"
#include "package/collections.h"

namespace {

std::string token_name(int code) {
  static const std::map<int, std::string> names = {
      {TOK_PACKAGE_NAME, "PACKAGE_NAME"},
      {TOK_ARBITRARY_STRING, "ARBITRARY_STRING"},
      {TOK_IDENTIFIER, "IDENTIFIER"},
      {TOK_NUMBER, "NUMBER"},
      {TOK_PREAMBLE, "PREAMBLE"},
      {TOK_PACKAGE, "PACKAGE"},
      {TOK_DEPENDS, "DEPENDS"},
      {TOK_VERSION, "VERSION"},
      {TOK_NEW_LINE, "NEW_LINE"},
      {TOK_COMMA, "COMMA"},
      {TOK_EQUALS, "EQUALS"},
      {TOK_NOT_EQUALS, "NOT_EQUALS"},
      {TOK_GREATER_EQUALS, "GREATER_EQUALS"},
      {TOK_GREATER, "GREATER"},
      {TOK_LESS_EQUALS, "LESS_EQUALS"},
      {TOK_LESS, "LESS"},
      {TOK_KEEP, "KEEP"},
      {TOK_REQUEST, "REQUEST"},
      {TOK_OPEN_SQUARE, "OPEN_SQUARE"},
      {TOK_CLOSE_SQUARE, "CLOSE_SQUARE"},
      {TOK_COLON, "COLON"},
      {TOK_CONFLICTS, "CONFLICTS"},
      {TOK_INSTALLED, "INSTALLED"},
      {TOK_PROVIDES, "PROVIDES"},
      {TOK_INSTALL, "INSTALL"},
      {TOK_REMOVE, "REMOVE"},
      {TOK_UPGRADE, "UPGRADE"},
      {TOK_PIPE, "PIPE"},
      {TOK_KEEP_NONE_TOKEN, "KEEP_NONE_TOKEN"},
      {TOK_KEEP_VERSION_TOKEN, "KEEP_VERSION_TOKEN"},
      {TOK_KEEP_PACKAGE_TOKEN, "KEEP_PACKAGE_TOKEN"},
      {TOK_KEEP_FEATURE_TOKEN, "KEEP_FEATURE_TOKEN"},
      {TOK_TRUE_BANG, "TRUE_BANG"},
      {TOK_FALSE_BANG, "FALSE_BANG"},
      {TOK_BOOL_TRUE, "BOOL_TRUE"},
      {TOK_BOOL_FALSE, "BOOL_FALSE"},
      {TOK_RECOMMENDS, "RECOMMENDS"},
      {TOK_STRING_VALUE, "STRING_VALUE"},
      {TOK_SIZE_DEF, "SIZE_DEF"},
      {TOK_ATTR_DEF, "ATTR_DEF"},
  };
  // A code missing from the table still gives a readable entry, such as "?999", which makes the
  // comparison in the test fail visibly instead of stopping it.
  auto it = names.find(code);
  return it != names.end() ? it->second : "?" + std::to_string(code);
}

// The codes whose value.text is an array the caller must free. tokens_of applies delete[] to it,
// so a code belongs here only if the lexer allocates its text with new[].
bool has_text(int code) {
  switch (code) {
    case TOK_PACKAGE_NAME:
    case TOK_ARBITRARY_STRING:
    case TOK_IDENTIFIER:
    case TOK_STRING_VALUE:
      return true;
    default:
      return false;
  }
}

template <typename T>
std::string text_of(const T& collection) {
  std::ostringstream out;
  collection_printing::print(collection, out);
  return out.str();
}

}  // namespace

// Built on the first call and shared by all later ones, so names entered by one test are still
// there in the next.
NameTable& test_names() {
  static NameTable names;  // names outlive the units of every test
  return names;
}

// One arena for the whole process, like the name table: what is allocated in it stays until the
// program ends.
Arena& test_arena() {
  static Arena arena;
  return arena;
}

// Runs the lexer alone over document and gives one string per token, such as "COMMA" or
// "NUMBER(12)", so that a test can compare whole lists.
std::vector<std::string> tokens_of(const std::string& document,
                                   const std::vector<std::string>& sizes,
                                   const std::vector<std::string>& attrs) {
  std::istringstream in(document);
  Lexer lex(in, test_names());
  // The size and attribute names are registered before the first token is read, since the lexer
  // must know them to report SIZE_DEF or ATTR_DEF.
  for (const std::string& s : sizes) lex.add_size_token(s.c_str());
  for (const std::string& a : attrs) lex.add_attr_token(a.c_str());
  std::vector<std::string> out;
  YYSTYPE value;
  // Code 0 marks the end of the input. For each other code only the member of value that goes with
  // it is read.
  for (int code = lex.next(value); code != 0; code = lex.next(value)) {
    std::string t = token_name(code);
    if (code == TOK_PACKAGE_NAME || code == TOK_IDENTIFIER) {
      t += "(" + std::string(value.name->text()) + ")";
    } else if (code == TOK_NUMBER) {
      t += "(" + std::string(value.number) + ")";
    } else if (has_text(code)) {
      t += "(" + std::string(value.text) + ")";
      // The text has been copied into t, so the array can be freed; later it would be lost, as the
      // next token overwrites value.
      delete[] value.text;
    } else if (code == TOK_PREAMBLE || code == TOK_REQUEST) {
      // The text of these two comes from the lexer, not from value, and must be taken before the
      // next token is read.
      t += "(" + lex.last_token_text() + ")";
    } else if (code == TOK_SIZE_DEF || code == TOK_ATTR_DEF) {
      t += "(" + std::to_string(value.index) + ")";
    }
    out.push_back(t);
  }
  EXPECT_EQ(lex.next(value), 0);  // stays at the end
  return out;
}

// Gives back the error that stops the lexer. If the document is read to its end, the result has
// status -1 and the message "no error", so a test that expects an error fails on the comparison.
FatalError tokenizing_error(const std::string& document, const std::vector<std::string>& attrs) {
  try {
    tokens_of(document, {}, attrs);
  } catch (const FatalError& e) {
    return e;
  }
  return FatalError(-1, "no error");
}

// Each action adds one line to log, written from the parser's members as they are at the call, so
// log shows both the order of the actions and what each one saw.
void RecordingParser::start_package() {
  log.push_back("start_package " + std::string(current_name.str()));
}
void RecordingParser::end_processed_package_version() {
  log.push_back("version " + std::to_string(version_value));
}
void RecordingParser::package_provides() { log.push_back("provides " + text_of(feature_list)); }
void RecordingParser::package_conflicts() { log.push_back("conflicts " + text_of(versions_list)); }
void RecordingParser::package_depends() {
  // The size of cnf comes before its text, so a test checks the number of entries apart from how
  // they are printed.
  log.push_back("depends " + std::to_string(cnf.size()) + ": " + text_of(cnf));
}
void RecordingParser::package_recommends() {
  log.push_back("recommends " + std::to_string(cnf.size()) + ": " + text_of(cnf));
}
void RecordingParser::package_keep() {
  log.push_back(std::string("keep ") + to_string(keep_value));
}
void RecordingParser::package_installed(bool value) {
  log.push_back(std::string("installed ") + (value ? "true" : "false"));
}
void RecordingParser::package_size(unsigned long index, long long value) {
  log.push_back("size " + std::to_string(index) + " " + std::to_string(value));
}
// This action owns text: it is copied into the log line and then freed with delete[].
void RecordingParser::package_attr(unsigned long index, char* text) {
  log.push_back("attr " + std::to_string(index) + " " + text);
  delete[] text;
}
void RecordingParser::request_install() { log.push_back("install " + text_of(versions_list)); }
void RecordingParser::request_remove() { log.push_back("remove " + text_of(versions_list)); }
void RecordingParser::upgrade() { log.push_back("upgrade " + text_of(versions_list)); }

// Reads the document with a RecordingParser and gathers the outcome. The recorder lives outside
// the reading, so after an error log still holds the actions that came before it.
ParseOutcome parse_document(const std::string& document, const std::vector<std::string>& sizes,
                            const std::vector<std::string>& attrs) {
  const PropertyNames properties{sizes, attrs};
  RecordingParser recorder;
  const ReadSteps steps = read_in_steps(document, recorder, properties);
  ParseOutcome outcome;
  outcome.result = steps.status;
  outcome.request_read = steps.request_read;
  outcome.out = steps.output;
  outcome.error = steps.message;
  outcome.log = recorder.log;
  return outcome;
}

// Reads in the reader's two steps, the request first and then the rest, with the caller's own
// actions. A FatalError becomes fields of the result; other exceptions pass through.
ReadSteps read_in_steps(const std::string& document, Parser& actions,
                        const PropertyNames& properties) {
  std::istringstream in(document);
  DocumentReader reader(in, actions, properties);
  ReadSteps steps;
  try {
    reader.read_request();
    // Set between the two steps, this tells where an error arose: false means in read_request,
    // true together with an error means in read_rest.
    steps.request_read = true;
    reader.read_rest();
  } catch (const FatalError& e) {
    steps.status = e.status;
    steps.output = e.output;
    steps.message = e.message;
  }
  return steps;
}
