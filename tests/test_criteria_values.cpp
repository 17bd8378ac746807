// Every counted criterion, on every package set, with sizes of either sign,
// minimised and maximised, through the real binary in every mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maxsat/modes.h"
#include "tests/criteria_values_check.h"

namespace {

#ifdef MORVANE_SANITIZE
constexpr int documents_per_case = 2;  // each run of the instrumented binary is far slower
#else
constexpr int documents_per_case = 6;
#endif

// Every mode of the table but the one that runs Java (a system test), and
// the approximation of the last criterion.
TEST(CriteriaValues, EveryModeFindsTheOptimumOfSignedTermsAndPrintsItsValue) {
  std::vector<std::string> names;
  for (const Mode& m : modes())
    if (m.built() && m.driver != LevelDriver::SAT4J) names.push_back(m.name);
  names.push_back("approx");
  check_modes(names, documents_per_case);
}

}  // namespace
