// Debian's version order: cases from the Debian Policy's rules, and random
// versions of every shape the archive uses, against dpkg's own comparison.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "package/debian_version.h"
#include "tests/run_program.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(DebianVersion, PolicyCases) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.0", "1.0", 0},
      {"1.0", "1.00", 0},  // numbers, not texts
      {"1.0", "1.1", -1},
      {"1.9", "1.10", -1},     // 9 < 10
      {"1.0~rc1", "1.0", -1},  // "~" before the end
      {"1.0~rc1", "1.0~rc2", -1},
      {"1.0~~", "1.0~", -1},                                 // "~~" before "~"
      {"1.0", "1.0a", -1},                                   // the end before a letter
      {"1.0a", "1.0+", -1},                                  // letters before other characters
      {"1.0+", "1.0.", -1},                                  // by character code after that
      {"1:0.1", "2.0", 1},                                   // the epoch first
      {"0:2.0", "2.0", 0},                                   // no epoch is 0
      {"2.0-1", "2.0-2", -1},                                // the revision last
      {"2.0-1", "2.0", 1},                                   // no revision is ""
      {"1.2-3-4", "1.2-3-5", -1},                            // the revision after the last hyphen
      {"1.2-3-4", "1.2-4", 1},                               // upstream "1.2-3" after "1.2"
      {"12345678901234567890", "12345678901234567891", -1},  // beyond 64 bits
      {"a", "b", -1},
      {"", "0", 0},
  };
  for (const auto& c : cases) {
    const std::string where = std::string(c.a) + " vs " + c.b;
    EXPECT_EQ(sign(compare_debian_versions(c.a, c.b)), c.order) << where;
    EXPECT_EQ(sign(compare_debian_versions(c.b, c.a)), -c.order) << where;
  }
}

// A version of the archive's shapes: an epoch now and then, upstream parts
// of digits, letters, ".", "+", "~", a revision now and then.
std::string random_version(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* const pieces[] = {"0", "1", "2", "9", "10", "01", "a",    "b",   "z",
                                "A", ".", "+", "~", "~~", "rc", "dfsg", "+b1", "deb12u1"};
  std::string v;
  if (pick(4) == 0) v += std::to_string(pick(3)) + ":";
  v += std::to_string(pick(3));  // upstream starts with a digit
  for (int k = pick(5); k > 0; --k) v += pieces[pick(18)];
  if (pick(2) == 0) {
    v += "-";
    for (int k = 1 + pick(3); k > 0; --k) v += pieces[pick(18)];
  }
  return v;
}

// Another random version, or one near v: a piece more, or its last
// character changed, where the order is decided late.
std::string near_version(std::mt19937& rng, const std::string& v) {
  const char* const pieces[] = {"0", "1", "a", "~", "+", ".", "-1", "~rc1", "00"};
  switch (rng() % 3) {
    case 0:
      return random_version(rng);
    case 1:
      return v + pieces[rng() % 9];
    default: {
      std::string w = v;
      const char* const last = "019az~+.";
      w.back() = last[rng() % 8];
      return w;
    }
  }
}

TEST(DebianVersion, AgreesWithDpkg) {
  REQUIRE_SHARED(access("/usr/bin/dpkg", X_OK) == 0, "dpkg");
  std::mt19937 rng(5);
  std::string script;
  std::vector<int> ours;
  for (int k = 0; k < 400; ++k) {
    const std::string a = random_version(rng);
    const std::string b = near_version(rng, a);
    ours.push_back(sign(compare_debian_versions(a, b)));
    script += "if dpkg --compare-versions '" + a + "' lt '" + b + "'; then echo -1; elif dpkg " +
              "--compare-versions '" + a + "' eq '" + b +
              "'; then echo 0; else echo 1; fi; echo '" + a + " " + b + "'\n";
  }
  const ProgramResult r = run_shell(script);
  std::istringstream lines(r.out);
  for (size_t k = 0; k < ours.size(); ++k) {
    std::string verdict, pair;
    ASSERT_TRUE(std::getline(lines, verdict) && std::getline(lines, pair)) << r.err;
    EXPECT_EQ(ours[k], std::stoi(verdict)) << pair;
  }
}

}  // namespace
