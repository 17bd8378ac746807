// Criteria: predefined lists, texts, and the parser of criteria texts with its carets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "base/common_types.h"

namespace {

// Fixture whose tests turn a criteria text or predefined name into a list of Objective and compare
// it through its printed form. The registry matters as much as the list: printing needs the same
// properties object that parsing filled, because an Objective holds indices into it, not names.
// GoogleTest builds a new fixture for each test, so indices start again at 0 there, while several
// parses inside one test go on filling the same registry.
class Criteria : public testing::Test {
 protected:
  std::string text(const std::vector<Objective>& c) const {
    std::ostringstream out;
    print(c, properties, out);
    return out.str();
  }
  // Two separately numbered lists: sizes, indexed by Objective::property, and strings, indexed by
  // attribute1 and attribute2.
  PropertyNames properties;
};

// One row: the name passed to make_criteria, the text its list must print as, and the exact
// contents of properties.sizes (of) and properties.strings (attr) afterwards, in order of
// registration.
struct Predefined {
  const char* name;
  const char* printed;
  std::vector<std::string> of;
  std::vector<std::string> attr;
};

// Criteria already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class PredefinedCriteria : public Criteria, public testing::WithParamInterface<Predefined> {};

// GoogleTest accepts only letters, digits and underscores in a parameter name, and no empty one:
// "paranoid-size" becomes "paranoid_size", and the row with the empty name becomes "empty".
std::string predefined_name(const testing::TestParamInfo<Predefined>& info) {
  std::string name = *info.param.name != '\0' ? info.param.name : "empty";
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

TEST_P(PredefinedCriteria, ListAndRegisteredNames) {
  const Predefined& p = GetParam();
  std::vector<Objective> c;
  // The registry is still empty here, so the comparisons below see just the names this one call
  // registered.
  ASSERT_TRUE(make_criteria(p.name, c, properties));
  EXPECT_EQ(text(c), p.printed);
  // Whole lists are compared, so a name registered needlessly, twice or in another order fails
  // too; "trendy" must leave both empty.
  EXPECT_EQ(properties.sizes, p.of);
  EXPECT_EQ(properties.strings, p.attr);
  for (const Objective& o : c) EXPECT_FALSE(o.maximize);
}

// The last row fixes that an empty name is accepted and yields no criteria at all, rather than an
// error.
INSTANTIATE_TEST_SUITE_P(
    AllNames, PredefinedCriteria,
    testing::Values(
        Predefined{"paranoid", "-COUNT(REMOVED),-COUNT(CHANGED)", {}, {}},
        Predefined{"paranoid-size",
                   "-COUNT(REMOVED),-SUM(SOLUTION, installedsize),-COUNT(CHANGED)",
                   {"installedsize"},
                   {}},
        Predefined{
            "embedded", "-SUM(SOLUTION, installedsize),-COUNT(REMOVED)", {"installedsize"}, {}},
        Predefined{"trendy",
                   "-COUNT(REMOVED),-NOT_UP_TO_DATE(SOLUTION),-UNSAT_RECOMMENDS(SOLUTION),"
                   "-COUNT(NEW)",
                   {},
                   {}},
        Predefined{"trendy-size",
                   "-COUNT(REMOVED),-SUM(SOLUTION, installedsize),-NOT_UP_TO_DATE(SOLUTION),"
                   "-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)",
                   {"installedsize"},
                   {}},
        Predefined{"dist-upgrade",
                   "-NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, sourceversion),"
                   "-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)",
                   {},
                   {"source", "sourceversion"}},
        Predefined{"upgrade",
                   "-COUNT(DOWN),-NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, "
                   "sourceversion),-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)",
                   {},
                   {"source", "sourceversion"}},
        Predefined{"slowlink",
                   "-SUM(CHANGED, installedsize),-COUNT(REMOVED),-NOT_UP_TO_DATE(SOLUTION),"
                   "-COUNT(CHANGED)",
                   {"installedsize"},
                   {}},
        Predefined{"", "", {}, {}}),
    predefined_name);

// The value 7 must stay outside both enums for the "ERROR" checks to reach the fallback; an
// enumerator given that value needs another number here.
TEST_F(Criteria, Texts) {
  EXPECT_STREQ(to_string_af(UNSAT_RECOMMENDS), "UNSAT_RECOMMENDS");
  EXPECT_STREQ(to_string_af(UNSAT_FIRST_ALTERNATIVES), "UNSAT_FIRST_ALTERNATIVES");
  EXPECT_STREQ(to_string_af(UNSAT_SIBLINGS), "UNSAT_SIBLINGS");
  EXPECT_STREQ(to_string_af(static_cast<AGGREGATE_FUNCTION>(7)), "ERROR");
  EXPECT_STREQ(to_string_ps(DOWN), "DOWN");
  EXPECT_STREQ(to_string_ps(REQUEST), "REQUEST");
  EXPECT_STREQ(to_string_ps(static_cast<PACKAGE_SET>(7)), "ERROR");
}

// make_criteria takes a predefined name or a specification text through the same argument. The two
// results go into separate lists and are compared as printed, where lower-case keywords come out
// in upper case.
TEST_F(Criteria, UserSpecificationEqualToParanoid) {
  std::vector<Objective> user, predefined;
  ASSERT_TRUE(make_criteria("-count(removed),-count(changed)", user, properties));
  ASSERT_TRUE(make_criteria("paranoid", predefined, properties));
  EXPECT_EQ(text(user), "-COUNT(REMOVED),-COUNT(CHANGED)");
  EXPECT_EQ(text(user), text(predefined));
}

TEST_F(Criteria, SumAlignedAndSiblingsRegisterTheirNames) {
  std::vector<Objective> c;
  ASSERT_TRUE(parse_lexicographic_specification(
      "+sum(solution,installedsize),-sum(changed,installedsize),-aligned(solution,source,"
      "sourceversion),-notuptodate(changed),-unsat_siblings(changed,source,sourceversion)",
      c, properties));
  // Stops the test on a wrong count, since the checks below index c[0] to c[4] without a bounds
  // check.
  ASSERT_EQ(c.size(), 5u);
  EXPECT_TRUE(c[0].maximize);
  EXPECT_EQ(c[0].function, SUM);
  EXPECT_EQ(c[0].set, SOLUTION);
  // Index of "installedsize" in properties.sizes; a field the function has no use for holds -1, as
  // attribute1 does on the next line.
  EXPECT_EQ(c[0].property, 0);
  EXPECT_EQ(c[0].attribute1, -1);
  EXPECT_EQ(c[1].property, 0);  // the same name gives the same index
  EXPECT_EQ(c[2].function, ALIGNED);
  EXPECT_EQ(c[2].property, -1);
  // This 0 counts in properties.strings and means "source", unlike the property 0 above, which
  // means "installedsize" in properties.sizes.
  EXPECT_EQ(c[2].attribute1, 0);
  EXPECT_EQ(c[2].attribute2, 1);
  EXPECT_EQ(c[3].function, NOT_UP_TO_DATE);
  EXPECT_EQ(c[3].set, CHANGED);
  EXPECT_EQ(c[3].property, -1);
  EXPECT_EQ(c[4].function, UNSAT_SIBLINGS);
  EXPECT_EQ(c[4].set, CHANGED);
  // The second mention of "source" and "sourceversion" finds the entries that aligned registered,
  // so the indices are 0 and 1 again and not 2 and 3.
  EXPECT_EQ(c[4].attribute1, 0);
  EXPECT_EQ(c[4].attribute2, 1);
  EXPECT_EQ(properties.sizes, std::vector<std::string>{"installedsize"});
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(properties.strings, (std::vector<std::string>{"source", "sourceversion"}));
  EXPECT_EQ(text(c),
            "+SUM(SOLUTION, installedsize),-SUM(CHANGED, installedsize),-ALIGNED(SOLUTION, "
            "source, sourceversion),-NOT_UP_TO_DATE(CHANGED),-UNSAT_SIBLINGS(CHANGED, source, "
            "sourceversion)");
}

TEST_F(Criteria, EveryKeyword) {
  std::vector<Objective> c;
  ASSERT_TRUE(parse_lexicographic_specification(
      "-count(solution),-count(changed),-count(new),-count(removed),-count(up),-count(down),"
      "-unsat_recommends(solution)",
      c, properties));
  EXPECT_EQ(text(c),
            "-COUNT(SOLUTION),-COUNT(CHANGED),-COUNT(NEW),-COUNT(REMOVED),-COUNT(UP),"
            "-COUNT(DOWN),-UNSAT_RECOMMENDS(SOLUTION)");
}

// The names apt-cudf and its users write are the long forms' criteria.
TEST_F(Criteria, AptCudfNamesAndShortForms) {
  // The lists must match item by item. A bare set name such as removed means its count, while
  // notuptodate, unsat_recommends and sum without a set mean the solution. A set that is written
  // out still wins, as in the last item with new.
  std::vector<Objective> short_forms, long_forms;
  ASSERT_TRUE(parse_lexicographic_specification(
      "-removed,-new,+changed,-notuptodate,-unsat_recommends,-unsatrecommends,"
      "-sum(installedsize),+unsatrecommends(new)",
      short_forms, properties));
  ASSERT_TRUE(parse_lexicographic_specification(
      "-count(removed),-count(new),+count(changed),-notuptodate(solution),"
      "-unsat_recommends(solution),-unsat_recommends(solution),-sum(solution,installedsize),"
      "+unsat_recommends(new)",
      long_forms, properties));
  EXPECT_EQ(text(short_forms), text(long_forms));
  // Both parses registered the property in the same registry, yet it must appear once.
  EXPECT_EQ(properties.sizes, std::vector<std::string>{"installedsize"});
}

// opam's criteria verbatim: count[PROPERTY,SET] is the sum of the property
// over the set, and "request" the packages the request's items name.
TEST_F(Criteria, OpamDefaults) {
  std::vector<Objective> install, upgrade, long_forms;
  ASSERT_TRUE(parse_lexicographic_specification(
      "-removed,-count[avoid-version,changed],-count[version-lag,request],"
      "-count[version-lag,changed],-count[missing-depexts,changed],-changed",
      install, properties));
  // The brackets name the property first and the set second, the reverse of sum:
  // count[version-lag,request] prints as SUM(REQUEST, version-lag).
  EXPECT_EQ(text(install),
            "-COUNT(REMOVED),-SUM(CHANGED, avoid-version),-SUM(REQUEST, version-lag),"
            "-SUM(CHANGED, version-lag),-SUM(CHANGED, missing-depexts),-COUNT(CHANGED)");
  ASSERT_TRUE(parse_lexicographic_specification(
      "-removed,-count[avoid-version,changed],-count[version-lag,solution],"
      "-count[missing-depexts,changed],-new",
      upgrade, properties));
  ASSERT_TRUE(parse_lexicographic_specification(
      "-count(removed),-sum(changed,avoid-version),-sum(solution,version-lag),"
      "-sum(changed,missing-depexts),-count(new)",
      long_forms, properties));
  EXPECT_EQ(text(upgrade), text(long_forms));
  // The order is that of first use in the first parse; the two later parses add nothing.
  EXPECT_EQ(properties.sizes,
            (std::vector<std::string>{"avoid-version", "version-lag", "missing-depexts"}));
}

// The caret is a zero-based offset into text, and so the number of blanks printed before "^". It
// may equal the length when the text ends too early: "-" has its caret at 1.
struct Rejected {
  const char* text;
  size_t caret;
};

class RejectedSpecification : public Criteria, public testing::WithParamInterface<Rejected> {};

// The text with each run of other characters as one "_", the caret's place
// and the case's.
std::string rejected_name(const testing::TestParamInfo<Rejected>& info) {
  // For "-sum(solution)" with caret 13 in row 0 the result is "sum_solution__at_13_0"; the leading
  // sign adds no underscore because the name is still empty.
  std::string name;
  for (const char* c = info.param.text; *c != '\0'; ++c) {
    // Without the cast a negative char would be undefined behaviour in isalnum.
    if (std::isalnum(static_cast<unsigned char>(*c)) != 0)
      name += *c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  // The index keeps names unique: the rows with a blank and with ";" between two counts agree in
  // letters and caret.
  return name + "_at_" + std::to_string(info.param.caret) + "_" + std::to_string(info.index);
}

TEST_P(RejectedSpecification, CaretUnderTheFault) {
  const Rejected& r = GetParam();
  std::vector<Objective> c;
  // The capture has to end before another can start, so no assertion that may return early stands
  // between this call and GetCapturedStderr.
  testing::internal::CaptureStderr();
  const bool ok = parse_lexicographic_specification(r.text, c, properties);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  // All of stderr is compared, so further output fails as well. For "-" the expected text is the
  // heading, then "-", then one blank and "^".
  EXPECT_EQ(err, "parsing problem on:\n" + std::string(r.text) + "\n" + std::string(r.caret, ' ') +
                     "^\n");
}

// The caret is not always under the first wrong character. "-cont(removed)" has it at 3, where
// "count" stops matching, but "-removedx" at 1, the start of the word. When the comma after a name
// is missing, it stands at the end of the text, past the closing bracket: 19 for
// "-count[version-lag]". In "-sum(solution)" the word is read as the set, so the caret is under
// the ")" at 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedSpecification,
    testing::Values(Rejected{"-sum(solution)", 13},                   // under the ")"
                    Rejected{"-count(removed) -count(changed)", 15},  // under the blank
                    Rejected{"-count(removed);-count(changed)", 15},  // under the ";"
                    Rejected{"count(removed)", 0},                    // no sign
                    Rejected{"-count(removed),", 16},                 // trailing comma
                    Rejected{"-count(removed)-count(changed)", 16},   // missing separator
                    Rejected{"-counts(removed)", 6},                  // extra letter
                    Rejected{"-cont(removed)", 3},                    // misspelt keyword
                    Rejected{"-xcount(removed)", 1},                  // unknown function
                    Rejected{"-count(everything)", 7},                // unknown set
                    Rejected{"-count(removed", 14},                   // unclosed
                    Rejected{"-aligned(solution,source)", 25},        // one name only
                    Rejected{"-", 1},                                 // sign only
                    Rejected{"-COUNT(REMOVED)", 1},                   // keywords are lower case
                    Rejected{"-removedx", 1},                         // no such short form
                    Rejected{"-sum(installedsize", 5},                // unclosed short form
                    Rejected{"-unsatrecommend(solution)", 6},         // misspelt alias
                    Rejected{"-count[version-lag,request", 26},       // unclosed bracket
                    Rejected{"-count[version-lag]", 19},              // no set
                    Rejected{"-count[,request]", 7},                  // no property
                    Rejected{"-sum[version-lag,request]", 4},         // brackets for count only
                    Rejected{"-sum(solution,)", 14},                  // no property
                    Rejected{"-sum()", 5},                            // short form, no property
                    Rejected{"-aligned(solution,,b)", 18},            // no first property
                    Rejected{"-aligned(solution,a,)", 20}),           // no second property
    rejected_name);

// A text that merely begins with a predefined name must not be taken for that name.
TEST_F(Criteria, RejectedSpecificationThroughMakeCriteria) {
  std::vector<Objective> c;
  testing::internal::CaptureStderr();
  // EXPECT rather than ASSERT, so that a failure still reaches the call that ends the capture.
  EXPECT_FALSE(make_criteria("paranoid-plus", c, properties));  // not a predefined name
  // Called to end the capture; the message itself is discarded, as the parameterised cases above
  // check its form.
  testing::internal::GetCapturedStderr();
}

}  // namespace
