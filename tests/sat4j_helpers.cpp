// Running the sat4j mode's level driver in the test process.
#include "tests/sat4j_helpers.h"

#include <gtest/gtest.h>

#include "maxsat/bmo_sat4j.h"
#include "maxsat/outside_tool.h"
#include "tests/run_program.h"

using namespace random_formulas;

Sat4jOutcome solve_with_sat4j(const Formula& f, LevelSettings options, bool first_model) {
  // Replaces whatever mode the caller chose; options is a copy, so the caller's settings stay as
  // they were.
  options.mode = find_mode("sat4j");
  Levels l = levels_of(f);
  IDManager ids;
  // Ids 1 to f.vars belong to the formula, so the top id has to cover them before the driver is
  // built.
  ids.top_id = static_cast<uint64_t>(f.vars);
  BMOSat4j driver(ids, l.hard, l.soft, l.weights, options);
  Sat4jOutcome r;
  if (first_model)
    driver.on_first_model = [&r](const std::vector<bool>& bits, const std::string& lines) {
      r.first_model = bits;
      r.first_lines = lines;
    };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.solved = driver.solve();
  r.err = testing::internal::GetCapturedStderr();
  r.out = testing::internal::GetCapturedStdout();
  r.model = driver.model;
  return r;
}

bool sat4j_files_left() {
  const std::string in = outside_tool::temp_name("sat4jpb_in");
  const std::string out = outside_tool::temp_name("sat4jpb_out");
  // Looks in the working directory, with -A for names that start with a dot. The answer is what
  // grep prints: no output means no such file.
  return !run_shell("ls -A | grep -e '^" + in + "_' -e '^" + out + "_'").out.empty();
}
