// What apt may autoremove after a plan, as apt's own mark-and-sweep finds it
// (apt shows the list only when the solver gives it): the packages of the
// plan that are automatic and that nothing kept needs.
#pragma once

#include <regex.h>

#include <memory>
#include <string>
#include <vector>

#include "clauses/basic_clause.h"
#include "edsp/scenario_reader.h"

// A pattern of apt's configuration, compiled as apt compiles it: a POSIX
// extended regular expression, case ignored.
class NamePattern {
 public:
  explicit NamePattern(const std::string& text)
      : valid_(regcomp(&compiled, text.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) == 0) {}
  ~NamePattern() {
    if (valid_) regfree(&compiled);
  }
  NamePattern(const NamePattern&) = delete;
  NamePattern& operator=(const NamePattern&) = delete;
  // False for a pattern that does not compile (apt skips those).
  bool valid() const { return valid_; }
  bool matches(const std::string& name) const {
    return valid_ && regexec(&compiled, name.c_str(), 0, nullptr, 0) == 0;
  }

 private:
  regex_t compiled{};
  const bool valid_;
};

struct AutoremoveRules {
  bool recommends_important = true;  // APT::AutoRemove::RecommendsImportant
  // APT::NeverAutoRemove: packages whose name matches one are kept.
  std::vector<std::unique_ptr<NamePattern>> never_remove;
};

// The packages of the plan of model (truth values by variable) that are
// automatic (APT-Automatic on a name installed now, or new and not asked
// for) and that no package kept reaches through Depends and Pre-Depends (and
// Recommends under recommends_important), where kept is every package of the
// plan that is not automatic, is Essential, or matches never_remove. In
// stanza order.
std::vector<const AptPackage*> autoremovable(const ScenarioReader& reader, const LitVector& model,
                                             const AutoremoveRules& rules);
