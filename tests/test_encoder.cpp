// Encoder: clause-level cases that pin down the translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "encoder/answer_writer.h"
#include "encoder/encoder.h"
#include "tests/cudf_helpers.h"
#include "tests/recording_wrapper.h"

namespace {

using namespace version_operators;

// Builds small package universes by hand, has an Encoder translate them into clauses that a
// RecordingWrapper keeps, and checks which hard clauses come out. A test creates its units, hands
// them over with add_unit, states the request and any criteria, and calls encode before it reads a
// variable, since the expected clauses are written in terms of those variables. The slicing cases
// look instead at which units were admitted. Two tests go on to solve and compare the text an
// AnswerWriter produces with the expected output.
Name n(const char* text) { return test_names().intern(text); }

class EncoderTest : public testing::Test {
 protected:
  // The fixture owns the unit through a unique_ptr, so the returned pointer stays good when the
  // vector grows. The encoder does not know the unit until add_all, which leaves room to fill in
  // depends, provides and conflicts first.
  InstallableUnit* unit(const char* name, unsigned version, bool installed = false) {
    units.push_back(std::make_unique<InstallableUnit>(n(name)));
    InstallableUnit* u = units.back().get();
    u->version = version;
    u->installed = installed;
    return u;
  }
  // Walks the whole vector, so call it once, after the last unit has been created; a second call
  // would hand over the same units again.
  void add_all() {
    for (auto& u : units) encoder.add_unit(u.get());
  }
  // Reads the variable at the time of the call, so use it only after encode. A unit outside the
  // slice has variable 0.
  int64_t x(const InstallableUnit* u) const { return u->variable; }
  // Takes the clause by value so that it can be normalised in place, then compares whole clauses:
  // a stored clause that merely contains these literals does not count. An empty argument looks
  // for the empty clause.
  bool has_hard(LitVector clause) const {
    normalise_literals(clause);
    for (const auto& c : wrapper.clauses) {
      LitVector stored = c.literals;  // binary clauses arrive in the caller's order
      normalise_literals(stored);
      if (!c.soft && stored == clause) return true;
    }
    return false;
  }

  IDManager ids;
  RecordingWrapper wrapper;
  // Must stay below ids and wrapper: members are initialised in declaration order, and this
  // initialiser uses both.
  Encoder encoder{wrapper, ids, test_arena()};
  std::vector<std::unique_ptr<InstallableUnit>> units;
};

// Of foo 1 to 4, three match foo >= 2, so they stand directly in a's dependency clause with no
// helper variable.
TEST_F(EncoderTest, ThresholdListsThreeVersionsAndLaddersFour) {
  InstallableUnit* a = unit("a", 1);
  a->depends.push_back(
      test_arena(), UnitDisjunction(test_arena(), {PackageVersions(n("foo"), GREATER_EQUAL, 2)}));
  std::vector<InstallableUnit*> foo;
  for (unsigned v = 1; v <= 4; ++v) foo.push_back(unit("foo", v));
  add_all();
  encoder.add_install({PackageVersions(n("a"), NONE, 0)});
  encoder.encode();
  EXPECT_TRUE(has_hard({-x(a), x(foo[1]), x(foo[2]), x(foo[3])}));
}

// One more version than in the test above makes four matches for foo >= 2, and the dependency then
// goes through a helper variable.
TEST_F(EncoderTest, FiveVersionsUseARequireUpLadder) {
  InstallableUnit* a = unit("a", 1);
  a->depends.push_back(
      test_arena(), UnitDisjunction(test_arena(), {PackageVersions(n("foo"), GREATER_EQUAL, 2)}));
  std::vector<InstallableUnit*> foo;
  for (unsigned v = 1; v <= 5; ++v) foo.push_back(unit("foo", v));
  add_all();
  encoder.add_install({PackageVersions(n("a"), NONE, 0)});
  encoder.encode();
  // a's dependency is one literal: the variable of "foo 2 or above"
  int64_t v2 = 0;
  // The helper's number is not known in advance, so it is found as the partner of -x(a) in a
  // two-literal hard clause, in either position. If there is none, v2 stays 0 and the assertion
  // after the loop ends the test.
  for (const auto& c : wrapper.clauses)
    if (!c.soft && c.literals.size() == 2 && (c.literals[0] == -x(a) || c.literals[1] == -x(a)))
      v2 = c.literals[0] == -x(a) ? c.literals[1] : c.literals[0];
  ASSERT_GT(v2, 0);
  EXPECT_TRUE(has_hard({-x(a), v2}));
  EXPECT_TRUE(has_hard({-v2, x(foo[1]), x(foo[2]), x(foo[3]), x(foo[4])}));
}

TEST_F(EncoderTest, SelfConflictWithoutOperator) {
  std::vector<InstallableUnit*> foo;
  for (unsigned v = 1; v <= 3; ++v) foo.push_back(unit("foo", v));
  // The conflict has no operator, so it also matches foo 3 itself. The unit must be left out of
  // its own conflict: a clause of -x(foo[2]) alone would make foo 3 impossible to install.
  foo[2]->conflicts.push_back(test_arena(), PackageVersions(n("foo"), NONE, 0));
  add_all();
  encoder.add_install({PackageVersions(n("foo"), NONE, 0)});  // admits every version
  encoder.encode();
  EXPECT_TRUE(has_hard({-x(foo[2]), -x(foo[1])}));
  EXPECT_TRUE(has_hard({-x(foo[2]), -x(foo[0])}));
  EXPECT_FALSE(has_hard({-x(foo[2])}));
}

TEST_F(EncoderTest, RemoveBelowAVersion) {
  std::vector<InstallableUnit*> foo;
  for (unsigned v = 1; v <= 5; ++v) foo.push_back(unit("foo", v, true));
  add_all();
  encoder.add_remove({PackageVersions(n("foo"), LESS, 3)});
  encoder.set_lexicographic({Objective{false, COUNT, REMOVED, -1, -1, -1}});
  encoder.encode();
  // foo 1 and 2 go, foo 3 to 5 are free to stay
  EXPECT_TRUE(has_hard({-x(foo[0])}));
  EXPECT_TRUE(has_hard({-x(foo[1])}));
  // Index v holds version v + 1, so the loop covers foo 3 to 5, and a failure that prints 2 is
  // about foo 3.
  for (size_t v = 2; v < foo.size(); ++v) EXPECT_FALSE(has_hard({-x(foo[v])})) << v;
}

TEST_F(EncoderTest, UpgradeKeepsExactlyOneVersionFromTheInstalledOne) {
  // A braced list is evaluated left to right, so foo[0] to foo[2] are versions 1 to 3, with 2
  // installed.
  std::vector<InstallableUnit*> foo{unit("foo", 1), unit("foo", 2, true), unit("foo", 3)};
  add_all();
  encoder.add_upgrade({PackageVersions(n("foo"), NONE, 0)});
  encoder.set_lexicographic({Objective{false, COUNT, REMOVED, -1, -1, -1}});  // admits foo 1
  encoder.encode();
  // refined to foo >= 2: foo 1 goes, one of foo 2 and 3 stays
  EXPECT_TRUE(has_hard({x(foo[1]), x(foo[2])}));
  EXPECT_TRUE(has_hard({-x(foo[0])}));
  // This clause allows at most one of foo 2 and 3, and the first expected clause demands at least
  // one; together they give exactly one.
  EXPECT_TRUE(has_hard({-x(foo[1]), -x(foo[2])}));
}

TEST_F(EncoderTest, UpgradeOfAFeatureRulesOutUnversionedProviders) {
  InstallableUnit* p = unit("p", 1, true);
  p->provides.push_back(test_arena(), PackageVersion(n("f"), 1));
  InstallableUnit* q = unit("q", 1);
  q->provides.push_back(test_arena(), PackageVersion(n("f"), 2));
  InstallableUnit* r = unit("r", 1);
  r->provides.push_back(test_arena(), PackageVersion(n("f"), 0));
  add_all();
  encoder.add_upgrade({PackageVersions(n("f"), NONE, 0)});
  encoder.encode();
  const int64_t f0 = encoder.get_package_version_variable(PackageVersion(n("f"), 0));
  const int64_t f1 = encoder.get_package_version_variable(PackageVersion(n("f"), 1));
  const int64_t f2 = encoder.get_package_version_variable(PackageVersion(n("f"), 2));
  // Negating 0 gives 0 again, so without a real variable the clauses expected below would not
  // speak about the feature at all.
  ASSERT_NE(f0, 0);
  EXPECT_TRUE(has_hard({-f0}));
  EXPECT_TRUE(has_hard({-f1, -f2}));  // one version of the feature
  // Installing r implies f0, and f0 is forced false, so the two clauses together keep r out.
  EXPECT_TRUE(has_hard({-x(r), f0}));
}

// The installed provider gives f no version to start from, so the request becomes the empty clause
// even though q offers f 2.
TEST_F(EncoderTest, UpgradeWithAnInstalledUnversionedProviderCannotHold) {
  InstallableUnit* r = unit("r", 1, true);
  r->provides.push_back(test_arena(), PackageVersion(n("f"), 0));
  unit("q", 1)->provides.push_back(test_arena(), PackageVersion(n("f"), 2));
  add_all();
  encoder.add_upgrade({PackageVersions(n("f"), NONE, 0)});
  encoder.encode();
  EXPECT_TRUE(has_hard({}));
}

// Which units the slice admits: "a1" admitted, "-a1" not.
TEST(Slicing, AdmittedUnits) {
  struct Unit {
    const char* name;
    unsigned version;
    bool installed;
    std::vector<PackageVersions> depends;  // one alternative each
    std::vector<PackageVersion> provides;
  };
  struct Case {
    const char* what;
    std::vector<Unit> units;
    std::vector<PackageVersions> install;
    const char* criteria;
    // One entry per unit, in the order of units, because the result is built in that order and the
    // two vectors are compared whole.
    std::vector<std::string> expected;
  };
  // In the first case a needs c >= 2, so c 2 and c 3 come in, c 1 stays out, and b 1 stays out
  // although it is installed, as nothing refers to it. In the maximised up case a 1 is installed,
  // so a 2 counts as newer and a 0 does not.
  const Case cases[] = {
      {"install without criteria: the closure only",
       {{"a", 1, false, {PackageVersions(n("c"), GREATER_EQUAL, 2)}, {}},
        {"c", 1, false, {}, {}},
        {"c", 2, false, {}, {}},
        {"c", 3, false, {}, {}},
        {"b", 1, true, {}, {}}},
       {PackageVersions(n("a"), NONE, 0)},
       "",
       {"a1", "-c1", "c2", "c3", "-b1"}},
      {"default criteria: every version of every installed name",
       {{"a", 1, false, {}, {}},
        {"b", 1, true, {}, {}},
        {"b", 2, false, {}, {}},
        {"d", 1, false, {}, {}}},
       {PackageVersions(n("a"), NONE, 0)},
       "paranoid",
       {"a1", "b1", "b2", "-d1"}},
      {"a feature admits its unversioned and matching providers",
       {{"a", 1, false, {PackageVersions(n("f"), GREATER_EQUAL, 2)}, {}},
        {"p", 1, false, {}, {PackageVersion(n("f"), 0)}},
        {"q", 1, false, {}, {PackageVersion(n("f"), 3)}},
        {"r", 1, false, {}, {PackageVersion(n("f"), 1)}}},
       {PackageVersions(n("a"), NONE, 0)},
       "",
       {"a1", "p1", "q1", "-r1"}},
      {"a maximised up admits newer versions",
       {{"a", 1, true, {}, {}}, {"a", 2, false, {}, {}}, {"a", 0, false, {}, {}}},
       {PackageVersions(n("a"), EQUAL, 1)},
       "+count(up)",
       {"a1", "a2", "-a0"}},
      {"a minimised up admits nothing by itself",
       {{"a", 1, true, {}, {}}, {"a", 2, false, {}, {}}},
       {PackageVersions(n("a"), EQUAL, 1)},
       "-count(up)",
       {"a1", "-a2"}},
      {"a dependency cycle",
       {{"a", 1, false, {PackageVersions(n("b"), NONE, 0)}, {}},
        {"b", 1, false, {PackageVersions(n("a"), NONE, 0)}, {}}},
       {PackageVersions(n("a"), NONE, 0)},
       "",
       {"a1", "b1"}},
  };
  for (const Case& c : cases) {
    // Fresh objects for each case, so no variable, clause or unit carries over to the next.
    IDManager ids;
    RecordingWrapper wrapper;
    Encoder encoder(wrapper, ids, test_arena());
    std::vector<std::unique_ptr<InstallableUnit>> units;
    for (const Unit& u : c.units) {
      units.push_back(std::make_unique<InstallableUnit>(n(u.name)));
      units.back()->version = u.version;
      units.back()->installed = u.installed;
      for (const PackageVersions& d : u.depends)
        units.back()->depends.push_back(test_arena(), UnitDisjunction(test_arena(), {d}));
      units.back()->provides.assign(test_arena(), u.provides.begin(), u.provides.end());
      encoder.add_unit(units.back().get());
    }
    encoder.add_install(c.install);
    std::vector<Objective> criteria;
    PropertyNames properties;
    // A failed ASSERT returns from the test body, so criteria that do not parse also skip the
    // remaining cases.
    ASSERT_TRUE(make_criteria(c.criteria, criteria, properties)) << c.what;
    encoder.set_lexicographic(criteria, properties);
    encoder.encode();
    std::vector<std::string> admitted;
    for (const auto& u : units)
      admitted.push_back((u->in_slice ? "" : "-") + std::string(u->name.str()) +
                         std::to_string(u->version));
    EXPECT_EQ(admitted, c.expected) << c.what;
    // the admitted units, and only they, got a variable
    for (const auto& u : units) EXPECT_EQ(u->variable != 0, u->in_slice) << c.what;
  }
}

TEST_F(EncoderTest, NotEqualZeroExcludesVersionZero) {
  InstallableUnit* a = unit("a", 1);
  a->depends.push_back(test_arena(),
                       UnitDisjunction(test_arena(), {PackageVersions(n("z0"), NOT_EQUAL, 0)}));
  InstallableUnit* z0 = unit("z0", 0);
  add_all();
  encoder.add_install({PackageVersions(n("a"), NONE, 0)});
  encoder.encode();
  // The dependency has no unit to offer, which leaves -x(a) alone in its clause; with the request
  // for a, nothing can satisfy both.
  EXPECT_TRUE(has_hard({-x(a)}));  // nothing but version 0 exists
  (void)z0;
}

TEST_F(EncoderTest, PrintSolutionOnceAndNeverPastTheModel) {
  InstallableUnit* a = unit("a", 1, true);
  InstallableUnit* b = unit("b", 2, true);
  add_all();
  encoder.add_install({PackageVersions(n("a"), NONE, 0), PackageVersions(n("b"), NONE, 0)});
  encoder.encode();
  std::ostringstream out;
  AnswerSettings answer;
  answer.output = &out;
  AnswerWriter writer(encoder, answer);
  wrapper.answer_has_solution = true;
  // The model is indexed by variable. If the variables were 1 and 2, it would have size 2, with
  // slot 1 set to 1 for true and no slot 2, so the other unit must be left out of the answer
  // without reading past the end.
  wrapper.answer_model = LitVector(std::min(x(a), x(b)) + 1, 0);  // too short for the other
  wrapper.answer_model[std::min(x(a), x(b))] = std::min(x(a), x(b));
  testing::internal::CaptureStderr();
  encoder.solve();
  writer.report();
  // The expected text holds a single solution block although report ran just before, so this call
  // must not print a second one.
  writer.print_solution();
  testing::internal::GetCapturedStderr();
  // Which unit got the lower variable is not assumed; the expected name and version follow from
  // the comparison.
  const InstallableUnit* in = x(a) < x(b) ? a : b;
  EXPECT_EQ(out.str(),
            "# beginning of solution from morvane2\npackage: " + std::string(in->name.str()) +
                "\nversion: " + std::to_string(in->version) +
                "\ninstalled: true\n\n# end of solution from morvane2\n");
}

TEST_F(EncoderTest, UnsatisfiableRequestPrintsFailLines) {
  add_all();
  // No unit has this name, so the request has no candidate and no literal to put in its clause.
  encoder.add_install({PackageVersions(n("nowhere"), NONE, 0)});
  encoder.encode();
  EXPECT_TRUE(has_hard({}));  // the empty clause
  std::ostringstream out;
  AnswerSettings answer;
  answer.output = &out;
  AnswerWriter writer(encoder, answer);
  testing::internal::CaptureStderr();
  encoder.solve();
  writer.report();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.str(), "FAIL\nno solution (UNSAT)\n");
}

}  // namespace
