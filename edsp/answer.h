// What apt reads back: a solution as Install and Remove stanzas by APT-ID,
// an Error stanza, or a Progress stanza while the work goes on.
#pragma once

#include <string>
#include <vector>

#include "clauses/basic_clause.h"
#include "edsp/scenario_reader.h"

// Whether u is installed under model (truth values by variable; a unit
// without a variable is not installed).
bool installed_in(const InstallableUnit* u, const LitVector& model);

// The solution of model (truth values by variable; a unit without a variable
// is not installed): an Install stanza for each package installed that was
// not, a Remove stanza for each installed package of a name (package and
// architecture) that keeps no version. An upgrade is the install of the new
// version alone, as apt expects. Each stanza also names the package,
// version and architecture, for people reading it.
std::string edsp_solution(const std::vector<AptPackage>& packages, const LitVector& model);

// An Autoremove stanza for each package of list: what apt may autoremove
// after the plan, which apt shows its user.
std::string edsp_autoremove(const std::vector<const AptPackage*>& list);

// An Error stanza: the first line of message is its summary, the others
// follow as continuation lines (an empty one as " .").
std::string edsp_error(const std::string& message);

// A Progress stanza stamped with the current time.
std::string edsp_progress(int percentage, const std::string& message);
