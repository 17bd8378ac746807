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
};

// The levels of f solved by the sat4j mode's driver, what it printed and its model.
Sat4jOutcome solve_with_sat4j(const random_formulas::Formula& f,
                              LevelSettings options = LevelSettings());

// Any file of this process's runs left (the names add a random part to theirs).
bool sat4j_files_left();
