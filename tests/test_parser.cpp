// CUDF grammar: the actions it calls, in order, and its error messages.
#include <gtest/gtest.h>

#include "cudf/reader.h"
#include "tests/cudf_helpers.h"

namespace {

using Log = std::vector<std::string>;

// With no package stanza at all the universe is still closed, so both closing actions run, in this
// order, and the parse succeeds.
TEST(Grammar, OnlyARequest) {
  ParseOutcome p = parse_document("request: \n");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.log, (Log{"close_universe", "close_input"}));
}

TEST(Grammar, MissingRequestIsASyntaxErrorAtTheEnd) {
  ParseOutcome p = parse_document("package: a\nversion: 1\n");
  EXPECT_EQ(p.result, 1);
  // close_universe is a default reduction, so it runs before the error is seen.
  EXPECT_EQ(p.log, (Log{"start_package a", "version 1", "close_package", "close_universe"}));
  // Both lines end in a newline, so the line counter already stands at 3 when the end is met. The
  // same message goes to out and error under different prefixes.
  EXPECT_EQ(p.out, "ERROR(PARSER): 3: syntax error, unexpected end of file, expecting REQUEST\n");
  EXPECT_EQ(p.error, "line 3: syntax error, unexpected end of file, expecting REQUEST");
  // A result of 1 alone doesn't tell whether a request was reached: here it was not, while
  // trailing text after a complete request also gives 1 but leaves this flag true.
  EXPECT_FALSE(p.request_read);
}

TEST(Grammar, FullStanzaAndRequest) {
  ParseOutcome p = parse_document(
      "preamble: \n"
      "property: installedsize: int = [0]\n"
      "\n"
      "package: a\n"
      "version: 2\n"
      "depends: b | c >= 3, d\n"
      "depends: e\n"
      "conflicts: a, f != 1\n"
      "provides: x = 2, y\n"
      "provides: z\n"
      "recommends: r < 4\n"
      "keep: feature\n"
      "installed: true\n"
      "installedsize: 120\n"
      "source: src\n"
      "\n"
      "package: 42\n"
      "depends: true!\n"
      "recommends: false!\n"
      "conflicts: \n"
      "installed: false\n"
      "\n\n"
      "request: r\n"
      "install: a, b = 1\n"
      "install: c\n"
      "remove: d <= 7\n"
      "upgrade: e > 1\n",
      {"installedsize"}, {"source"});
  EXPECT_EQ(p.result, 0) << p.out;
  // Each line of a stanza triggers its own action, so the two depends lines are logged apart
  // rather than merged. "b | c >= 3, d" is two clauses, the first with two alternatives. "true!"
  // is a conjunction of no clauses (depends 0), "false!" one clause with no alternatives
  // (recommends 1). A provide without a version is logged as version 0, and the 0 in "size 0" and
  // "attr 0" is the property's index in the lists given to parse_document. The preamble logs
  // nothing.
  EXPECT_EQ(p.log, (Log{
                       "start_package a", "version 2",         "depends 2: b, c>=3 & d",
                       "depends 1: e",    "conflicts a, f!=1", "provides [x,2], [y,0]",
                       "provides [z,0]",  "recommends 1: r<4", "keep KEEP_FEATURE",
                       "installed true",  "size 0 120",        "attr 0 src",
                       "close_package",   "start_package 42",  "depends 0: ",
                       "recommends 1: ",  "conflicts ",        "installed false",
                       "close_package",   "close_universe",    "install a, b=1",
                       "install c",       "remove d<=7",       "upgrade e>1",
                       "close_input",
                   }));
}

TEST(Grammar, TheRequestIsReadBeforeTheEndIsSeen) {
  // The trailing garbage is said only when the rest is read: the solution is out first.
  ParseOutcome p = parse_document("request: \ninstall: a\n\npackage: late\n");
  EXPECT_EQ(p.result, 1);
  EXPECT_TRUE(p.request_read);
  // The late package leaves no trace in the log, and close_input has run although the result is 1.
  EXPECT_EQ(p.log, (Log{"close_universe", "install a", "close_input"}));
  EXPECT_EQ(p.out, "ERROR(PARSER): 4: syntax error, unexpected PACKAGE, expecting end of file\n");
}

// The last line has no newline, yet its install action and close_input both run as they would with
// one.
TEST(Grammar, EndOfInputEndsALine) {
  ParseOutcome p = parse_document("package: a\nversion: 1\nrequest: \ninstall: a");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.log, (Log{"start_package a", "version 1", "close_package", "close_universe",
                        "install a", "close_input"}));
}

TEST(Grammar, VersionNumbersInRangeSizesSaturate) {
  ParseOutcome p = parse_document(
      "package: a\nversion: 4294967295\n"
      "package: b\nversion: +0\n"
      "request: \n");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.log[1], "version 4294967295");
  // Entries 0 to 2 belong to package a and 3 is the start of b, so 4 is b's version. The explicit
  // plus sign is accepted.
  EXPECT_EQ(p.log[4], "version 0");
  int64_t size = 0;
  // Unlike a version, a size beyond the 64-bit range still reads successfully and is clamped to
  // the nearest limit.
  EXPECT_TRUE(read_size_number("-99999999999999999999", size));
  EXPECT_EQ(size, INT64_MIN);
}

// A version that does not fit is rejected, never wrapped: "a >= 4294967297"
// read as "a >= 1" would change what the dependency means.
TEST(Grammar, VersionOutOfRangeIsAnInputError) {
  // 4294967296 is the first value past the unsigned maximum. The 7 put in v beforehand shows that
  // a failed read leaves the output untouched.
  for (const char* text : {"4294967296", "4294967297", "99999999999999999999999", "-1", "x1"}) {
    unsigned v = 7;
    EXPECT_FALSE(read_version_number(text, v)) << text;
    EXPECT_EQ(v, 7u) << text;
  }
  for (const char* line : {"version: 4294967298", "depends: b >= 4294967297", "provides: x = -2"}) {
    const std::string text = line;
    ParseOutcome p = parse_document("package: a\n" + text + "\nrequest: \n");
    EXPECT_EQ(p.result, 1);
    // The number follows the last space or equals sign, so the substr yields "4294967297" for
    // "depends: b >= 4294967297". This error has its own wording and, unlike a syntax error,
    // carries no line number.
    EXPECT_EQ(p.error, "Error in parsing the input file:Invalid version number: " +
                           text.substr(text.find_last_of(" =") + 1) + "\nTerminating.");
  }
}

// The c_str() results are compared as pointers, so equal text is not enough: both occurrences of a
// name must lead to the same stored characters, whether read as a stanza's package or within a
// conflicts list.
TEST(Grammar, InternedNamesAreShared) {
  struct Names : RecordingParser {
    std::vector<Name> seen;
    void start_package() override { seen.push_back(current_name); }
    // versions_list holds the references of the conflicts line when this action is called, so seen
    // fills in document order: libfoo, libfoo, libbar, libbar.
    void package_conflicts() override {
      for (const PackageVersions& r : versions_list) seen.push_back(r.name);
    }
  } names;
  std::istringstream in("package: libfoo\nconflicts: libfoo, libbar\npackage: libbar\nrequest: \n");
  DocumentReader reader(in, names, PropertyNames());
  reader.read_rest();
  ASSERT_EQ(names.seen.size(), 4u);
  EXPECT_EQ(names.seen[0].c_str(), names.seen[1].c_str());
  EXPECT_EQ(names.seen[2].c_str(), names.seen[3].c_str());
}

// The message starts at the line number and leaves out the prefix, because the test puts
// "ERROR(PARSER): " before it for out and "line " for error. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct SyntaxError {
  const char* name;
  std::string document;
  std::string message;
};

class GrammarErrors : public testing::TestWithParam<SyntaxError> {};

TEST_P(GrammarErrors, VerboseMessageWithLine) {
  const SyntaxError& e = GetParam();
  // Declaring "source" as a property lets the attribute_without_value case get as far as its
  // missing value.
  ParseOutcome p = parse_document(e.document, {}, {"source"});
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.out, "ERROR(PARSER): " + e.message + "\n");
  EXPECT_EQ(p.error, "line " + e.message);
}

const SyntaxError grammar_errors[] = {
    {"missing_package_name", "package: a\nversion: 1\nconflicts: b\n\n\n\ndepends: \n",
     "8: syntax error, unexpected NEW_LINE"},  // five tokens expected: short form
    {"package_name_missing", "package: \n",
     "2: syntax error, unexpected NEW_LINE, expecting PACKAGE_NAME or IDENTIFIER or NUMBER"},
    {"property_before_package", "version: 1\nrequest: \n",
     "1: syntax error, unexpected VERSION, expecting REQUEST"},
    {"colon_in_value", "package: a\ndepends: b : c\n",
     "2: syntax error, unexpected COLON, expecting end of file or NEW_LINE"},
    {"bracket_in_value", "package: a\nconflicts: [\n",
     "2: syntax error, unexpected OPEN_SQUARE, expecting end of file or NEW_LINE"},
    {"string_value", "package: a\nprovides: \"x\"\n",
     "2: syntax error, unexpected STRING_VALUE, expecting end of file or NEW_LINE"},
    {"attribute_without_value", "package: a\nsource: \n",
     "3: syntax error, unexpected NEW_LINE, expecting PACKAGE_NAME or ARBITRARY_STRING or "
     "IDENTIFIER or NUMBER"},
    {"provides_operator", "package: a\nprovides: x >= 2\n",
     "2: syntax error, unexpected GREATER_EQUALS, expecting end of file or NEW_LINE"},
    {"version_not_a_number", "package: a\nversion: one\n",
     "2: syntax error, unexpected IDENTIFIER, expecting NUMBER"},
    {"two_requests", "request: \nrequest: \n",
     "2: syntax error, unexpected REQUEST, expecting end of file"},
    {"package_in_request", "request: \ninstall: a\nversion: 1\n",
     "3: syntax error, unexpected VERSION, expecting end of file"},
    {"upgrade_in_stanza", "package: a\nupgrade: b\n",
     "2: syntax error, unexpected UPGRADE, expecting REQUEST"},
};

// Without the name function the cases would be numbered by position, and inserting a row would
// rename those after it.
INSTANTIATE_TEST_SUITE_P(Cases, GrammarErrors, testing::ValuesIn(grammar_errors),
                         [](const testing::TestParamInfo<SyntaxError>& info) {
                           return info.param.name;
                         });

}  // namespace
