// Checking explanations: the request items and relations they name, given
// again to the program's own library as a document of their own, cannot all
// hold, and without any one of them the rest can.
#include "tests/explain_check.h"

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
      read_document(in, *this, test_names(), test_arena(), properties);
      read = 0;
    } catch (const FatalError& e) {
      read = e.status;
    }
  }
  void set_completer(UnitCompleter*) override {}  // a CUDF document defers nothing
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
  u->depends.assign(test_arena(), depends.begin(), depends.end());
  std::vector<PackageVersions> conflicts;
  for (size_t k = 0; k < d.conflicts.size(); ++k)
    if (in(Encoder::RelationKind::CONFLICTS, k)) conflicts.push_back(d.conflicts[k]);
  u->conflicts.assign(test_arena(), conflicts.begin(), conflicts.end());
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
  // a named set must fail by its own items and relations: not by the names
  // that an item's one-alternative dependencies keep installed, which follow
  // from those dependencies only when they are named too
  if (kept != nullptr) encoding.protect_required = false;
  Encoder e(wrapper, ids, test_arena(), encoding);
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

}  // namespace

void expect_minimal(const std::string& text, const std::string& id) {
  Document doc(text);
  const Outcome full = solve(doc, nullptr, true);
  ASSERT_FALSE(full.solved) << id;
  ASSERT_FALSE(full.named.items.empty() && full.named.relations.empty()) << id;
  expect_minimal_set(doc, full.named, id, full.text);
}

// Each reason that keeping a package cannot hold, or every stride-th one.
void expect_minimal_reasons(const std::string& text, const std::string& id, size_t stride) {
  Document doc(text);
  const Outcome full = solve(doc, nullptr, true);
  ASSERT_TRUE(full.solved) << id;
  ASSERT_FALSE(full.forbidding.empty()) << id << full.text;
  for (size_t k = 0; k < full.forbidding.size(); k += stride)
    expect_minimal_set(doc, full.forbidding[k], id + " reason " + std::to_string(k), full.text);
}
