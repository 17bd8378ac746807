// The hard clauses against the meaning of CUDF itself: for small random
// universes and requests, every installation S of the admitted units makes
// the clauses satisfiable (S fixed through assumptions, the auxiliary
// variables free) exactly when S is a valid installation under the request.
// The validity check below is written from the CUDF rules, not from the
// encoder.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "encoder/encoder.h"
#include "maxsat/oracle.h"
#include "tests/cudf_helpers.h"
#include "tests/recording_wrapper.h"

namespace {

using namespace version_operators;

// Names are compared with == in the checks below, so each one has to come from the same intern
// table.
Name nm(const std::string& text) { return test_names().intern(text.c_str()); }

struct Request {
  std::vector<PackageVersions> install, remove, upgrade;
};

// ---- CUDF meaning ----

using Installation = std::vector<const InstallableUnit*>;

// Looks for one unit that matches r, by its own name and version or by a provide. An unversioned
// provide (version 0) matches whatever the operator: a unit that provides f without a version
// satisfies f > 4.
bool satisfies(const Installation& s, const PackageVersions& r,
               const InstallableUnit* except = nullptr) {
  for (const InstallableUnit* p : s) {
    // Skipped before both tests, so neither the name nor the provides of the excepted unit count.
    if (p == except) continue;
    if (p->name == r.name && r.accepts(p->version)) return true;
    for (const PackageVersion& f : p->provides) {
      if (f.name != r.name) continue;
      if (f.version == 0 || r.accepts(f.version)) return true;
    }
  }
  return false;
}

// The versions of name n present in s (own version or versioned provide);
// false when an unversioned provide of n makes it "every version".
bool versions_of(const Installation& s, Name n, std::set<unsigned>& out) {
  for (const InstallableUnit* p : s) {
    if (p->name == n) out.insert(p->version);
    for (const PackageVersion& f : p->provides) {
      if (f.name != n) continue;
      // Leaves out partly filled, so callers must reject on false before they read the set.
      if (f.version == 0) return false;
      out.insert(f.version);
    }
  }
  return true;
}

// declared: the provides each unit was written with (keep: feature reads them)
bool valid(const Installation& s, const Installation& original, const Request& req,
           const std::map<const InstallableUnit*, std::vector<PackageVersion>>& declared) {
  for (const InstallableUnit* p : s) {
    // Each disjunction needs one alternative met by s as a whole, which may be the unit itself. An
    // empty disjunction leaves any false and makes s invalid.
    for (const UnitDisjunction& d : p->depends) {
      bool any = false;
      for (const PackageVersions& r : d) any = any || satisfies(s, r);
      if (!any) return false;
    }
    // p is passed as the exception, so a unit may provide the very feature it conflicts with: it
    // can be installed alone, but not beside a second provider.
    for (const PackageVersions& c : p->conflicts)
      if (satisfies(s, c, p)) return false;
  }
  for (const PackageVersions& r : req.install)
    if (!satisfies(s, r)) return false;
  // Providers count here too: removing f rules out each unit that provides a matching f, not only
  // packages called f.
  for (const PackageVersions& r : req.remove)
    if (satisfies(s, r)) return false;
  // An upgrade needs exactly one version of the name, no lower than the highest one before. With a
  // 1 and a 3 installed at the start, ending with a 2 alone fails because 2 < 3, and ending with a
  // 3 alone passes.
  for (const PackageVersions& r : req.upgrade) {
    if (!satisfies(s, r)) return false;
    std::set<unsigned> now, before;
    if (!versions_of(s, r.name, now) || now.size() != 1) return false;
    // An unversioned provide of the name among the original units means every version was present,
    // so no installation can pass this upgrade.
    if (!versions_of(original, r.name, before)) return false;
    // The sets are sorted, so begin() is the single version now and rbegin() the highest before.
    // With nothing there before, any single version will do.
    if (!before.empty() && *now.begin() < *before.rbegin()) return false;
  }
  // Keep is read from the units installed at the start, not from s: what has to survive may be
  // just what s lacks.
  for (const InstallableUnit* p : original) {
    switch (p->keep) {
      case KEEP_VERSION:
        if (std::find(s.begin(), s.end(), p) == s.end()) return false;
        break;
      case KEEP_PACKAGE: {  // a package of that name, not a provider
        bool kept = false;
        for (const InstallableUnit* q : s) kept = kept || q->name == p->name;
        if (!kept) return false;
        break;
      }
      case KEEP_FEATURE:
        // Each declared provide must still be met by some unit in s, not necessarily p. Version 0
        // becomes a constraint without operator, any other version an exact one.
        for (const PackageVersion& f : declared.at(p))
          if (!satisfies(s, PackageVersions(f.name, f.version == 0 ? NONE : EQUAL, f.version)))
            return false;
        break;
      default:
        break;
    }
  }
  return true;
}

// ---- random universes ----

struct Universe {
  // Held by pointer so that unit addresses survive growth of the vector and a move of the
  // Universe; installations and the declared map refer to units by address.
  std::vector<std::unique_ptr<InstallableUnit>> units;
  Request request;
  bool criteria = false;
  unsigned threshold = 3;
  std::string text;  // for failure messages
};

// Builds a small universe and writes the same content into text as it goes, so a failure message
// shows the whole case.
Universe random_universe(std::mt19937& rng) {
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const char* names[] = {"a", "b", "c", "d"};
  // The pools overlap on purpose of the checks: a, b and c can be real packages or provides, f and
  // g exist only as provides, and d is named only by upgrade requests.
  const char* features[] = {"a", "b", "c", "f", "g"};
  const Operator ops[] = {NONE, EQUAL, NOT_EQUAL, GREATER_EQUAL, GREATER, LESS_EQUAL, LESS};
  // Constraint versions run from 0 to 4 while units have 1 to 3, so a constraint can lie outside
  // the existing versions and match all of them or none.
  auto constraint = [&](const char* const* pool, unsigned size) {
    Operator op = ops[pick(7)];
    return PackageVersions(nm(pool[pick(size)]), op, op == NONE ? 0 : pick(5));
  };
  Universe u;
  u.criteria = pick(2) == 1;
  u.threshold = 1 + pick(3);
  std::ostringstream text;
  // At most 7 units, which bounds the exhaustive loop in the test to 2^7 = 128 installations per
  // universe.
  const unsigned count = 2 + pick(6);
  std::set<std::pair<std::string, unsigned>> seen;
  for (unsigned i = 0; i < count; ++i) {
    const char* name = names[pick(4)];
    const unsigned version = 1 + pick(3);
    // A name and version pair occurs once; a repeated draw is dropped, so the universe can end up
    // smaller than count.
    if (!seen.insert({name, version}).second) continue;
    auto unit = std::make_unique<InstallableUnit>(nm(name));
    unit->version = version;
    unit->installed = pick(5) < 2;
    text << "package: " << name << " " << version << (unit->installed ? " installed" : "");
    for (unsigned d = pick(3); d > 0; --d) {
      Disjunction alternatives;
      for (unsigned a = 1 + pick(2); a > 0; --a) alternatives.push_back(constraint(features, 5));
      text << " | depends:";
      for (const auto& r : alternatives) text << " " << r.name << to_string(r.op) << r.version;
      unit->depends.push_back(
          test_arena(), UnitDisjunction(test_arena(), alternatives.begin(), alternatives.end()));
    }
    if (pick(3) == 0) {
      unit->conflicts.push_back(test_arena(), constraint(features, 5));
      const auto& r = unit->conflicts.back();
      text << " | conflicts: " << r.name << to_string(r.op) << r.version;
    }
    if (pick(2) == 0) {
      unit->provides.push_back(test_arena(),
                               PackageVersion(nm(features[pick(5)]), pick(2) ? 0 : 1 + pick(3)));
      text << " | provides: " << unit->provides.back().name << "=" << unit->provides.back().version;
    }
    // Only installed units get a keep value, since valid() looks at keep on the original
    // installation alone.
    if (unit->installed && pick(4) == 0) {
      unit->keep = static_cast<KeepValue>(1 + pick(3));
      text << " | keep: " << to_string(unit->keep);
    }
    text << "\n";
    u.units.push_back(std::move(unit));
  }
  // The three requests are drawn independently, so they may all be absent or contradict each
  // other, such as install a with remove a.
  if (pick(3) > 0) u.request.install.push_back(constraint(features, 5));
  if (pick(3) == 0) u.request.remove.push_back(constraint(features, 5));
  if (pick(3) == 0) u.request.upgrade.push_back(constraint(names, 4));
  for (const auto& r : u.request.install)
    text << "install: " << r.name << to_string(r.op) << r.version << "\n";
  for (const auto& r : u.request.remove)
    text << "remove: " << r.name << to_string(r.op) << r.version << "\n";
  for (const auto& r : u.request.upgrade)
    text << "upgrade: " << r.name << to_string(r.op) << r.version << "\n";
  text << "criteria: " << (u.criteria ? "paranoid" : "none") << ", threshold " << u.threshold;
  u.text = text.str();
  return u;
}

std::string variables(const Universe& u) {
  std::ostringstream out;
  for (const auto& unit : u.units)
    if (unit->in_slice) out << " " << unit->name << "=" << unit->version << ":" << unit->variable;
  return out.str();
}

std::string hard_clauses(const RecordingWrapper& wrapper) {
  std::ostringstream out;
  for (const auto& c : wrapper.clauses) {
    if (c.soft) continue;
    for (int64_t l : c.literals) out << l << " ";
    out << "\n";
  }
  return out.str();
}

#ifdef MORVANE_SANITIZE
constexpr int universes = 2000;  // the instrumented build is far slower
#else
// The count also sets the lower bounds at the end of the test: 50000 rounds require more than 1000
// valid and 1000 invalid installations, 2000 rounds more than 40 of each.
constexpr int universes = 50000;
#endif

TEST(Meaning, HardClausesAcceptExactlyTheValidInstallations) {
  std::mt19937 rng(2026);
  int valid_found = 0, invalid_found = 0;
  for (int round = 0; round < universes; ++round) {
    Universe u = random_universe(rng);
    std::map<const InstallableUnit*, std::vector<PackageVersion>> declared;
    // Must come before add_unit: the keep check needs the provides as generated, whatever encoding
    // does to them.
    for (const auto& unit : u.units) declared[unit.get()] = unit->provides.to_vector();
    IDManager ids;
    RecordingWrapper wrapper;
    EncoderSettings encoding;
    encoding.interval_threshold = u.threshold;
    encoding.pairwise_limit = round % 2 == 0 ? 6 : 1;  // every at-most-one as a ladder
    Encoder encoder(wrapper, ids, test_arena(), encoding);
    for (auto& unit : u.units) encoder.add_unit(unit.get());
    if (!u.request.install.empty()) encoder.add_install(u.request.install);
    if (!u.request.remove.empty()) encoder.add_remove(u.request.remove);
    if (!u.request.upgrade.empty()) encoder.add_upgrade(u.request.upgrade);
    std::vector<Objective> criteria;
    PropertyNames properties;
    if (u.criteria) make_criteria("paranoid", criteria, properties);
    encoder.set_lexicographic(criteria, properties);
    encoder.encode();

    sat::Oracle oracle;
    // Done after encode(), when top_id covers the auxiliary variables as well as the units' own.
    oracle.new_vars(ids.top_id);
    for (const auto& c : wrapper.clauses) {
      // Soft clauses only express preferences; adding them as hard ones would reject valid
      // installations.
      if (c.soft) continue;
      sat::Clause clause;
      for (int64_t l : c.literals) clause.push_back(sat::from_signed(l));
      oracle.add_clause(clause);
    }
    Installation original, admitted;
    for (const auto& unit : u.units) {
      // Installed units count as original even when they are not admitted, so their keep values
      // and versions still bind the result.
      if (unit->installed) original.push_back(unit.get());
      if (unit->in_slice) admitted.push_back(unit.get());
    }
    // Each bit pattern is one subset of the admitted units: bits = 5 (binary 101) installs
    // admitted[0] and admitted[2].
    for (unsigned bits = 0; bits < (1u << admitted.size()); ++bits) {
      Installation s;
      std::vector<sat::Lit> assumptions;
      for (size_t i = 0; i < admitted.size(); ++i) {
        const bool on = (bits >> i) & 1u;
        if (on) s.push_back(admitted[i]);
        // The second argument negates the literal, so a unit left out is assumed false instead of
        // being left open.
        assumptions.push_back(sat::mkLit(admitted[i]->variable, !on));
      }
      const bool expected = valid(s, original, u.request, declared);
      valid_found += expected;
      invalid_found += !expected;
      const bool encoded = oracle.solve(assumptions) == sat::l_True;
      if (encoded != expected) {
        std::ostringstream installed;
        for (const InstallableUnit* p : s) installed << " " << p->name << "=" << p->version;
        ADD_FAILURE() << "round " << round << ": installation {" << installed.str() << " } is "
                      << (expected ? "valid" : "invalid") << " but the clauses "
                      << (encoded ? "accept" : "reject") << " it\n"
                      << u.text << "\nvariables:" << variables(u) << "\nhard clauses:\n"
                      << hard_clauses(wrapper);
        return;
      }
    }
  }
  EXPECT_GT(valid_found, universes / 50);  // the generator must not produce only hopeless cases
  // and not only valid ones: the rejections are checked too
  EXPECT_GT(invalid_found, universes / 50);
}

}  // namespace
