// Through apt itself: the project installed into a staging root with
// cmake --install --prefix. apt-get with --solver morvane2 goes through
// apt-cudf to the installed description's command, registered privately
// (CUDFSOLVERS names the folder of the installed description,
// Dir::Bin::Solvers the folder of the link to apt-cudf), and plans what apt's
// own solver plans. apt-get with --solver morvane runs the installed apt
// solver itself (Dir::Bin::Solvers the staging root's lib/apt/solvers).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "tests/run_program.h"

namespace {

// The lines of out that begin with one of prefixes, sorted.
std::vector<std::string> sorted_lines(const std::string& out,
                                      std::initializer_list<const char*> prefixes) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    for (const char* p : prefixes)
      if (line.rfind(p, 0) == 0) {
        lines.push_back(line);
        break;
      }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The Inst/Conf/Remv lines of a simulated apt run, sorted.
std::vector<std::string> plan(const std::string& out) {
  return sorted_lines(out, {"Inst ", "Conf ", "Remv "});
}

class Apt : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(
    Commands, Apt, testing::Values("install hello", "upgrade"),
    [](const testing::TestParamInfo<const char*>& info) {
      return std::string(info.param).substr(0, std::string(info.param).find(' '));
    });

TEST_P(Apt, PlansAsAptsOwnSolverThroughAptCudf) {
  ASSERT_EQ(access("/usr/bin/apt-cudf", X_OK), 0) << "apt-cudf is not installed";
  const std::string command = GetParam();
  char pattern[] = "/tmp/morvane-apt-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  // apt runs the solver as its own user: the folders must be open to it
  run_shell("chmod 755 " + dir + " && mkdir -m 755 " + dir + "/bin && ln -s /usr/bin/apt-cudf " +
            dir + "/bin/morvane2");
  const std::string prefix = dir + "/usr";
  ProgramResult install = run_shell("umask 022 && cmake --install '" + std::string(BUILD_DIR) +
                                    "' --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  // the description names the program where this install put it
  ProgramResult description = run_shell("cat " + prefix + "/share/cudf/solvers/morvane2");
  EXPECT_NE(description.out.find("\nexec: " + prefix + "/bin/morvane2 -o $out -c $pref $in\n"),
            std::string::npos)
      << description.out;
  const std::string ours =
      "cd /tmp && CUDFSOLVERS=" + prefix +
      "/share/cudf/solvers apt-get -s --solver morvane2 -o Dir::Bin::Solvers::=" + dir + "/bin ";
  ProgramResult own = run_shell("cd /tmp && apt-get -s " + command);
  ProgramResult through = run_shell(ours + command);
  ASSERT_EQ(own.status, 0) << command << own.err;
  EXPECT_EQ(through.status, 0) << command << through.out << through.err;
  EXPECT_NE(through.out.find("Execute external solver"), std::string::npos) << through.out;
  EXPECT_FALSE(plan(own.out).empty() && command == "install hello") << own.out;
  EXPECT_EQ(plan(through.out), plan(own.out)) << command << "\n" << through.out << through.err;
  run_shell("rm -rf '" + dir + "'");
}

// The staging root of the native solver, installed once for the tests below.
class Native : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/morvane-native-XXXXXX";
    dir = mkdtemp(pattern);
    ProgramResult install = run_shell("chmod 755 " + dir + " && umask 022 && cmake --install '" +
                                      std::string(BUILD_DIR) + "' --prefix '" + dir + "/usr'");
    installed = install.status == 0;
  }
  static void TearDownTestSuite() { run_shell("rm -rf '" + dir + "'"); }
  void SetUp() override { ASSERT_TRUE(installed) << "cmake --install failed"; }

  static ProgramResult apt(const std::string& command, const std::string& options = "") {
    return run_shell("cd /tmp && apt-get -s --solver morvane -o Dir::Bin::Solvers::=" + dir +
                     "/usr/lib/apt/solvers " + options + " " + command);
  }
  static std::string dir;
  static bool installed;
};
std::string Native::dir;
bool Native::installed = false;

// apt's own plan where apt's own solver plans: a plain install (with its
// recommendations), upgrade and dist-upgrade.
TEST_F(Native, PlansAsAptsOwnSolver) {
  for (const char* command : {"install hello", "install fdisk", "upgrade", "dist-upgrade"}) {
    ProgramResult own = run_shell(std::string("cd /tmp && apt-get -s ") + command);
    ProgramResult native = apt(command);
    ASSERT_EQ(own.status, 0) << command << own.err;
    EXPECT_EQ(native.status, 0) << command << native.out << native.err;
    EXPECT_NE(native.out.find("Execute external solver"), std::string::npos) << native.out;
    EXPECT_EQ(plan(native.out), plan(own.out)) << command << "\n" << native.out << native.err;
  }
  EXPECT_FALSE(plan(apt("install hello").out).empty());
}

// The packages apt says may be autoremoved, sorted.
std::vector<std::string> autoremovable(const std::string& out) {
  std::vector<std::string> names;
  const size_t start = out.find("no longer required:\n");
  if (start == std::string::npos) return names;
  std::istringstream in(out.substr(start + 20, out.find("Use 'apt autoremove'") - start - 20));
  std::string name;
  while (in >> name) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// apt shows what may be autoremoved after an outside solver's plan only as
// the solver says it: the same packages as after its own solver's.
TEST_F(Native, AutoremovableAsAfterAptsOwnSolver) {
  for (const char* command : {"install hello", "remove cmake"}) {
    ProgramResult own = run_shell(std::string("cd /tmp && apt-get -s ") + command);
    ProgramResult native = apt(command);
    ASSERT_EQ(own.status, 0) << command << own.err;
    EXPECT_EQ(native.status, 0) << command << native.out << native.err;
    EXPECT_EQ(autoremovable(native.out), autoremovable(own.out)) << command << "\n" << native.out;
    // the solver's steps are not shown to apt's user
    EXPECT_EQ((native.out + native.err).find("scenario read"), std::string::npos) << native.out;
  }
}

// Where apt's own solver gives up ("generated breaks"), a plan; and an
// impossible request gives apt the Error stanza, whose message apt shows,
// with the chain that makes it impossible.
TEST_F(Native, PlansWhereAptsOwnSolverFailsAndSaysWhyNot) {
  ProgramResult native = apt("remove libssl3");
  EXPECT_EQ(native.status, 0) << native.out << native.err;
  EXPECT_GT(plan(native.out).size(), 10u) << native.out;
  ProgramResult essential = apt("remove dpkg", "--allow-remove-essential");
  EXPECT_NE(essential.status, 0) << essential.out;
  EXPECT_NE((essential.out + essential.err).find("No plan meets every dependency"),
            std::string::npos)
      << essential.out << essential.err;
  // the chain in Debian's words, and the way out, as apt shows them
  ProgramResult chain = apt("install gcc-12 cpp-12-");
  const std::string shown = chain.out + chain.err;
  EXPECT_NE(shown.find("depends on cpp-12 (= "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nway out: without "), std::string::npos) << shown;
  EXPECT_EQ(shown.find(":amd64"), std::string::npos) << shown;
}

// Under the apt-cudf setting (apt's configuration for the solver), the plan
// through the native path is the plan through apt-cudf and morvane2.
TEST_F(Native, AptCudfSettingPlansAsTheBridge) {
  ASSERT_EQ(access("/usr/bin/apt-cudf", X_OK), 0) << "apt-cudf is not installed";
  run_shell("mkdir -m 755 -p " + dir + "/bin && ln -sf /usr/bin/apt-cudf " + dir + "/bin/morvane2");
  for (const char* command : {"remove libssl3", "install task-kde-desktop"}) {
    ProgramResult native = apt(command, "-o APT::Solver::morvane::Preferences=apt-cudf");
    ProgramResult bridge = run_shell(
        "cd /tmp && CUDFSOLVERS=" + dir +
        "/usr/share/cudf/solvers apt-get -s --solver morvane2 -o Dir::Bin::Solvers::=" + dir +
        "/bin " + command);
    EXPECT_EQ(bridge.status, 0) << command << bridge.out << bridge.err;
    EXPECT_FALSE(plan(bridge.out).empty()) << command << bridge.out;
    EXPECT_EQ(plan(native.out), plan(bridge.out)) << command << "\n" << native.out << native.err;
  }
}

}  // namespace

namespace {

// The Install and Remove lines of an answer (by APT-ID), sorted.
std::vector<std::string> answer_plan(const std::string& out) {
  return sorted_lines(out, {"Install: ", "Remove: "});
}

// apt's scenarios captured on a Debian 12 machine with bookworm and its
// updates (apt's dump solver): one universe of 65,852 package stanzas
// (tests/data) and the request stanzas apt wrote for each command. They
// hold whatever the lists of the machine running the tests are.
struct CapturedRequest {
  const char* name;
  const char* stanza;
};
const CapturedRequest kCaptured[] = {
    {"install_hello", "Install: hello:amd64\n"},
    {"install_task_kde_desktop", "Install: task-kde-desktop:amd64\n"},
    {"remove_libssl3", "Remove: libssl3:amd64\n"},
    {"upgrade", "Upgrade-All: yes\nUpgrade: yes\nForbid-New-Install: yes\nForbid-Remove: yes\n"},
    {"dist_upgrade", "Upgrade-All: yes\nDist-Upgrade: yes\n"},
};

class Captured : public testing::TestWithParam<CapturedRequest> {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/morvane-captured-XXXXXX";
    dir = mkdtemp(pattern);
    ProgramResult install =
        run_shell("chmod 755 " + dir + " && umask 022 && cmake --install '" +
                  std::string(BUILD_DIR) + "' --prefix '" + dir + "/usr' && mkdir -m 755 " + dir +
                  "/bin && ln -s /usr/bin/apt-cudf " + dir + "/bin/morvane2");
    ProgramResult universe =
        run_shell("xz -dc '" + std::string(SOURCE_DIR) +
                  "/tests/data/bookworm-apt-universe.edsp.xz' > " + dir + "/universe");
    ready = install.status == 0 && universe.status == 0;
  }
  static void TearDownTestSuite() { run_shell("rm -rf '" + dir + "'"); }
  void SetUp() override { ASSERT_TRUE(ready) << "cmake --install or the universe failed"; }

  // The scenario of the request: its stanza, then the universe.
  static std::string scenario(const CapturedRequest& r) {
    const std::string path = dir + "/" + r.name + ".edsp";
    run_shell(
        "{ printf 'Request: EDSP 0.5\\nArchitecture: amd64\\nArchitectures: amd64\\n%s\\n' '" +
        std::string(r.stanza) + "'; cat " + dir + "/universe; } > " + path);
    return path;
  }
  static std::string dir;
  static bool ready;
};
std::string Captured::dir;
bool Captured::ready = false;

INSTANTIATE_TEST_SUITE_P(Bookworm, Captured, testing::ValuesIn(kCaptured),
                         [](const testing::TestParamInfo<CapturedRequest>& info) {
                           return std::string(info.param.name);
                         });

// Under the apt-cudf setting the native plan is the one apt-cudf and
// morvane2 give on the same scenario: the translation of Debian's rules
// agrees with apt-cudf's, request by request.
TEST_P(Captured, AptCudfSettingPlansAsTheBridge) {
  ASSERT_EQ(access("/usr/bin/apt-cudf", X_OK), 0) << "apt-cudf is not installed";
  const std::string path = scenario(GetParam());
  ProgramResult native =
      run_shell(std::string(MORVANE_APT_PATH) + " --setting apt-cudf < " + path + " 2>&1");
  ProgramResult bridge = run_shell("CUDFSOLVERS=" + dir + "/usr/share/cudf/solvers " + dir +
                                   "/bin/morvane2 < " + path);
  ASSERT_EQ(native.status, 0) << native.out;
  ASSERT_EQ(bridge.status, 0) << bridge.out << bridge.err;
  EXPECT_EQ(native.out.find("Error:"), std::string::npos) << native.out;
  EXPECT_FALSE(answer_plan(bridge.out).empty()) << bridge.out << bridge.err;
  EXPECT_EQ(answer_plan(native.out), answer_plan(bridge.out));
}

}  // namespace

namespace {

// A private apt root of two architectures (amd64 native, i386): a flat file
// repository, a dpkg status, and apt-get run on it with its own solver and
// with the native one. Its packages try the Multi-Arch rules one by one.
const char* kMultiArchPackages[] = {
    "Package: libfoo\nVersion: 2\nArchitecture: amd64\nMulti-Arch: same",
    "Package: libfoo\nVersion: 2\nArchitecture: i386\nMulti-Arch: same",
    "Package: app32\nVersion: 1\nArchitecture: i386\nDepends: libfoo, tool, perl:any, helper",
    "Package: tool\nVersion: 1\nArchitecture: amd64\nMulti-Arch: foreign\nProvides: toolish",
    "Package: perl\nVersion: 5\nArchitecture: amd64\nMulti-Arch: allowed",
    "Package: perl\nVersion: 5\nArchitecture: i386\nMulti-Arch: allowed",
    "Package: helper\nVersion: 1\nArchitecture: amd64",
    "Package: helper\nVersion: 1\nArchitecture: i386",
    "Package: clash\nVersion: 1\nArchitecture: amd64\nConflicts: victim",
    "Package: victim\nVersion: 1\nArchitecture: i386",
    "Package: usenative\nVersion: 1\nArchitecture: i386\nDepends: nat:native",
    "Package: nat\nVersion: 1\nArchitecture: amd64",
    "Package: nat\nVersion: 1\nArchitecture: i386",
    "Package: app2\nVersion: 1\nArchitecture: i386\nDepends: perl",
    "Package: app3\nVersion: 1\nArchitecture: i386\nDepends: toolish",
    "Package: indep\nVersion: 1\nArchitecture: all\nDepends: helper",
    "Package: fdisk\nVersion: 2\nArchitecture: amd64\nSource: ul\nDepends: libfdisk",
    "Package: libfdisk\nVersion: 2\nArchitecture: amd64\nSource: ul",
    "Package: mount\nVersion: 2\nArchitecture: amd64\nSource: ul",
    "Package: other\nVersion: 2\nArchitecture: amd64",
    "Package: qt\nVersion: 3+b1\nArchitecture: amd64\nSource: as (3)",
    "Package: asbin\nVersion: 3+b1\nArchitecture: amd64\nSource: as (3)",
};
const char* kMultiArchStatus =
    "Package: libfoo\nStatus: install ok installed\nVersion: 1\nArchitecture: amd64\n"
    "Multi-Arch: same\n\n"
    "Package: victim\nStatus: install ok installed\nVersion: 1\nArchitecture: i386\n\n"
    "Package: libfdisk\nStatus: install ok installed\nVersion: 1\nArchitecture: amd64\n"
    "Source: ul\n\n"
    "Package: mount\nStatus: install ok installed\nVersion: 1\nArchitecture: amd64\nSource: ul\n\n"
    "Package: other\nStatus: install ok installed\nVersion: 1\nArchitecture: amd64\n\n"
    "Package: asbin\nStatus: install ok installed\nVersion: 3\nArchitecture: amd64\nSource: as\n";

// Where Debian's documents leave a Multi-Arch rule to the implementation,
// the plan is the one apt's own solver makes: Multi-Arch: same versions
// upgraded together, foreign packages and what they provide meeting another
// architecture's dependency, ":any" met by an allowed package (the native
// one first), a plain dependency on an allowed package met in its own
// architecture only, ":native", "all" as the native architecture, and an
// unqualified Conflicts reaching every architecture. Two more packages try
// the installed packages of a source brought to the version of one of its
// packages being installed (a binary rebuild's too), and nothing else.
TEST(PrivateRoot, PlansAsAptsOwnSolver) {
  char pattern[] = "/tmp/morvane-multiarch-XXXXXX";
  const std::string root = mkdtemp(pattern);
  std::string packages;
  for (const char* p : kMultiArchPackages)
    packages +=
        std::string(p) + "\nFilename: ./p.deb\nSize: 100\nSHA256: " + std::string(64, '0') + "\n\n";
  ProgramResult made = run_shell(
      "cd " + root +
          " && mkdir -p etc/apt/apt.conf.d etc/apt/preferences.d etc/apt/sources.list.d "
          "var/lib/apt/lists/partial var/lib/dpkg var/cache/apt/archives/partial repo && cat > "
          "repo/Packages && printf '" +
          std::string(kMultiArchStatus) +
          "' > var/lib/dpkg/status && touch var/lib/dpkg/available" +
          " && echo 'deb [trusted=yes] file:" + root + "/repo ./' > etc/apt/sources.list" +
          " && umask 022 && cmake --install '" + std::string(BUILD_DIR) + "' --prefix " + root +
          "/usr > /dev/null && chmod -R a+rX " + root,
      packages);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const std::string apt = "cd /tmp && apt-get -o Dir=" + root + " -o Dir::State::status=" + root +
                          "/var/lib/dpkg/status -o Dir::Etc::Parts=" + root +
                          "/etc/apt/apt.conf.d -o APT::Architecture=amd64"
                          " -o APT::Architectures::=amd64 -o APT::Architectures::=i386 ";
  ProgramResult update = run_shell(apt + "update");
  ASSERT_EQ(update.status, 0) << update.out << update.err;
  for (const char* command : {"install app32:i386", "install clash", "install usenative:i386",
                              "install app2:i386", "install app3:i386", "install libfoo:i386",
                              "install indep", "install fdisk", "install qt"}) {
    ProgramResult own = run_shell(apt + "-s " + command);
    ProgramResult native = run_shell(apt + "-s --solver morvane -o Dir::Bin::Solvers::=" + root +
                                     "/usr/lib/apt/solvers " + command);
    ASSERT_EQ(own.status, 0) << command << own.out << own.err;
    EXPECT_EQ(native.status, 0) << command << native.out << native.err;
    EXPECT_FALSE(plan(own.out).empty()) << command << own.out;
    EXPECT_EQ(plan(native.out), plan(own.out)) << command << "\n" << native.out << native.err;
  }
  run_shell("rm -rf '" + root + "'");
}

}  // namespace
