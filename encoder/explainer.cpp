// Why a request cannot be met: a smallest set of request items and package
// relations that cannot all hold, in the package manager's own names and
// versions.
#include "encoder/explainer.h"

#include <algorithm>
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
  constexpr std::string_view kVirtual = "--virtual-";
  if (name.substr(0, kVirtual.size()) == kVirtual && name.size() > kVirtual.size())
    name.remove_prefix(kVirtual.size());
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

std::string Explainer::shown_name(Name name) const { return decoded(name.str()); }

std::string Explainer::shown_version(const InstallableUnit* u) const {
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
  std::string version = std::to_string(r.version);
  auto units = encoder.all_units.find(r.name);
  if (units != encoder.all_units.end())
    for (const InstallableUnit* u : units->second)
      if (u->version == r.version) version = shown_version(u);
  return text + " " + version_operators::to_string(r.op) + " " + version;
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
// beyond them are left out), each line after prefix.
void Explainer::chain(const std::vector<size_t>& conflict,
                      const std::vector<std::vector<bool>>& witnesses, const std::string& prefix,
                      Explanation& e, std::vector<std::string>& labels,
                      std::vector<std::string>& lines) const {
  for (size_t k = 0; k < conflict.size(); ++k) {
    const size_t at = conflict[k];
    if (at >= encoder.relations.size() + encoder.request_items.size()) continue;
    if (at >= encoder.relations.size()) {
      e.items.push_back(at - encoder.relations.size());
      // the -o mode's line without --explain stays as the document writes it
      const Encoder::RequestItem& item = encoder.request_items[at - encoder.relations.size()];
      labels.push_back(encoder.settings_.explain_relations
                           ? item.origin + shown_request(item.request)
                           : item.label);
      continue;
    }
    e.relations.push_back(at);
    const Encoder::Relation& r = encoder.relations[at];
    lines.push_back(prefix + relation_text(r) + "\n");
    if (r.kind != Encoder::RelationKind::CONFLICTS) continue;
    // Which units of the conflicting name the rest brings in: those true in
    // a model of the rest, providers under another name said so.
    const PackageVersions& c = r.unit->conflicts[r.index];
    const std::vector<bool>& model = witnesses[k];
    auto on = [&](const InstallableUnit* w) {
      return w->variable < model.size() && model[w->variable];
    };
    auto found = encoder.providers.versions_of(c.name);
    if (found == nullptr) continue;
    for (const auto& entry : *found) {
      if (entry.first.version != 0 && !c.accepts(entry.first.version)) continue;
      for (const InstallableUnit* w : entry.second)
        if (w != r.unit && w->in_slice && w->name != c.name && on(w))
          lines.push_back(prefix + shown_name(w->name) + " " + shown_version(w) + " provides " +
                          shown_name(c.name) + "\n");
    }
  }
  std::sort(labels.begin(), labels.end());  // the same lines on every run
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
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
  return e;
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
  for (size_t n = 0; n < changes.size(); ++n) {
    const double left = seconds - (RUSAGE::read_cpu_time() - start);
    if (left <= 0) {
      Reason cut{nullptr, false, {}, "c why: "};
      cut.text += std::to_string(changes.size() - n) +
                  " more not explained within the --timeout-explain limit\n";
      reasons.push_back(cut);
      break;
    }
    const Change& c = changes[n];
    reasons.push_back({c.unit, false, {}, "c why: " + c.line + ": keeping it "});
    Reason& reason = reasons.back();
    std::string& text = reason.text;
    const LitVector keep{static_cast<int64_t>(c.unit->variable)};
    std::vector<size_t> conflict;
    std::vector<std::vector<bool>> witnesses;
    std::vector<Weight> kept;
    if (encoder.solver.conflicting_guards(guards, conflict, witnesses, keep)) {
      reason.forbidden = true;
      std::vector<std::string> labels, lines;
      chain(conflict, witnesses, "c why:   ", reason.chain, labels, lines);
      text += "cannot hold with ";
      for (size_t k = 0; k < labels.size(); ++k) text += (k == 0 ? "" : ", ") + labels[k];
      if (labels.empty()) text += "the package relations below";
      text += "\n";
      for (const std::string& line : lines) text += line;
    } else if (plan.size() != encoder.criteria_.size()) {
      text += "is possible; its cost is not computed in this mode\n";
    } else if (!encoder.solver.optimum_with(keep, left, kept)) {
      text += "is possible; its best cost was not found within the --timeout-explain limit\n";
    } else {
      size_t k = 0;
      while (k < plan.size() && kept[k] == plan[k]) ++k;
      if (k == plan.size())
        text += "costs the same under every criterion (another optimum)\n";
      else
        text += "is worse under criterion " + std::to_string(k + 1) + " (" +
                to_string(encoder.criteria_[k], encoder.properties_) +
                "): " + std::to_string(encoder.criterion_value(k, kept[k])) + " against " +
                std::to_string(encoder.criterion_value(k, plan[k])) + "\n";
    }
  }
  return reasons;
}
