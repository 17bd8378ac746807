// The program entry: options, banner, input, criteria, and the run.
#pragma once

#include <string>

#include "clauses/id_manager.h"
#include "driver/options.h"
#include "maxsat/level_settings.h"
#include "wrappers/solver_wrapper.h"

// What the levels' drivers and engines take from the options.
LevelSettings level_settings(const Options& options);

// The banner; every line but the final empty one starts with prefix.
void show_info(const std::string& prefix);

// The whole run; never returns.
[[noreturn]] void morvane_main(int argc, char** argv);
