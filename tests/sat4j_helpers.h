// Running the sat4j mode's level driver in the test process.
#pragma once

#include <string>
#include <vector>

#include "maxsat/level_settings.h"
#include "tests/random_formulas.h"

struct Sat4jOutcome {
  bool solved = false;
  std::string out, err;
  std::vector<bool> model;
  std::vector<bool> first_model;  // what the driver gave as its first model
  std::string first_lines;        // and the lines that said it unproven
};

// The levels of f solved by the sat4j mode's driver, what it printed and
// its model; with first_model, as a run asks it for a first model.
Sat4jOutcome solve_with_sat4j(const random_formulas::Formula& f,
                              LevelSettings options = LevelSettings(), bool first_model = false);

// Any file of this process's runs left (the names add a random part to theirs).
bool sat4j_files_left();
