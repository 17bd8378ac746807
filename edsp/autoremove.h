// What apt may autoremove after a plan, as apt's own mark-and-sweep finds it
// (apt shows the list only when the solver gives it): the packages of the
// plan that are automatic and that nothing kept needs.
#pragma once

#include <regex>
#include <vector>

#include "clauses/basic_clause.h"
#include "edsp/scenario_reader.h"

struct AutoremoveRules {
  bool recommends_important = true;  // APT::AutoRemove::RecommendsImportant
  // APT::NeverAutoRemove: packages whose name matches one are kept.
  std::vector<std::regex> never_remove;
};

// The packages of the plan of model (truth values by variable) that are
// automatic (APT-Automatic on a name installed now, or new and not asked
// for) and that no package kept reaches through Depends and Pre-Depends (and
// Recommends under recommends_important), where kept is every package of the
// plan that is not automatic, is Essential, or matches never_remove. In
// stanza order.
std::vector<const AptPackage*> autoremovable(const ScenarioReader& reader, const LitVector& model,
                                             const AutoremoveRules& rules);
