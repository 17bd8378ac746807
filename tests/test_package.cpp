// Package model: operators at the unsigned edges, keys, registries and texts.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "package/arena.h"
#include "package/collections.h"
#include "package/encoder_types.h"
#include "package/pack_ver.h"
#include "tests/cudf_helpers.h"

namespace {

using namespace version_operators;

Name n(const char* text) { return test_names().intern(text); }

struct OpCase {
  unsigned v;
  Operator op;
  unsigned b;
  bool holds;
};

class OperatorTable : public testing::TestWithParam<OpCase> {};

// "3_gt_3": the case as the test's name.
std::string op_case_name(const testing::TestParamInfo<OpCase>& info) {
  static const char* const words[] = {"any", "eq", "ne", "ge", "gt", "le", "lt"};
  const OpCase& c = info.param;
  return std::to_string(c.v) + "_" + (c.op <= LESS ? words[c.op] : "unknown") + "_" +
         std::to_string(c.b);
}

TEST_P(OperatorTable, Evaluate) {
  const OpCase& c = GetParam();
  EXPECT_EQ(evaluate(c.v, c.op, c.b), c.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, OperatorTable,
    testing::Values(OpCase{3, GREATER, 3, false}, OpCase{3, GREATER_EQUAL, 3, true},
                    OpCase{0, LESS, UINT_MAX, true}, OpCase{UINT_MAX, GREATER, 0, true},
                    OpCase{UINT_MAX, LESS_EQUAL, UINT_MAX, true},
                    OpCase{0x80000000u, GREATER, 0x7fffffffu, true},  // not a signed comparison
                    OpCase{0, NONE, UINT_MAX, true}, OpCase{UINT_MAX, NONE, 0, true},
                    OpCase{2, EQUAL, 2, true}, OpCase{2, NOT_EQUAL, 2, false},
                    OpCase{1, LESS, 1, false}, OpCase{1, LESS_EQUAL, 1, true},
                    OpCase{1, static_cast<Operator>(7), 1, false}),
    op_case_name);

TEST(Package, OperatorAndKeepTexts) {
  const char* texts[] = {"", "=", "!=", ">=", ">", "<=", "<"};
  for (unsigned i = 0; i <= LESS; ++i)
    EXPECT_STREQ(version_operators::to_string(static_cast<Operator>(i)), texts[i]);
  EXPECT_EQ(version_operators::to_string(static_cast<Operator>(7)), nullptr);
  EXPECT_STREQ(to_string(KEEP_FEATURE), "KEEP_FEATURE");
  EXPECT_STREQ(to_string(KEEP_NONE), "KEEP_NONE");
  EXPECT_EQ(to_string(static_cast<KeepValue>(4)), nullptr);
}

TEST(Package, NamesAreInternedWithTheirHash) {
  const std::string text = "libfoo";
  Name a = n("libfoo");
  Name b = test_names().intern(text.data(), text.size());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(a.str(), "libfoo");
  EXPECT_NE(a, n("libfoo2"));
  // h = 5h + c
  EXPECT_EQ(string_hash("ab", 2), uint64_t(5 * 'a' + 'b'));
  // bytes are signed
  const char high[] = {char(0xff)};
  EXPECT_EQ(string_hash(high, 1), uint64_t(-1));
  EXPECT_EQ(a.hash(), string_hash(text));
}

// The index is rebuilt from the records in the arena, across its blocks.
TEST(Package, NameIndexReleasedAndRebuilt) {
  NameTable table;
  std::vector<Name> names;
  for (int i = 0; i < 40000; ++i)
    names.push_back(table.intern("package-with-a-longish-name-" + std::to_string(i)));
  table.release_index();
  for (int i = 0; i < 40000; i += 997)
    EXPECT_EQ(table.intern("package-with-a-longish-name-" + std::to_string(i)), names[i]);
  Name found;
  ASSERT_TRUE(table.find("package-with-a-longish-name-39999", found));
  EXPECT_EQ(found, names.back());
  EXPECT_EQ(table.size(), 40000u);
  table.release_index();
  EXPECT_FALSE(table.find("never-interned", found));
  EXPECT_EQ(table.intern("never-interned").id(), 40001u);
  EXPECT_EQ(table.intern(std::string("package-with-a-longish-name-7")).id(), names[7].id());
}

// Names of one hash stay apart, and a name larger than an arena block (a
// block of its own) leaves every name found, before and after the index
// grows, and after it is built again from the records.
TEST(Package, NameTableFindsEveryNameAcrossBlocksAndGrowth) {
  ASSERT_EQ(string_hash("ab", 2), string_hash("b]", 2));
  NameTable table;
  std::vector<std::string> texts = {"ab", "b]", std::string(3 << 20, 'x'), "after-the-large-one"};
  for (int i = 0; i < 120000; ++i) texts.push_back("p" + std::to_string(i));
  std::vector<Name> names;
  for (const std::string& t : texts) names.push_back(table.intern(t));
  const auto lost = [&] {
    size_t count = 0;
    for (size_t i = 0; i < texts.size(); ++i)
      if (table.intern(texts[i]) != names[i] || names[i].str() != texts[i]) ++count;
    return count;
  };
  EXPECT_NE(names[0], names[1]);
  EXPECT_EQ(lost(), 0u);
  table.release_index();
  EXPECT_EQ(lost(), 0u);
  EXPECT_EQ(table.size(), texts.size());
}

// A list grows where it lies while it is the arena's last run; a copy shares
// the run but never the room past its own size, so growing either one leaves
// what the other holds untouched.
TEST(Package, ArenaListsGrowInPlaceAndCopiesStayApart) {
  Arena arena;
  ArenaList<uint64_t> a;
  a.push_back(arena, 1);
  const uint64_t* first = a.begin();
  for (uint64_t i = 2; i <= 9; ++i) a.push_back(arena, i);
  EXPECT_EQ(a.begin(), first);  // nothing else was allocated meanwhile
  ArenaList<uint64_t> b = a;
  b.push_back(arena, 100);
  a.push_back(arena, 10);
  a.push_back(arena, 11);
  b.push_back(arena, 101);
  EXPECT_EQ(a.to_vector(), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(b.to_vector(), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101}));
  // a list that is no longer last is copied into a larger run
  ArenaList<uint64_t> c(arena, {7});
  ArenaList<uint64_t> d(arena, {8});
  c.push_back(arena, 9);
  d.push_back(arena, 10);
  EXPECT_EQ(c.to_vector(), (std::vector<uint64_t>{7, 9}));
  EXPECT_EQ(d.to_vector(), (std::vector<uint64_t>{8, 10}));
  // runs are aligned for their type only
  ArenaList<uint32_t> e(arena, {1});
  ArenaList<uint32_t> f(arena, {2});
  EXPECT_EQ(reinterpret_cast<const char*>(f.begin()) - reinterpret_cast<const char*>(e.begin()),
            static_cast<std::ptrdiff_t>(sizeof(uint32_t)));
}

TEST(Package, PackageVersionKeys) {
  PackageVersion a1(n("a"), 1), a2(n("a"), 2), again(n("a"), 1);
  EXPECT_NE(a1, a2);
  EXPECT_EQ(a1, again);
  EXPECT_EQ(hash_package_version()(a1), hash_package_version()(again));
  EXPECT_EQ(a1.hash, string_hash("a", 1) ^ 1u);
  // the version is sign-extended into the hash
  PackageVersion big(n("a"), 0x80000000u);
  EXPECT_EQ(big.hash, string_hash("a", 1) ^ 0xffffffff80000000ull);
  EXPECT_EQ(PackageVersion(n("x"), 0).to_string(), "[x,0]");
  EXPECT_EQ(PackageVersion(n("libfoo"), 3).to_string(), "[libfoo,3]");
}

TEST(Package, Registries) {
  InstallableUnit u1(n("r")), u2(n("r"));
  NameToUnits by_name;
  record_unit(test_arena(), by_name, &u1);
  record_unit(test_arena(), by_name, &u2);
  EXPECT_EQ(by_name[n("r")].to_vector(), (UnitList{&u1, &u2}));

  VersionToUnits by_version(test_arena());
  record_unit(by_version, PackageVersion(n("f"), 2), &u1);
  record_unit(by_version, PackageVersion(n("f"), 2), &u2);
  ASSERT_NE(by_version.find(PackageVersion(n("f"), 2)), by_version.end());
  EXPECT_EQ(by_version.find(PackageVersion(n("f"), 2))->second.to_vector(), (UnitList{&u1, &u2}));
  EXPECT_EQ(by_version.find(PackageVersion(n("f"), 3)), by_version.end());
  EXPECT_EQ(by_version.find(PackageVersion(n("registry-never-seen"), 2)), by_version.end());

  // name tables iterate in insertion order; a name newer than the index is absent
  NameToUnits ordered;
  for (const char* name : {"zz", "aa", "mm"}) ordered[n(name)];
  std::vector<std::string> order;
  for (const auto& [name, units] : ordered) order.emplace_back(name.str());
  EXPECT_EQ(order, (std::vector<std::string>{"zz", "aa", "mm"}));
  EXPECT_EQ(ordered.count(n("registry-interned-last")), 0u);

  NameToVersions versions;
  record_version(versions, n("r"), 3);
  record_version(versions, n("r"), 1);
  record_version(versions, n("r"), 3);
  EXPECT_EQ(versions[n("r")], (std::vector<unsigned>{3, 1, 3}));

  // the versions of a feature, each once, in the order they came
  record_unit(by_version, PackageVersion(n("f"), 0), &u2);
  const auto* f_versions = by_version.versions_of(n("f"));
  ASSERT_NE(f_versions, nullptr);
  ASSERT_EQ(f_versions->size(), 2u);
  EXPECT_EQ((*f_versions)[0].first.version, 2u);
  EXPECT_EQ((*f_versions)[1].first.version, 0u);
  EXPECT_EQ(by_version.versions_of(n("r")), nullptr);
}

// Registering a universe at once gives the lists of registering its units
// and provides one by one: names met again far apart, a feature provided at
// several versions in turns, a provide written twice, and tables that
// already hold entries for some of the names.
TEST(Package, RegisteringAtOnceMatchesOneByOne) {
  std::mt19937 random(7);
  std::vector<std::unique_ptr<InstallableUnit>> units;
  UnitList order;
  for (int i = 0; i < 400; ++i) {
    units.push_back(std::make_unique<InstallableUnit>(
        n(("at-once-p" + std::to_string(random() % 40)).c_str())));
    InstallableUnit& u = *units.back();
    const unsigned provides = random() % 4;
    for (unsigned k = 0; k < provides; ++k)
      u.provides.push_back(
          test_arena(),
          PackageVersion(n(("at-once-f" + std::to_string(random() % 25)).c_str()), random() % 4));
    if (random() % 10 == 0 && !u.provides.empty())
      u.provides.push_back(test_arena(), u.provides.front());
    order.push_back(&u);
  }
  InstallableUnit early(n("at-once-p3"));
  NameToUnits by_name_one, by_name_all;
  VersionToUnits by_version_one(test_arena()), by_version_all(test_arena());
  for (NameToUnits* t : {&by_name_one, &by_name_all}) record_unit(test_arena(), *t, &early);
  for (VersionToUnits* t : {&by_version_one, &by_version_all}) {
    record_unit(*t, PackageVersion(n("at-once-f5"), 2), &early);
    record_unit(*t, PackageVersion(n("at-once-f6"), 9), &early);
  }
  for (InstallableUnit* u : order) {
    record_unit(test_arena(), by_name_one, u);
    for (const PackageVersion& p : u->provides) record_unit(by_version_one, p, u);
  }
  record_units(order, by_name_all, by_version_all);

  std::vector<std::pair<std::string, UnitList>> one, all;
  for (const auto& [name, list] : by_name_one) one.emplace_back(name.str(), list.to_vector());
  for (const auto& [name, list] : by_name_all) all.emplace_back(name.str(), list.to_vector());
  EXPECT_EQ(one, all);
  for (int f = 0; f < 26; ++f) {
    const Name feature = n(("at-once-f" + std::to_string(f)).c_str());
    const auto* a = by_version_one.versions_of(feature);
    const auto* b = by_version_all.versions_of(feature);
    ASSERT_EQ(a == nullptr, b == nullptr) << f;
    if (a == nullptr) continue;
    ASSERT_EQ(a->size(), b->size()) << f;
    for (size_t i = 0; i < a->size(); ++i) {
      EXPECT_EQ((*a)[i].first, (*b)[i].first) << f;
      EXPECT_EQ((*a)[i].second.to_vector(), (*b)[i].second.to_vector()) << f;
    }
  }
  // a list filled at once grows apart from the run it lies in
  VersionUnits& first = by_name_all.begin()->second;
  const UnitList before = std::next(by_name_all.begin())->second.to_vector();
  first.push_back(test_arena(), &early);
  EXPECT_EQ(std::next(by_name_all.begin())->second.to_vector(), before);
}

TEST(Package, UnitDefaultsAndNullArrays) {
  InstallableUnit u(n("u"));
  EXPECT_FALSE(u.installed);
  EXPECT_EQ(u.version, 0u);
  EXPECT_EQ(u.keep, KEEP_NONE);
  EXPECT_TRUE(u.sizes.empty());
  EXPECT_EQ(u.size(3), 0);
  EXPECT_EQ(u.attribute(0), nullptr);
}

TEST(Package, CollectionTexts) {
  std::vector<PackageVersions> refs{
      {n("a"), NONE, 0}, {n("b"), GREATER_EQUAL, 2}, {n("c"), EQUAL, 1}};
  std::ostringstream out;
  collection_printing::print(refs, out);
  EXPECT_EQ(out.str(), "a, b>=2, c=1");

  std::ostringstream empty;
  collection_printing::print(std::vector<PackageVersions>{}, empty);
  EXPECT_EQ(empty.str(), "");

  Conjunction cnf{{{n("a"), NONE, 0}, {n("b"), LESS, 4}}, {{n("c"), NOT_EQUAL, 1}}};
  std::ostringstream conj;
  collection_printing::print(cnf, conj);
  EXPECT_EQ(conj.str(), "a, b<4 & c!=1");

  std::ostringstream features;
  collection_printing::print(std::vector<PackageVersion>{{n("x"), 1}, {n("y"), 0}}, features);
  EXPECT_EQ(features.str(), "[x,1], [y,0]");
}

}  // namespace
