// --explain after a failure: the request items and package relations it
// names cannot all hold, and without any one of them the rest can; after a
// solution, the same of what forbids keeping each installed package that
// goes. Each is checked by reading the document again with only those items
// and relations (and then without each one) and solving it afresh; the lines
// are checked on small documents, one per kind of relation and of reason,
// against chains and costs worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <tuple>

#include "base/fatal_error.h"
#include "cudf/reader.h"
#include "encoder/encoder.h"
#include "encoder/explainer.h"
#include "maxsat/level_settings.h"
#include "maxsat/modes.h"
#include "tests/cudf_helpers.h"
#include "tests/run_program.h"
#include "wrappers/bmo_wrap.h"

namespace {

// A relation as the document has it: the stanza's name and version, the
// list, and the entry's place in it.
using RelationId = std::tuple<std::string, unsigned, Encoder::RelationKind, size_t>;

struct Kept {
  std::set<RelationId> relations;
  std::set<std::string> items;  // the items' labels ("install a >= 2", "keep b")
  std::set<std::pair<std::string, unsigned>> kept_units;  // made "keep: version"
};

// A document read once: its units, what each had, and the request lines.
class Document : public UnitSink {
 public:
  explicit Document(const std::string& text) {
    keep_version_properties(properties);
    std::istringstream in(text);
    try {
      read_document(in, *this, test_names(), properties);
      read = 0;
    } catch (const FatalError& e) {
      read = e.status;
    }
  }
  void add_unit(InstallableUnit* u) override {
    units.push_back({u, u->depends.to_vector(), u->conflicts.to_vector(), u->keep});
  }
  void add_install(const std::vector<PackageVersions>& list) override {
    requests.push_back({"install ", list});
  }
  void add_remove(const std::vector<PackageVersions>& list) override {
    requests.push_back({"remove ", list});
  }
  void add_upgrade(const std::vector<PackageVersions>& list) override {
    requests.push_back({"upgrade ", list});
  }

  struct Unit {
    InstallableUnit* unit;
    std::vector<UnitDisjunction> depends;
    std::vector<PackageVersions> conflicts;
    KeepValue keep;
  };
  std::vector<Unit> units;
  std::vector<std::pair<std::string, std::vector<PackageVersions>>> requests;
  int read = -1;
  PropertyNames properties;
};

// A unit as the document has it, or with only what kept holds.
void restore(const Document::Unit& d, const Kept* kept) {
  InstallableUnit* u = d.unit;
  u->variable = 0;
  const std::string name(u->name.str());
  auto in = [&](Encoder::RelationKind kind, size_t k) {
    return kept == nullptr || kept->relations.count(RelationId(name, u->version, kind, k)) != 0;
  };
  std::vector<UnitDisjunction> depends;
  for (size_t k = 0; k < d.depends.size(); ++k)
    if (in(Encoder::RelationKind::DEPENDS, k)) depends.push_back(d.depends[k]);
  u->depends.assign(depends.begin(), depends.end());
  std::vector<PackageVersions> conflicts;
  for (size_t k = 0; k < d.conflicts.size(); ++k)
    if (in(Encoder::RelationKind::CONFLICTS, k)) conflicts.push_back(d.conflicts[k]);
  u->conflicts.assign(conflicts.begin(), conflicts.end());
  u->keep = d.keep;
  if (kept == nullptr) return;
  bool keep_named = false;
  for (const std::string& item : kept->items)
    keep_named = keep_named || item.rfind("keep " + name, 0) == 0;
  if (!keep_named) u->keep = KEEP_NONE;
  if (kept->kept_units.count({name, u->version}) != 0) u->keep = KEEP_VERSION;
}

struct Outcome {
  bool solved = false;
  Kept named;        // what the explanation names
  std::string text;  // its lines
  // After a solution: for each installed package that goes because keeping
  // it cannot hold, what the reason names, the package kept.
  std::vector<Kept> forbidding;
};

Kept named_by(const Encoder& e, const Explainer::Explanation& x) {
  Kept k;
  for (size_t i : x.items) k.items.insert(e.guarded_items()[i].label);
  for (size_t i : x.relations) {
    const Encoder::Relation& r = e.guarded_relations()[i];
    k.relations.insert(
        RelationId(std::string(r.unit->name.str()), r.unit->version, r.kind, r.index));
  }
  return k;
}

// Solves the document afresh (with kept, only what it holds), in the
// program's own library; the units are as the document has them after.
Outcome solve(Document& doc, const Kept* kept, bool explain) {
  EXPECT_EQ(doc.read, 0);
  IDManager ids;
  LevelSettings settings;
  settings.mode = find_mode("msu1");
  BMOWrapper wrapper(ids, settings);
  EncoderSettings encoding;
  encoding.explain = encoding.explain_relations = explain;
  Encoder e(wrapper, ids, encoding);
  std::vector<Objective> criteria;
  PropertyNames properties = doc.properties;
  make_criteria("paranoid", criteria, properties);
  e.set_lexicographic(criteria, properties);
  for (const Document::Unit& u : doc.units) {
    restore(u, kept);
    e.add_unit(u.unit);
  }
  for (const auto& [origin, list] : doc.requests) {
    std::vector<PackageVersions> taken;
    for (const PackageVersions& r : list)
      if (kept == nullptr || kept->items.count(origin + request_text(r)) != 0) taken.push_back(r);
    if (taken.empty()) continue;
    if (origin == "install ") e.add_install(taken);
    if (origin == "remove ") e.add_remove(taken);
    if (origin == "upgrade ") e.add_upgrade(taken);
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  e.encode();
  e.solve();
  Outcome out;
  out.solved = wrapper.has_solution();
  if (explain && !out.solved) {
    const Explainer::Explanation x = Explainer(e, 1e9).explain_failure();
    out.named = named_by(e, x);
    out.text = x.text;
  }
  if (explain && out.solved) {
    for (const Explainer::Reason& r : Explainer(e, 1e9).explain_changes()) {
      out.text += r.text;
      if (!r.forbidden) continue;
      out.forbidding.push_back(named_by(e, r.chain));
      out.forbidding.back().kept_units.insert({std::string(r.unit->name.str()), r.unit->version});
    }
  }
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  for (const Document::Unit& u : doc.units) restore(u, nullptr);
  return out;
}

// The named set fails on its own, and holds without any one of its members
// (a package kept with it counts as one).
void expect_minimal_set(Document& doc, const Kept& named, const std::string& id,
                        const std::string& text) {
  EXPECT_FALSE(solve(doc, &named, false).solved) << id << "\n" << text;
  for (const std::string& item : named.items) {
    Kept rest = named;
    rest.items.erase(item);
    EXPECT_TRUE(solve(doc, &rest, false).solved) << id << " without " << item << "\n" << text;
  }
  for (const RelationId& relation : named.relations) {
    Kept rest = named;
    rest.relations.erase(relation);
    EXPECT_TRUE(solve(doc, &rest, false).solved)
        << id << " without the relation of " << std::get<0>(relation) << "\n"
        << text;
  }
  for (const auto& unit : named.kept_units) {
    Kept rest = named;
    rest.kept_units.erase(unit);
    EXPECT_TRUE(solve(doc, &rest, false).solved) << id << " without keeping " << unit.first << "\n"
                                                 << text;
  }
}

void expect_minimal(const std::string& text, const std::string& id) {
  Document doc(text);
  const Outcome full = solve(doc, nullptr, true);
  ASSERT_FALSE(full.solved) << id;
  ASSERT_FALSE(full.named.items.empty() && full.named.relations.empty()) << id;
  expect_minimal_set(doc, full.named, id, full.text);
}

// Each reason that keeping a package cannot hold, or every stride-th one.
void expect_minimal_reasons(const std::string& text, const std::string& id, size_t stride = 1) {
  Document doc(text);
  const Outcome full = solve(doc, nullptr, true);
  ASSERT_TRUE(full.solved) << id;
  ASSERT_FALSE(full.forbidding.empty()) << id << full.text;
  for (size_t k = 0; k < full.forbidding.size(); k += stride)
    expect_minimal_set(doc, full.forbidding[k], id + " reason " + std::to_string(k), full.text);
}

TEST(Explain, EachKindOfRelationInAChain) {
  const struct {
    const char* what;
    const char* doc;
    const char* text;
  } cases[] = {
      {"a dependency with alternatives, neither of which can be had",
       "package: a\nversion: 1\ndepends: b | c >= 2\n\npackage: b\nversion: 1\nconflicts: d\n\n"
       "package: c\nversion: 1\n\npackage: d\nversion: 1\n\nrequest: \ninstall: a, d\n",
       "c conflict: install a, install d\n"
       "c   a 1 depends on b | c >= 2\n"
       "c   b 1 conflicts with d\n"},
      {"a conflict through a provided name, names and versions as the package manager's",
       "preamble: \nproperty: number: string\n\n"
       "package: postfix%3aamd64\nversion: 3\nnumber: 3.7.11-0+deb12u1\nprovides: mta\nconflicts: "
       "mta\n\n"
       "package: exim4%3aamd64\nversion: 7\nnumber: 4.96-15\nprovides: mta\n\n"
       "request: \ninstall: postfix%3aamd64, exim4%3aamd64\n",
       "c conflict: install exim4:amd64, install postfix:amd64\n"
       "c   exim4:amd64 4.96-15 provides mta\n"
       "c   postfix:amd64 3.7.11-0+deb12u1 conflicts with mta\n"},
      {"a kept package",
       "package: a\nversion: 1\ninstalled: true\nkeep: version\n\n"
       "package: b\nversion: 1\nconflicts: a\n\nrequest: \ninstall: b\n",
       "c conflict: install b, keep a = 1\n"
       "c   b 1 conflicts with a\n"},
      {"one version of a name at a time",
       "package: a\nversion: 1\nconflicts: a\n\npackage: a\nversion: 2\nconflicts: a\n\n"
       "package: b\nversion: 1\ndepends: a = 1\n\nrequest: \ninstall: a = 2, b\n",
       "c conflict: install a = 2, install b\n"
       "c   a 1: one version of a at a time\n"
       "c   b 1 depends on a = 1\n"},
      {"a request item with a version bound that no version meets",
       "preamble: \nproperty: opam-version: string\n\n"
       "package: ocaml\nversion: 4\nopam-version: 4.14.1\n\nrequest: \ninstall: ocaml > 4\n",
       "c conflict: install ocaml > 4.14.1\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_morvane("--explain -", c.doc);
    EXPECT_EQ(r.status, 0) << c.what;
    const size_t at = r.out.find("c conflict:");
    ASSERT_NE(at, std::string::npos) << c.what << r.out;
    EXPECT_EQ(r.out.substr(at), c.text) << c.what;
    expect_minimal(c.doc, c.what);
    // without --explain, nothing of it
    EXPECT_EQ(run_morvane("-", c.doc).out.find("c conflict:"), std::string::npos) << c.what;
  }
}

// The corpus documents ids (made from the prefixes, in a folder of their
// own), each handed to check.
template <class Check>
void with_documents(const std::string& prefixes, std::initializer_list<const char*> ids,
                    Check check) {
  char pattern[] = "/tmp/morvane-explain-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  run_shell(std::string(SOURCE_DIR) + "/bench/make-docs.sh " + dir + " " + prefixes);
  for (const char* id : ids) {
    const std::string doc = read_file(dir + "/" + id + ".cudf");
    ASSERT_FALSE(doc.empty()) << id;
    check(doc, std::string(id));
  }
  run_shell("rm -rf '" + dir + "'");
}

// After a solution, one reason per installed package that goes: the chain
// that forbids keeping it, or the criterion that keeping it makes worse.
TEST(Explain, WhyInstalledPackagesGo) {
  const char* const removal =
      "package: a\nversion: 1\ninstalled: true\ndepends: b\n\n"
      "package: b\nversion: 1\ninstalled: true\n\nrequest: \nremove: b\n";
  const struct {
    const char* what;
    const char* args;
    const char* doc;
    const char* text;
  } cases[] = {
      {"removed by the request, and through a dependency", "", removal,
       "c why: removes a 1: keeping it cannot hold with remove b\n"
       "c why:   a 1 depends on b\n"
       "c why: removes b 1: keeping it cannot hold with remove b\n"},
      // keeping a takes d and its two dependencies: four changes for three
      {"removed because keeping it costs more", "-c -changed ",
       "package: a\nversion: 1\ninstalled: true\n\npackage: x\nversion: 1\ndepends: c | d\n\n"
       "package: c\nversion: 1\nconflicts: a\n\npackage: d\nversion: 1\ndepends: e, f\n\n"
       "package: e\nversion: 1\n\npackage: f\nversion: 1\n\nrequest: \ninstall: x\n",
       "c why: removes a 1: keeping it is worse under criterion 1 (-COUNT(CHANGED)): 4 against "
       "3\n"},
      {"downgraded", "",
       "package: a\nversion: 1\nconflicts: a\n\npackage: a\nversion: 2\ninstalled: true\n"
       "conflicts: a\n\npackage: b\nversion: 1\ndepends: a = 1\n\nrequest: \ninstall: b\n",
       "c why: downgrades a 2 to 1: keeping it cannot hold with install b\n"
       "c why:   a 1: one version of a at a time\n"
       "c why:   b 1 depends on a = 1\n"},
      {"out of time", "--timeout-explain=0 ", removal,
       "c why: 2 more not explained within the --timeout-explain limit\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_morvane(std::string("--explain ") + c.args + "-", c.doc);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    const size_t at = r.out.find("c why:");
    ASSERT_NE(at, std::string::npos) << c.what << r.out;
    EXPECT_EQ(r.out.substr(at), c.text) << c.what;
    if (std::string(c.args).empty()) expect_minimal_reasons(c.doc, c.what);
    // without --explain, nothing of it
    EXPECT_EQ(run_morvane(std::string(c.args) + "-", c.doc).out.find("c why:"), std::string::npos);
  }
  // with -o, after the answer and on standard error, never in the answer
  char pattern[] = "/tmp/morvane-why-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  ProgramResult r = run_morvane("--explain -o " + dir + "/answer -", removal);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("c why:"), std::string::npos);
  EXPECT_NE(r.err.find(cases[0].text), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir + "/answer").find("why"), std::string::npos);
  run_shell("rm -rf '" + dir + "'");
}

// remove libstdc++6 and remove libssl3: every reason that keeping a package
// cannot hold of the first; of the second's 171, every 20th (each check
// reads the full universe again: all of them take about five minutes, run
// with MORVANE_EXPLAIN_ALL=1).
TEST(Explain, ReasonsAreMinimalOnTheRemovalBenchmarkDocuments) {
  REQUIRE_SHARED(!corpus_dir().empty(), "the corpus");
  const bool all = std::getenv("MORVANE_EXPLAIN_ALL") != nullptr;
  with_documents("D04 F12", {"D04-remove-libstdcxx6", "F12-remove-libssl3"},
                 [&](const std::string& doc, const std::string& id) {
                   expect_minimal_reasons(doc, id, id[0] == 'F' && !all ? 20 : 1);
                 });
}

TEST(Explain, MinimalOnTheUnsatisfiableBenchmarkDocuments) {
  REQUIRE_SHARED(!corpus_dir().empty(), "the corpus");
  with_documents("F21 F22 K06",
                 {"F21-unsat-mta-conflict", "F22-unsat-no-version", "K06-unsat-version-skew"},
                 [](const std::string& doc, const std::string& id) { expect_minimal(doc, id); });
}

}  // namespace
