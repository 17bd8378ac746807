// Through opam itself: a repository of our own (no network), a root and an
// empty switch of their own, and morvane2 as opam's outside solver under
// opam's own default criteria for install and upgrade. The plans are the
// ones worked out by hand from the criteria.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "tests/run_program.h"

namespace {

const char* const kInstallCriteria =
    "-removed,-count[avoid-version,changed],-count[version-lag,request],"
    "-count[version-lag,changed],-count[missing-depexts,changed],-changed";
const char* const kUpgradeCriteria =
    "-removed,-count[avoid-version,changed],-count[version-lag,solution],"
    "-count[missing-depexts,changed],-new";

// a 3.0 is the newest a but flagged avoid-version; b 1.0 needs a 2.0 or
// newer, b 2.0 takes any a but conflicts with c.
const char* const kRepository[][3] = {
    {"a", "1.0", ""},
    {"a", "2.0", ""},
    {"a", "3.0", "flags: avoid-version\n"},
    {"b", "1.0", "depends: [ \"a\" {>= \"2.0\"} ]\n"},
    {"b", "2.0", "depends: [ \"a\" ]\nconflicts: [ \"c\" ]\n"},
    {"c", "1.0", ""},
};

// The action lines of opam's plan ("∗ install a 2.0", "↗ upgrade a 1.0 to
// 2.0", ...), without what opam adds in brackets, sorted.
std::vector<std::string> actions(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    line = line.substr(2);
    const size_t bracket = line.find(" [");
    if (bracket != std::string::npos) line.resize(bracket);
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class Opam : public testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/opam", X_OK) != 0) {
      if (getenv("MORVANE_REQUIRE_SHARED") != nullptr) FAIL() << "opam is not installed";
      GTEST_SKIP() << "opam is not installed";
    }
    char pattern[] = "/tmp/morvane-opam-XXXXXX";
    dir = mkdtemp(pattern);
    std::string script =
        "cd '" + dir + "' && mkdir -p repo/packages && echo 'opam-version: \"2.0\"' > repo/repo";
    for (const auto& p : kRepository) {
      const std::string folder = "repo/packages/" + std::string(p[0]) + "/" + p[0] + "." + p[1];
      script += " && mkdir -p " + folder + " && printf 'opam-version: \"2.0\"\\n%s' '" + p[2] +
                "' > " + folder + "/opam";
    }
    // the solver as opam runs it, each call's arguments logged
    script += " && printf '#!/bin/sh\\necho \"$*\" >> " + dir + "/calls\\nexec " + MORVANE2_PATH +
              " \"$@\"\\n' > solver && chmod +x solver";
    ProgramResult made = run_shell(script);
    ASSERT_EQ(made.status, 0) << made.err;
    env = "cd '" + dir + "' && export OPAMROOT='" + dir + "/root' OPAMYES=1 OPAMCOLOR=never " +
          "OPAMCRITERIA='" + kInstallCriteria + "' OPAMUPGRADECRITERIA='" + kUpgradeCriteria +
          "' && ";
    ProgramResult init = run_shell(env + "opam init --bare -n --disable-sandboxing default '" +
                                   dir + "/repo' && opam switch create t --empty");
    ASSERT_EQ(init.status, 0) << init.out << init.err;
  }
  void TearDown() override {
    if (!dir.empty()) run_shell("rm -rf '" + dir + "'");
  }
  ProgramResult opam(const std::string& args) {
    return run_shell(env + "opam " + args + " --switch=t --solver='" + dir +
                     "/solver -c %{criteria}% -o %{output}% %{input}%'");
  }
  std::string dir, env;
};

TEST_F(Opam, PlansInstallAndUpgradeUnderItsOwnCriteria) {
  using Plan = std::vector<std::string>;
  const struct {
    const char* args;
    Plan expected;
  } empty_switch[] = {
      // the newest b; the newest a that is not to be avoided
      {"install --dry-run --show-actions b", {"∗ install a 2.0", "∗ install b 2.0"}},
      // b 2.0 conflicts with c: the older b, which needs a 2.0 or newer
      {"install --dry-run --show-actions b c",
       {"∗ install a 2.0", "∗ install b 1.0", "∗ install c 1.0"}},
  };
  for (const auto& c : empty_switch) {
    ProgramResult r = opam(c.args);
    EXPECT_EQ(r.status, 0) << c.args << r.out << r.err;
    EXPECT_EQ(actions(r.out), c.expected) << c.args << "\n" << r.out << r.err;
  }
  ProgramResult real = opam("install a.1.0");
  ASSERT_EQ(real.status, 0) << real.out << real.err;
  const struct {
    const char* args;
    Plan expected;
  } with_a1[] = {
      // a 1.0 stays: b 2.0 takes it as it is
      {"install --dry-run --show-actions b", {"∗ install b 2.0"}},
      // up to the newest a that is not to be avoided
      {"upgrade --dry-run --show-actions", {"↗ upgrade a 1.0 to 2.0"}},
  };
  for (const auto& c : with_a1) {
    ProgramResult r = opam(c.args);
    EXPECT_EQ(r.status, 0) << c.args << r.out << r.err;
    EXPECT_EQ(actions(r.out), c.expected) << c.args << "\n" << r.out << r.err;
  }
  // every plan came from morvane2, under opam's criteria as opam writes them
  const std::string calls = read_file(dir + "/calls");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 5) << calls;
  EXPECT_NE(calls.find(std::string("-c ") + kInstallCriteria + " -o "), std::string::npos) << calls;
  EXPECT_NE(calls.find(std::string("-c ") + kUpgradeCriteria + " -o "), std::string::npos) << calls;
}

}  // namespace
