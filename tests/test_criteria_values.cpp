// Every counted criterion, on every package set, with sizes of either sign,
// minimised and maximised, through the real binary in every mode.
#include <gtest/gtest.h>

#include "tests/criteria_values_check.h"

namespace {

#ifdef MORVANE_SANITIZE
constexpr int documents_per_case = 2;  // each run of the instrumented binary is far slower
#else
constexpr int documents_per_case = 6;
#endif

TEST(CriteriaValues, EveryModeFindsTheOptimumOfSignedTermsAndPrintsItsValue) {
  check_modes({"msu1", "msu3", "pm2", "pm2l", "binc", "bincb", "zorbic", "approx"},
              documents_per_case);
}

}  // namespace
