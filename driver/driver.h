// The program entry: options, banner, input, criteria, and the run.
#pragma once

#include <string>

#include "clauses/id_manager.h"
#include "driver/options.h"
#include "wrappers/solver_wrapper.h"

// The solver wrapper of the mode; the caller owns it.
SolverWrapper<void*>* make_solver(Options& options, IDManager& id_manager);

// The banner; every line but the final empty one starts with prefix.
void show_info(const std::string& prefix);

// The whole run; never returns.
[[noreturn]] void morvane_main(int argc, char** argv);
