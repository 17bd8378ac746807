// The solver apt runs from /usr/lib/apt/solvers: apt's scenario on standard
// input, the answer on standard output (EDSP 0.5).
#pragma once

#include <string>

#include "edsp/scenario_reader.h"

// The criteria of a request: those of the setting named (a row of the
// settings table) for its kind of request, install and remove, upgrade
// (no new package, no removal) or dist-upgrade. Empty for a name that is no
// setting.
std::string apt_criteria(const std::string& setting, const ScenarioRequest& request);
// The settings' names, for messages.
std::string apt_settings();

// The whole run; never returns. Options (for people and tests; apt passes
// none): -c CRITERIA, --setting NAME, -m MODE, --explain, --help, --version.
[[noreturn]] void apt_solver_main(int argc, char** argv);
