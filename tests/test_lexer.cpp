// CUDF tokenizer: token tables for the line and value modes, and its errors.
#include <gtest/gtest.h>

#include "tests/cudf_helpers.h"

namespace {

using Tokens = std::vector<std::string>;

// One row of the token table: a document and the whole token sequence it must give, nothing more
// and nothing less. A token that carries text shows it in parentheses, as in IDENTIFIER(a).
struct LexCase {
  const char* name;
  std::string document;
  Tokens expected;
  // Property names made known to the lexer as sizes before it reads. The position in this list is
  // the number in SIZE_DEF, so with {"a", "b"} a line for b gives SIZE_DEF(1). A property in
  // neither list is skipped whole, with its continuation lines.
  std::vector<std::string> sizes = {};
  // The same for attributes and ATTR_DEF. Registering a name here also changes how its value is
  // read: as one ARBITRARY_STRING of nearly any characters, without continuation lines.
  std::vector<std::string> attrs = {};
};

class LexerTable : public testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, Tokens) {
  // Vectors are compared whole, so a missing NEW_LINE or an extra token at the end fails the row
  // too.
  const LexCase& c = GetParam();
  EXPECT_EQ(tokens_of(c.document, c.sizes, c.attrs), c.expected);
}

// Initializers are positional: the fourth is sizes and the fifth attrs, so a row with only
// attributes needs an empty {} before them. Rows come in near pairs that differ in one thing, such
// as a leading blank against a leading tab; keep both halves when changing one.
const LexCase lex_cases[] = {
    {"continuation_with_space",
     "package: a\n  version: 1\n",
     {"PACKAGE", "IDENTIFIER(a)", "IDENTIFIER(version)", "COLON", "NUMBER(1)", "NEW_LINE"}},
    {"tab_does_not_continue",
     "package: a\n\tversion: 1\n",
     {"PACKAGE", "IDENTIFIER(a)", "NEW_LINE", "VERSION", "NUMBER(1)", "NEW_LINE"}},
    {"names_identifiers_numbers",
     "depends: libc6-dev, libc6-dev.x, Foo, 5a, -5, +5, 1.5, -a, +, 2048\n",
     {"DEPENDS", "IDENTIFIER(libc6-dev)",
      "COMMA",   "PACKAGE_NAME(libc6-dev.x)",
      "COMMA",   "PACKAGE_NAME(Foo)",
      "COMMA",   "PACKAGE_NAME(5a)",
      "COMMA",   "NUMBER(-5)",
      "COMMA",   "NUMBER(+5)",
      "COMMA",   "PACKAGE_NAME(1.5)",
      "COMMA",   "PACKAGE_NAME(-a)",
      "COMMA",   "PACKAGE_NAME(+)",
      "COMMA",   "NUMBER(2048)",
      "NEW_LINE"}},
    // a tab stops the scan ahead of a list's next name: classified on its own
    {"names_identifiers_numbers_after_tabs",
     "depends: libc6-dev,\tlibc6-dev.x,\tFoo,\t5a,\t-5,\t+5,\t1.5,\t-a,\t+,\t2048\n",
     {"DEPENDS", "IDENTIFIER(libc6-dev)",
      "COMMA",   "PACKAGE_NAME(libc6-dev.x)",
      "COMMA",   "PACKAGE_NAME(Foo)",
      "COMMA",   "PACKAGE_NAME(5a)",
      "COMMA",   "NUMBER(-5)",
      "COMMA",   "NUMBER(+5)",
      "COMMA",   "PACKAGE_NAME(1.5)",
      "COMMA",   "PACKAGE_NAME(-a)",
      "COMMA",   "PACKAGE_NAME(+)",
      "COMMA",   "NUMBER(2048)",
      "NEW_LINE"}},
    {"operators_longest_match",
     "depends: b>=1 | b=>1 | c<2 | d<=3 | e>4 | f!=5\n",
     {"DEPENDS",       "IDENTIFIER(b)", "GREATER_EQUALS", "NUMBER(1)",     "PIPE",
      "IDENTIFIER(b)", "EQUALS",        "GREATER",        "NUMBER(1)",     "PIPE",
      "IDENTIFIER(c)", "LESS",          "NUMBER(2)",      "PIPE",          "IDENTIFIER(d)",
      "LESS_EQUALS",   "NUMBER(3)",     "PIPE",           "IDENTIFIER(e)", "GREATER",
      "NUMBER(4)",     "PIPE",          "IDENTIFIER(f)",  "NOT_EQUALS",    "NUMBER(5)",
      "NEW_LINE"}},
    {"bangs_and_brackets",
     "depends: true!\nconflicts: false! true [ ] :\n",
     {"DEPENDS", "TRUE_BANG", "NEW_LINE", "CONFLICTS", "FALSE_BANG", "IDENTIFIER(true)",
      "OPEN_SQUARE", "CLOSE_SQUARE", "COLON", "NEW_LINE"}},
    {"quoted_string",
     "provides: \"a \\\" b\"\n",
     {"PROVIDES", "STRING_VALUE(\"a \\\" b\")", "NEW_LINE"}},
    {"registered_size",
     "installedsize: 100\n",
     {"SIZE_DEF(0)", "NUMBER(100)", "NEW_LINE"},
     {"installedsize"}},
    {"second_registered_size", "b: 7\n", {"SIZE_DEF(1)", "NUMBER(7)", "NEW_LINE"}, {"a", "b"}},
    {"unregistered_size_skipped",
     "installedsize: 100\n  more\npackage: a\n",
     {"PACKAGE", "IDENTIFIER(a)", "NEW_LINE"}},
    {"registered_attribute",
     "source: src-a\n",
     {"ATTR_DEF(0)", "ARBITRARY_STRING(src-a)", "NEW_LINE"},
     {},
     {"source"}},
    {"attribute_any_characters",
     "source: A_$x=1\n",
     {"ATTR_DEF(0)", "ARBITRARY_STRING(A_$x=1)", "NEW_LINE"},
     {},
     {"source"}},
    {"empty_attribute",
     "source: \nversion: 1\n",
     {"ATTR_DEF(0)", "NEW_LINE", "VERSION", "NUMBER(1)", "NEW_LINE"},
     {},
     {"source"}},
    {"attribute_has_no_continuation",
     "source: x\n y: 1\n",
     {"ATTR_DEF(0)", "ARBITRARY_STRING(x)", "NEW_LINE"},
     {},
     {"source"}},  // " y: 1" is an unknown property
    {"no_tokens_between_stanzas",
     "package: a\n\n# comment\nfoo-bar2: x y z\n  continued\npackage: b\n",
     {"PACKAGE", "IDENTIFIER(a)", "NEW_LINE", "PACKAGE", "IDENTIFIER(b)", "NEW_LINE"}},
    {"keyword_prefix_is_a_property", "packages: x\ninstalledsize: 3\n", {}},
    {"keep_values",
     "keep: version\nkeep: none\nkeep:  package \nkeep: feature\n",
     {"KEEP", "KEEP_VERSION_TOKEN", "NEW_LINE", "KEEP", "KEEP_NONE_TOKEN", "NEW_LINE", "KEEP",
      "KEEP_PACKAGE_TOKEN", "NEW_LINE", "KEEP", "KEEP_FEATURE_TOKEN", "NEW_LINE"}},
    {"installed_values",
     "installed: true\ninstalled: false\n",
     {"INSTALLED", "BOOL_TRUE", "NEW_LINE", "INSTALLED", "BOOL_FALSE", "NEW_LINE"}},
    {"preamble_and_request_lines",
     "preamble: \nproperty: a: int\nrequest: my request, with words\n",
     {"PREAMBLE(preamble: )", "NEW_LINE", "REQUEST(request: my request, with words)", "NEW_LINE"}},
    {"preamble_without_blank", "preamble:\n", {"PREAMBLE(preamble:)", "NEW_LINE"}},
    {"no_final_newline", "package: a", {"PACKAGE", "IDENTIFIER(a)"}},
    {"leading_blanks_at_line_start",
     "   package: a\n\n  version: 2\n",
     {"PACKAGE", "IDENTIFIER(a)", "NEW_LINE", "VERSION", "NUMBER(2)", "NEW_LINE"}},
    {"empty_value_line", "conflicts: \n", {"CONFLICTS", "NEW_LINE"}},
    {"long_token_117_bytes",
     "provides: " + std::string(117, 'x') + "\n",
     {"PROVIDES", "IDENTIFIER(" + std::string(117, 'x') + ")", "NEW_LINE"}},
};

INSTANTIATE_TEST_SUITE_P(Modes, LexerTable, testing::ValuesIn(lex_cases),
                         [](const testing::TestParamInfo<LexCase>& info) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // in the table and hold only letters, digits and underscores, as gtest
                           // requires.
                           return info.param.name;
                         });

// The room for a token bounds each token, not the line: this single line runs to about 469,000
// bytes, while its longest name has 13.
TEST(Lexer, LongLinesOfShortTokensRead) {
  std::string line = "provides: ";
  for (int i = 0; i < 30000; ++i) line += "feature-" + std::to_string(i) + " , ";
  line += "last\n";
  const Tokens t = tokens_of(line);
  // PROVIDES, then a name and a comma for each of the 30000 rounds, then the last name and
  // NEW_LINE: 60003 tokens.
  ASSERT_EQ(t.size(), 1 + 2 * 30000 + 1 + 1u);
  EXPECT_EQ(t[1], "IDENTIFIER(feature-0)");
  // The final token is NEW_LINE, so the last name is second from the end.
  EXPECT_EQ(t[t.size() - 2], "IDENTIFIER(last)");
}

TEST(Lexer, LineNumbersCountEveryNewline) {
  std::istringstream in("# c\n\nfoo: x\n  y\npackage: a\n  b\nversion: 1\n");
  Lexer lex(in, test_names());
  std::vector<unsigned> lines;
  YYSTYPE value;
  for (int code = lex.next(value); code != 0; code = lex.next(value)) {
    lines.push_back(lex.get_current_line());
  }
  // PACKAGE a b NEW_LINE VERSION 1 NEW_LINE
  EXPECT_EQ(lines, (std::vector<unsigned>{5, 5, 6, 7, 7, 7, 8}));
}

// A document that the lexer must refuse, with the exact text it prints.
struct LexError {
  const char* name;
  std::string document;
  // After the line number comes the text of the last token read before the error: "a" for a_b, the
  // newline itself when a new line fails at its start, and nothing when the very first token
  // fails.
  std::string message;  // on standard output, no newline
  std::vector<std::string> attrs = {};
};

class LexerErrors : public testing::TestWithParam<LexError> {};

TEST_P(LexerErrors, MessageAndStatus) {
  const LexError& e = GetParam();
  // the line, then on standard error what was found and what was expected
  const FatalError error = tokenizing_error(e.document, e.attrs);
  EXPECT_EQ(error.status, 1);
  EXPECT_EQ(error.output, e.message);
  // Only the shape of this message is fixed here, since its wording depends on the row; the exact
  // comparison is the one on output above.
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      error.message, testing::internal::RE("line [0-9]+: found .+ where .+ was expected .*")))
      << error.message;
}

// The error of a token too long for its room.
void expect_out_of_room(const std::string& document) {
  const FatalError error = tokenizing_error(document);
  EXPECT_EQ(error.status, 1);
  EXPECT_EQ(error.message, "OUT OF BUFFER SPACE");
  // Unlike the errors in the table, this one prints no line number or token on standard output.
  EXPECT_EQ(error.output, "");
}

// A word that merely starts with a valid value is refused whole: "versions" is reported after
// "keep: ", not after "version".
const LexError lex_errors[] = {
    {"no_blank_after_colon", "package: a\nversion:1\n", "LEXER ERROR: 2:\n"},
    {"carriage_return", "package: a\r\nversion: 1\r\n", "LEXER ERROR: 1:a"},
    {"underscore", "package: a_b\n", "LEXER ERROR: 1:a"},
    {"dollar", "depends: $\n", "LEXER ERROR: 1:depends: "},
    {"lone_bang", "depends: a ! b\n", "LEXER ERROR: 1:a"},
    {"keep_word_extended", "keep: versions\n", "LEXER ERROR: 1:keep: "},
    {"installed_word", "installed: yes\n", "LEXER ERROR: 1:installed: "},
    {"capital_at_line_start", "Package: a\n", "LEXER ERROR: 1:"},
    {"two_word_attribute", "source: a b\n", "LEXER ERROR: 1:a", {"source"}},
    {"attribute_starting_blank", "source:  a\n", "LEXER ERROR: 1:source: ", {"source"}},
    {"name_without_colon", "package a\n", "LEXER ERROR: 1:"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LexerErrors, testing::ValuesIn(lex_errors),
                         [](const testing::TestParamInfo<LexError>& info) {
                           return info.param.name;
                         });

TEST(LexerBuffer, TokenLongerThanTheBufferEndsTheRun) {
  // A request line is one token together with its keyword, so the 9 characters of "request: "
  // count towards its length.
  const std::string request = "request: " + std::string(121, 'r') + "\n";  // 130 characters
  expect_out_of_room(request);
  // Here the keyword is a token of its own, and the 200 bytes of the name alone are too many.
  const std::string name = "package: " + std::string(200, 'n') + "\n";
  expect_out_of_room(name);
}

// A token has room for 123 bytes, wherever the input's blocks end.
TEST(LexerBuffer, TokenRoomIsTheSameAcrossBlocks) {
  // With blocks of 65536 bytes, the second lead puts 51 bytes of the name before the boundary and
  // the third just one, since "package: " takes 9 bytes.
  for (size_t before : {size_t(0), size_t(65536 - 60), size_t(65536 - 10)}) {
    // The lead is exactly "before" bytes long: 2 for "# ", before - 3 of filler and 1 for the
    // newline. Zero is handled apart because 0 - 3 would wrap around in size_t.
    const std::string lead = before == 0 ? "" : "# " + std::string(before - 3, 'c') + "\n";
    const std::string fits = std::string(123, 'n');
    EXPECT_EQ(tokens_of(lead + "package: " + fits + "\n"),
              (Tokens{"PACKAGE", "IDENTIFIER(" + fits + ")", "NEW_LINE"}))
        << before;
    expect_out_of_room(lead + "package: " + std::string(124, 'n') + "\n");
    // The limit is the same when the input ends right after the name, with no newline.
    expect_out_of_room(lead + "package: " + std::string(124, 'n'));
    // A closing quote ends its token without a look past it: 124 bytes fit.
    const std::string quoted = "\"" + std::string(122, 'q') + "\"";
    EXPECT_EQ(tokens_of(lead + "provides: " + quoted + "\n"),
              (Tokens{"PROVIDES", "STRING_VALUE(" + quoted + ")", "NEW_LINE"}))
        << before;
  }
  // Many stanzas: names cut by the end of a block come out whole.
  std::string doc;
  Tokens expected;
  // About 477,000 bytes in all, so several block boundaries are crossed. The growing number of
  // digits varies the stanza length from 87 to 96 bytes, which moves the place where a boundary
  // cuts.
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "package-number-" + std::to_string(i);
    doc += "package: " + name + "\ndepends: " + name + "-dep >= 3 , other-" + name + "\n\n";
    // Ten tokens per stanza; the blank line between stanzas adds none.
    expected.insert(expected.end(), {"PACKAGE", "IDENTIFIER(" + name + ")", "NEW_LINE", "DEPENDS",
                                     "IDENTIFIER(" + name + "-dep)", "GREATER_EQUALS", "NUMBER(3)",
                                     "COMMA", "IDENTIFIER(other-" + name + ")", "NEW_LINE"});
  }
  EXPECT_EQ(tokens_of(doc), expected);
}

TEST(LexerBuffer, SkippedLinesAndCommentsMayBeLong) {
  // Skipped text never becomes a token, so the limit of 123 bytes does not apply to it. The value
  // alone spans more than four blocks of 65536 bytes, and the line starting with a blank continues
  // the unknown property, so it is skipped as well.
  const std::string doc = "# " + std::string(5000, 'c') + "\nunknown: " + std::string(300000, 'v') +
                          "\n " + std::string(1000, 'w') + "\npackage: a\n";
  EXPECT_EQ(tokens_of(doc), (Tokens{"PACKAGE", "IDENTIFIER(a)", "NEW_LINE"}));
}

}  // namespace
