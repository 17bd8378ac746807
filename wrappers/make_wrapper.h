// The solver wrapper of a run, as the row of its mode says.
#pragma once

#include <memory>

#include "clauses/id_manager.h"
#include "maxsat/level_settings.h"
#include "wrappers/solver_wrapper.h"

// The wrapper of the settings' mode (a built one): the zorbic solvers' own,
// or the lexicographic drivers' (core-guided engines, Sat4j). The settings
// must live as long as it does.
std::unique_ptr<SolverWrapper> make_wrapper(LevelSettings& settings, IDManager& ids);
