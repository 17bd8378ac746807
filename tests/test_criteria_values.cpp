// Every counted criterion, on every package set, with sizes of either sign,
// minimised and maximised, through the real binary in every mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maxsat/modes.h"
#include "tests/criteria_values_check.h"
#include "tests/run_program.h"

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

namespace {

// A removed name costs the sizes of its installed versions; when the
// request forbids those, only another version keeps the name, and it must be
// in reach: maximising the sum over removed names of negative sizes, the
// optimum keeps b through version 1 and d as it is (0, not -5).
TEST(CriteriaValues, ANameKeptThroughAVersionNotInstalled) {
  const std::string doc =
      "package: a\nversion: 1\ninstalledsize: 5\n\n"
      "package: b\nversion: 2\ninstalled: true\ninstalledsize: -5\ndepends: d >= 2\n\n"
      "package: b\nversion: 1\ninstalledsize: 8\n\n"
      "package: d\nversion: 1\ninstalled: true\ninstalledsize: -8\n\n"
      "package: d\nversion: 2\ninstalledsize: 9\ndepends: d | c = 2\n\n"
      "request: \nremove: b != 1\n";
  for (const Mode& m : modes()) {
    // the weighted modes in this process (pm2 refuses the level)
    if (!m.built() || !m.weighted || m.driver == LevelDriver::SAT4J) continue;
    const ProgramResult r =
        run_morvane(std::string("-m ") + m.name + " -c '+sum(removed,installedsize)' -", doc);
    if (m.driver == LevelDriver::ZORBIC) {  // which prints no value lines
      EXPECT_NE(r.out.find("package: b\nversion: 1\n"), std::string::npos) << m.name << r.out;
      EXPECT_NE(r.out.find("package: d\n"), std::string::npos) << m.name << r.out;
    } else {
      EXPECT_NE(r.out.find("o 0\n"), std::string::npos) << m.name << "\n" << r.out;
    }
  }
}

}  // namespace

namespace {

// unsat_siblings on a CUDF document with apt-cudf's source properties:
// installing fdisk (source ul, version 2) leaves lib and mount, installed at
// ul 1, behind unless they go to their ul 2 versions (mount 3 is not one);
// other has no source in common. Minimised: none left, three changes;
// maximised: both left, one change.
TEST(CriteriaValues, SiblingsOfASourceBroughtAlong) {
  auto unit = [](const char* name, int version, bool installed, const char* source) {
    std::string s = "package: " + std::string(name) + "\nversion: " + std::to_string(version) +
                    (installed ? "\ninstalled: true" : "") + "\n";
    if (source != nullptr)
      s += "source: " + std::string(source) + "\nsourceversion: " + std::to_string(version) + "\n";
    return s + "\n";
  };
  const std::string doc =
      "preamble: \nproperty: source: string = [\"\"], sourceversion: string = [\"\"]\n\n" +
      unit("fdisk", 2, false, "ul") + unit("lib", 1, true, "ul") + unit("lib", 2, false, "ul") +
      unit("mount", 1, true, "ul") + unit("mount", 2, false, "ul") + unit("mount", 3, false, "ul") +
      unit("other", 1, true, nullptr) + unit("other", 2, false, nullptr) +
      "request: \ninstall: fdisk\n";
  for (const Mode& m : modes()) {
    if (!m.built() || m.driver == LevelDriver::SAT4J || m.driver == LevelDriver::ZORBIC) continue;
    for (const char* sign : {"-", "+"}) {
      const ProgramResult r =
          run_morvane(std::string("-m ") + m.name + " -c '-count(removed)," + sign +
                          "unsat_siblings(changed,source,sourceversion),-count(changed)' -",
                      doc);
      const std::string values = *sign == '-' ? "o 0\ns OPTIMUM FOUND\no 0\ns OPTIMUM FOUND\no 3\n"
                                              : "o 0\ns OPTIMUM FOUND\no 2\ns OPTIMUM FOUND\no 1\n";
      EXPECT_NE(r.out.find(values), std::string::npos) << m.name << sign << "\n" << r.out;
    }
  }
}

}  // namespace
