// Why a request cannot be met: a smallest set of request items and package
// relations that cannot all hold, in the package manager's own names and
// versions.
#include "encoder/explainer.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "base/common_types.h"
#include "base/rusage.h"

using namespace version_operators;

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The CUDF name with its %XX escapes decoded ("libc6%3aamd64": "libc6:amd64"),
// and without the prefix apt-cudf gives the names of virtual packages.
std::string decoded(std::string_view name) {
  // apt-cudf's virtual packages: "--virtual-p", and "--virtual--versioned-p"
  // for those of versioned provides
  for (std::string_view prefix : {"--virtual-", "-versioned-"})
    if (name.substr(0, prefix.size()) == prefix && name.size() > prefix.size())
      name.remove_prefix(prefix.size());
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && hex_digit(name[i + 1]) >= 0 &&
        hex_digit(name[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(name[i + 1]) * 16 + hex_digit(name[i + 2]));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

// The properties that carry the package manager's own version.
const char* const kVersionProperties[] = {"number", "opam-version"};

}  // namespace

void keep_version_properties(PropertyNames& properties) {
  for (const char* property : kVersionProperties) properties.string_index(property);
}

std::string Explainer::shown_name(Name name) const {
  if (terms != nullptr) return terms->name(name.str());
  const std::string_view raw = name.str();
  std::string shown = decoded(raw);
  // apt-cudf's virtual name of p prints as p: said so where the universe
  // has a name that prints alike
  constexpr std::string_view kVirtual = "--virtual-";
  if (raw.substr(0, kVirtual.size()) != kVirtual) return shown;
  if (!names_made) {
    names_made = true;
    for (const auto& [n, units] : encoder.all_units) {
      names.emplace(n.str());
      for (const InstallableUnit* u : units)
        for (const PackageVersion& p : u->provides) names.emplace(p.name.str());
    }
  }
  constexpr std::string_view kVersioned = "-versioned-";
  std::string_view rest = raw.substr(kVirtual.size());
  const bool versioned = rest.substr(0, kVersioned.size()) == kVersioned;
  const std::string_view bare = versioned ? rest.substr(kVersioned.size()) : rest;
  const std::string plain(bare), unversioned = std::string(kVirtual) + std::string(bare);
  if (names.count(plain) != 0 || (versioned && names.count(unversioned) != 0))
    shown += versioned ? " (virtual, versioned)" : " (virtual)";
  return shown;
}

std::string Explainer::shown_version(const InstallableUnit* u) const {
  if (terms != nullptr) return terms->version(u->version);
  for (const char* property : kVersionProperties) {
    const int64_t index = encoder.properties_.find_string(property);
    if (index < 0) continue;
    if (const char* text = u->attribute(static_cast<size_t>(index))) return text;
  }
  return std::to_string(u->version);
}

// "name", or "name op version" with the version of the stanza that has it
// (the CUDF number when none has).
std::string Explainer::shown_request(const PackageVersions& r) const {
  std::string text = shown_name(r.name);
  if (r.op == NONE) return text;
  if (terms != nullptr) return terms->bound(text, r.op, terms->version(r.version));
  std::string version;
  auto units = encoder.all_units.find(r.name);
  if (units != encoder.all_units.end())
    for (const InstallableUnit* u : units->second)
      if (u->version == r.version) version = shown_version(u);
  if (version.empty()) version = bound_version(r.name, r.version);
  return text + " " + version_operators::to_string(r.op) + " " + version;
}

std::string Explainer::bound_version(Name name, unsigned version) const {
  auto own = encoder.all_units.find(name);
  for (const char* property : kVersionProperties) {
    const int64_t index = encoder.properties_.find_string(property);
    if (index < 0) continue;
    const auto at = static_cast<size_t>(index);
    const InstallableUnit *below = nullptr, *above = nullptr;
    if (std::string_view(property) == "number") {
      // apt-cudf numbers the Debian versions of the whole universe as one
      if (!by_version_made) {
        by_version_made = true;
        for (const auto& [other, units] : encoder.all_units)
          for (const InstallableUnit* u : units)
            if (u->attribute(at) != nullptr) by_version.emplace_back(u->version, u);
        std::sort(by_version.begin(), by_version.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
      }
      auto next = std::lower_bound(by_version.begin(), by_version.end(), version,
                                   [](const auto& entry, unsigned v) { return entry.first < v; });
      if (next != by_version.end() && next->first == version) return next->second->attribute(at);
      if (next != by_version.end()) above = next->second;
      if (next != by_version.begin()) below = std::prev(next)->second;
    } else if (own != encoder.all_units.end()) {
      // opam numbers each package's versions: those of the name itself
      for (const InstallableUnit* u : own->second) {
        if (u->attribute(at) == nullptr) continue;
        if (u->version < version && (below == nullptr || u->version > below->version)) below = u;
        if (u->version > version && (above == nullptr || u->version < above->version)) above = u;
      }
    }
    auto text = [&](const InstallableUnit* u) { return std::string(u->attribute(at)); };
    if (below != nullptr && above != nullptr)
      return "(between " + text(below) + " and " + text(above) + ")";
    if (below != nullptr) return "(after " + text(below) + ")";
    if (above != nullptr) return "(before " + text(above) + ")";
  }
  return std::to_string(version);  // the numbers are the document's own versions
}

std::string Explainer::relation_text(const Encoder::Relation& r) const {
  const InstallableUnit* u = r.unit;
  std::string text = shown_name(u->name) + " " + shown_version(u);
  if (r.kind == Encoder::RelationKind::DEPENDS) {
    text += " depends on ";
    const UnitDisjunction& d = u->depends[r.index];
    std::vector<std::string> shown;  // apt-cudf may name one alternative twice
    for (const PackageVersions& alternative : d) {
      std::string one = shown_request(alternative);
      if (std::find(shown.begin(), shown.end(), one) == shown.end())
        shown.push_back(std::move(one));
    }
    for (size_t k = 0; k < shown.size(); ++k) text += (k == 0 ? "" : " | ") + shown[k];
    return text;
  }
  const PackageVersions& c = u->conflicts[r.index];
  if (c.name == u->name && c.op == NONE)
    return text + ": one version of " + shown_name(u->name) + " at a time";
  return text + " conflicts with " + shown_request(c);
}

// The labels of the request items and the lines of the relations at the
// positions of conflict (request items after the relations; positions
// beyond them are left out), each line after prefix. The lines follow the
// path from the names of from and of the items down to the clash: a
// relation comes once a name it starts from is reached (its unit's own, or
// one the unit provides), what it names is reached after it. The versions
// of one name that clash fold into one line with what asks for each.
void Explainer::chain(const std::vector<size_t>& conflict,
                      const std::vector<std::vector<bool>>& witnesses, const std::string& prefix,
                      Explanation& e, std::vector<std::string>& labels,
                      std::vector<std::string>& lines, const InstallableUnit* from) const {
  struct Step {
    const Encoder::Relation* relation;
    std::string text;
    std::vector<std::string> provided;  // the providers it reaches, said so
    std::vector<Name> reaches;
    const Name* clash = nullptr;  // the name whose versions it holds one at a time or asks one of
  };
  std::vector<Step> steps;
  std::vector<Name> reached;
  if (from != nullptr) reached.push_back(from->name);
  for (size_t k = 0; k < conflict.size(); ++k) {
    const size_t at = conflict[k];
    if (at >= encoder.relations.size() + encoder.request_items.size()) continue;
    if (at >= encoder.relations.size()) {
      e.items.push_back(at - encoder.relations.size());
      // the -o mode's line without --explain stays as the document writes it
      const Encoder::RequestItem& item = encoder.request_items[at - encoder.relations.size()];
      labels.push_back(encoder.settings_.explain_relations ? shown_item(item) : item.label);
      reached.push_back(item.request.name);
      continue;
    }
    e.relations.push_back(at);
    const Encoder::Relation& r = encoder.relations[at];
    Step step{&r, relation_text(r), {}, {}};
    if (r.kind == Encoder::RelationKind::DEPENDS) {
      for (const PackageVersions& alternative : r.unit->depends[r.index])
        step.reaches.push_back(alternative.name);
      steps.push_back(std::move(step));
      continue;
    }
    // Which units of the conflicting name the rest brings in: those true in
    // a model of the rest, providers under another name said so.
    const PackageVersions& c = r.unit->conflicts[r.index];
    step.reaches.push_back(c.name);
    const std::vector<bool>& model = witnesses[k];
    auto on = [&](const InstallableUnit* w) {
      return w->variable < model.size() && model[w->variable];
    };
    if (auto found = encoder.providers.versions_of(c.name)) {
      for (const auto& entry : *found) {
        if (entry.first.version != 0 && !c.accepts(entry.first.version)) continue;
        for (const InstallableUnit* w : entry.second)
          if (w != r.unit && w->in_slice && w->name != c.name && on(w)) {
            step.provided.push_back(shown_name(w->name) + " " + shown_version(w) + " provides " +
                                    shown_name(c.name));
            step.reaches.push_back(w->name);
          }
      }
    }
    steps.push_back(std::move(step));
  }
  std::sort(labels.begin(), labels.end());  // the same lines on every run
  // the same order on every run: by text, then along the path
  std::sort(steps.begin(), steps.end(),
            [](const Step& a, const Step& b) { return a.text < b.text; });
  auto starts_at = [&](const Step& step) {
    const InstallableUnit* u = step.relation->unit;
    for (Name n : reached) {
      if (n == u->name) return true;
      for (const PackageVersion& p : u->provides)
        if (p.name == n) return true;
    }
    return false;
  };
  std::vector<const Step*> path;
  std::vector<bool> placed(steps.size(), false);
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < steps.size(); ++i) {
      if (placed[i] || !starts_at(steps[i])) continue;
      placed[i] = grew = true;
      path.push_back(&steps[i]);
      reached.insert(reached.end(), steps[i].reaches.begin(), steps[i].reaches.end());
      break;  // the earliest first, again from the start of the list
    }
  }
  for (size_t i = 0; i < steps.size(); ++i)
    if (!placed[i]) path.push_back(&steps[i]);
  // a name whose versions clash: "one version at a time" and the relations
  // that ask for one version of it alone fold into one line, at the place
  // of the first of them
  auto clash_of = [](const Step& step) -> const Name* {
    const Encoder::Relation& r = *step.relation;
    if (r.kind == Encoder::RelationKind::CONFLICTS) {
      const PackageVersions& c = r.unit->conflicts[r.index];
      return c.name == r.unit->name && c.op == NONE ? &r.unit->name : nullptr;
    }
    const UnitDisjunction& d = r.unit->depends[r.index];
    if (d.empty()) return nullptr;
    for (const PackageVersions& alternative : d)
      if (alternative.name != d[0].name || alternative.op == NONE) return nullptr;
    return &d[0].name;
  };
  std::vector<Name> clashing;  // names with versions one at a time in the chain
  for (Step& step : steps) {
    step.clash = clash_of(step);
    if (step.clash != nullptr && step.relation->kind == Encoder::RelationKind::CONFLICTS)
      clashing.push_back(*step.clash);
  }
  std::vector<Name> folded;
  for (const Step* step : path) {
    const Name* name = step->clash;
    const bool clash =
        name != nullptr && std::find(clashing.begin(), clashing.end(), *name) != clashing.end();
    if (!clash) {
      lines.push_back(prefix + step->text + "\n");
      for (const std::string& p : step->provided) lines.push_back(prefix + p + "\n");
      continue;
    }
    if (std::find(folded.begin(), folded.end(), *name) != folded.end()) continue;
    folded.push_back(*name);
    std::vector<std::string> versions, asks;
    for (const Step* other : path) {
      if (other->clash == nullptr || *other->clash != *name) continue;
      const Encoder::Relation& r = *other->relation;
      if (r.kind == Encoder::RelationKind::CONFLICTS) {
        versions.push_back(shown_version(r.unit));
        continue;
      }
      std::string ask = shown_name(r.unit->name) + " " + shown_version(r.unit) + " needs ";
      const UnitDisjunction& d = r.unit->depends[r.index];
      for (size_t k = 0; k < d.size(); ++k) ask += (k == 0 ? "" : " or ") + shown_request(d[k]);
      asks.push_back(ask);
    }
    std::string line = prefix + shown_name(*name) + ", one version at a time";
    if (asks.empty()) {
      line += " (";
      for (size_t k = 0; k < versions.size(); ++k) line += (k == 0 ? "" : ", ") + versions[k];
      line += ")";
    }
    for (size_t k = 0; k < asks.size(); ++k) line += (k == 0 ? ": " : ", ") + asks[k];
    lines.push_back(line + "\n");
  }
  // each line once, where it first comes
  std::set<std::string> seen;
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return !seen.insert(line).second; }),
              lines.end());
}

std::vector<int64_t> Explainer::explanation_guards() const {
  // Relations are tried for deletion before the request items, so that what
  // stays is said in terms of the request as far as it can be.
  std::vector<int64_t> guards;
  for (const Encoder::Relation& r : encoder.relations) guards.push_back(r.guard);
  for (const Encoder::RequestItem& item : encoder.request_items) guards.push_back(item.guard);
  return guards;
}

Explainer::Explanation Explainer::explain_failure() const {
  Explanation e;
  const std::vector<int64_t> guards = explanation_guards();
  std::vector<size_t> conflict;
  std::vector<std::vector<bool>> witnesses;
  if (guards.empty() || !encoder.solver.conflicting_guards(guards, conflict, witnesses)) return e;
  std::vector<std::string> labels, lines;
  chain(conflict, witnesses, "c   ", e, labels, lines);
  e.text = "c conflict:";
  for (size_t k = 0; k < labels.size(); ++k) e.text += (k == 0 ? " " : ", ") + labels[k];
  if (labels.empty())
    e.text += encoder.relations.empty() ? " the installed packages' keep constraints alone"
                                        : " the package relations alone";
  e.text += "\n";
  for (const std::string& line : lines) e.text += line;
  if (encoder.settings_.explain_relations) e.text += way_out(guards, e.items);
  return e;
}

// The request items to drop for the rest to hold, every relation kept: a
// smallest such set (a smallest correction set of the items), tried by size
// within a number of calls; past it, one that cannot lose an item, grown
// from the items that can stay together.
std::string Explainer::way_out(const std::vector<int64_t>& guards,
                               const std::vector<size_t>& conflict_items) const {
  const size_t relations = encoder.relations.size(), items = encoder.request_items.size();
  if (conflict_items.empty()) return "";
  std::vector<size_t> every_relation(relations);
  for (size_t i = 0; i < relations; ++i) every_relation[i] = i;
  auto holds_with = [&](const std::vector<bool>& kept) {
    std::vector<size_t> on(every_relation);
    for (size_t i = 0; i < items; ++i)
      if (kept[i]) on.push_back(relations + i);
    bool known = false;
    return encoder.solver.guards_can_hold(guards, on, known);
  };
  auto text = [&](const std::vector<bool>& kept, bool smallest) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < items; ++i)
      if (!kept[i]) labels.push_back(shown_item(encoder.request_items[i]));
    std::sort(labels.begin(), labels.end());
    std::string out = "c way out: without ";
    for (size_t k = 0; k < labels.size(); ++k)
      out += (k == 0 ? "" : k + 1 == labels.size() ? " and " : ", ") + labels[k];
    out += smallest ? "" : " (not shown to be the fewest)";
    return out + ", the rest of the request can be met\n";
  };
  constexpr size_t kCalls = 256;
  size_t calls = 0;
  std::vector<size_t> pick;  // the items dropped, in increasing order
  for (size_t k = 1; k <= items && calls < kCalls; ++k) {
    pick.resize(k);
    for (size_t i = 0; i < k; ++i) pick[i] = i;
    for (;;) {
      // every way out drops one of the conflict's own items
      bool hits = false;
      for (size_t i : pick)
        hits |= std::find(conflict_items.begin(), conflict_items.end(), i) != conflict_items.end();
      if (hits) {
        if (++calls > kCalls) break;
        std::vector<bool> kept(items, true);
        for (size_t i : pick) kept[i] = false;
        if (holds_with(kept)) return text(kept, true);
      }
      // the next set of k in increasing order
      size_t at = k;
      while (at > 0 && pick[at - 1] == items - k + at - 1) --at;
      if (at == 0) break;
      ++pick[at - 1];
      for (size_t i = at; i < k; ++i) pick[i] = pick[i - 1] + 1;
    }
  }
  std::vector<bool> kept(items, false);
  for (size_t i = 0; i < items; ++i) {
    kept[i] = true;
    if (!holds_with(kept)) kept[i] = false;
  }
  return text(kept, false);
}

// How the best plan that keeps u differs from the plan: a few of the
// packages it installs that the plan does not, and the other way round.
std::string Explainer::difference(const InstallableUnit* kept,
                                  const std::vector<bool>& with) const {
  const LitVector& model = encoder.solver.get_model();  // entry v is v or -v
  std::vector<std::string> more, fewer;
  for (const auto& entry : encoder.slice_units)
    for (const InstallableUnit* u : entry.second) {
      if (u == kept || u->variable >= with.size() || u->variable >= model.size()) continue;
      const bool in_plan = model[u->variable] > 0, in_other = with[u->variable];
      if (in_plan != in_other)
        (in_other ? more : fewer).push_back(shown_name(u->name) + " " + shown_version(u));
    }
  auto some = [](std::vector<std::string>& list) {
    std::sort(list.begin(), list.end());
    constexpr size_t kShown = 4;
    std::string out;
    for (size_t k = 0; k < list.size() && k < kShown; ++k) out += (k == 0 ? "" : ", ") + list[k];
    if (list.size() > kShown) out += " and " + std::to_string(list.size() - kShown) + " more";
    return out;
  };
  std::string line = "c why:   keeping it, the best plan";
  if (!more.empty()) line += " also installs " + some(more);
  if (!more.empty() && !fewer.empty()) line += ";";
  if (!fewer.empty()) line += " leaves out " + some(fewer);
  if (more.empty() && fewer.empty()) line += " differs from this one in it alone";
  return line + "\n";
}

std::vector<Explainer::Reason> Explainer::explain_changes() const {
  const LitVector& model = encoder.solver.get_model();  // entry v is v or -v
  auto on = [&](const InstallableUnit* u) {
    return u->in_slice && u->variable < model.size() && model[u->variable] > 0;
  };
  // The installed units the plan does not keep, and what it puts instead.
  struct Change {
    std::string line;
    const InstallableUnit* unit;
  };
  std::vector<Change> changes;
  for (const auto& [name, units] : encoder.all_units) {
    for (const InstallableUnit* u : units) {
      if (!u->installed || !u->in_slice || on(u)) continue;
      const InstallableUnit* instead = nullptr;
      for (const InstallableUnit* w : units)
        if (w != u && on(w) && (instead == nullptr || w->version > instead->version)) instead = w;
      std::string line = shown_name(name) + " " + shown_version(u);
      if (instead == nullptr)
        line = "removes " + line;
      else if (instead->version < u->version)
        line = "downgrades " + line + " to " + shown_version(instead);
      else
        line = "replaces " + line + " by " + shown_version(instead);
      changes.push_back({line, u});
    }
  }
  std::sort(changes.begin(), changes.end(),
            [](const Change& a, const Change& b) { return a.line < b.line; });
  std::vector<Reason> reasons;
  if (changes.empty()) return reasons;
  const std::vector<int64_t> guards = explanation_guards();
  const std::vector<Weight> plan = encoder.solver.level_costs();
  const double start = RUSAGE::read_cpu_time();
  // each reason: what keeping the unit cannot hold with (or what it costs),
  // and its chain's lines
  struct Found {
    std::string cause;
    std::vector<std::string> lines;
  };
  std::vector<Found> found;
  std::string cut;
  for (size_t n = 0; n < changes.size(); ++n) {
    const double left = seconds - (RUSAGE::read_cpu_time() - start);
    if (left <= 0) {
      cut = "c why: " + std::to_string(changes.size() - n) +
            " more not explained within the --timeout-explain limit\n";
      break;
    }
    const Change& c = changes[n];
    reasons.push_back({c.unit, false, {}, "c why: " + c.line + ": keeping it "});
    Reason& reason = reasons.back();
    found.emplace_back();
    std::string& cause = found.back().cause;
    const LitVector keep{static_cast<int64_t>(c.unit->variable)};
    std::vector<size_t> conflict;
    std::vector<std::vector<bool>> witnesses;
    std::vector<Weight> kept;
    std::vector<bool> kept_model;
    if (encoder.solver.conflicting_guards(guards, conflict, witnesses, keep)) {
      reason.forbidden = true;
      std::vector<std::string> labels;
      chain(conflict, witnesses, "c why:   ", reason.chain, labels, found.back().lines, c.unit);
      cause = "cannot hold with ";
      for (size_t k = 0; k < labels.size(); ++k) cause += (k == 0 ? "" : ", ") + labels[k];
      if (labels.empty()) cause += "the package relations below";
    } else if (plan.size() != encoder.criteria_.size()) {
      cause = "is possible; its cost is not computed in this mode";
    } else if (!encoder.solver.optimum_with(keep, left, kept, &kept_model)) {
      cause = "is possible; its best cost was not found within the --timeout-explain limit";
    } else {
      size_t k = 0;
      while (k < plan.size() && kept[k] == plan[k]) ++k;
      if (k == plan.size()) {
        cause = "costs the same under every criterion (another optimum)";
      } else {
        cause = "is worse under criterion " + std::to_string(k + 1) + " (" +
                to_string(encoder.criteria_[k], encoder.properties_) +
                "): " + std::to_string(encoder.criterion_value(k, kept[k])) + " against " +
                std::to_string(encoder.criterion_value(k, plan[k]));
        found.back().lines.push_back(difference(c.unit, kept_model));
      }
    }
  }
  // The shortest chains first, so that the facts that later ones share come
  // with the first that needs them; each fact is said once.
  std::vector<size_t> order(reasons.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return found[a].lines.size() < found[b].lines.size();
  });
  std::vector<Reason> sorted;
  std::set<std::string> said;
  for (size_t i : order) {
    Reason& r = reasons[i];
    r.text += found[i].cause + "\n";
    size_t before = 0;
    for (const std::string& line : found[i].lines) {
      if (said.insert(line).second)
        r.text += line;
      else
        ++before;
    }
    if (before > 0)
      r.text += "c why:   and " + std::to_string(before) + (before == 1 ? " line" : " lines") +
                " above\n";
    sorted.push_back(std::move(r));
  }
  reasons = std::move(sorted);
  // a long list starts with what it comes to: how many go, for which causes
  if (reasons.size() > 3) {
    std::map<std::string, size_t> causes;
    for (const Found& f : found) ++causes[f.cause];
    std::string summary = "c why: " + std::to_string(reasons.size()) + " installed packages go, " +
                          std::to_string(causes.size()) +
                          (causes.size() == 1 ? " cause" : " causes") + ":\n";
    for (const auto& [cause, count] : causes)
      summary += "c why:   " + std::to_string(count) + " of them: keeping each " + cause + "\n";
    reasons.insert(reasons.begin(), Reason{nullptr, false, {}, summary});
  }
  if (!cut.empty()) reasons.push_back(Reason{nullptr, false, {}, cut});
  return reasons;
}
