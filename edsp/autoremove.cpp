// apt's mark-and-sweep over a plan.
#include "edsp/autoremove.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "edsp/answer.h"

std::vector<const AptPackage*> autoremovable(const ScenarioReader& reader, const LitVector& model,
                                             const AutoremoveRules& rules) {
  const std::vector<AptPackage>& packages = reader.packages();
  std::unordered_set<Name> installed_names;
  for (const AptPackage& p : packages)
    if (p.installed) installed_names.insert(p.unit->name);
  // These names come from ScenarioReader::deliver, which must have run before.
  const std::unordered_set<Name> requested(reader.requested_installs().begin(),
                                           reader.requested_installs().end());
  // Who meets a relation on a name: the plan's packages of that name and
  // those providing it, with the version each has or provides.
  std::unordered_map<Name, std::vector<std::pair<unsigned, size_t>>> meets;
  std::vector<size_t> plan;
  for (size_t i = 0; i < packages.size(); ++i) {
    const InstallableUnit* u = packages[i].unit;
    if (!installed_in(u, model)) continue;
    plan.push_back(i);
    meets[u->name].emplace_back(u->version, i);
    for (const PackageVersion& pv : u->provides) meets[pv.name].emplace_back(pv.version, i);
  }
  // A name this request asks for is manual whatever its stanza says. A name with no installed
  // version came in as a dependency and counts as automatic; for the rest the mark in the
  // version's own stanza decides.
  auto automatic = [&](const AptPackage& p) {
    if (requested.count(p.unit->name) != 0) return false;
    return installed_names.count(p.unit->name) == 0 || p.automatic;
  };
  std::vector<bool> marked(packages.size(), false);
  std::vector<size_t> pending;
  auto mark = [&](size_t i) {
    // A package enters pending at most once, so the loop ends even when packages depend on each
    // other in a circle.
    if (marked[i]) return;
    marked[i] = true;
    pending.push_back(i);
  };
  for (size_t i : plan) {
    const AptPackage& p = packages[i];
    bool root = !automatic(p) || p.essential;
    for (const auto& pattern : rules.never_remove)
      root = root || pattern->matches(std::string(p.package));
    if (root) mark(i);
  }
  while (!pending.empty()) {
    const InstallableUnit* u = packages[pending.back()].unit;
    pending.pop_back();
    // Each alternative that holds is followed, not just the first: for "a | b" with both in the
    // plan, both are kept. The relations are those ScenarioReader::complete put into the unit; a
    // unit not completed would lead nowhere.
    auto follow = [&](const UnitConjunction& relations) {
      for (const UnitDisjunction& d : relations)
        for (const PackageVersions& r : d) {
          auto m = meets.find(r.name);
          if (m == meets.end()) continue;
          for (const auto& [version, i] : m->second)
            if (r.accepts(version)) mark(i);
        }
    };
    follow(u->depends);
    if (rules.recommends_important) follow(u->recommends);
  }
  std::vector<const AptPackage*> out;
  for (size_t i : plan)
    if (!marked[i] && automatic(packages[i])) out.push_back(&packages[i]);
  return out;
}
