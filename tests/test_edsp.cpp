// apt's solver (apt-solvers/morvane, EDSP) on tiny scenarios: each Debian rule, the
// request kinds, and the Error stanza of a scenario it cannot read.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

// A package stanza of architecture amd64, pin 500, candidate unless the
// extra fields say otherwise.
std::string pkg(const std::string& name, const std::string& version, int id,
                const std::string& extra = "") {
  std::string s = "Package: " + name + "\nVersion: " + version + "\nAPT-ID: " + std::to_string(id) +
                  "\nAPT-Pin: 500\n";
  if (extra.find("Architecture:") == std::string::npos) s += "Architecture: amd64\n";
  if (extra.find("APT-Candidate:") == std::string::npos) s += "APT-Candidate: yes\n";
  return s + extra + (extra.empty() || extra.back() == '\n' ? "" : "\n") + "\n";
}

std::string scenario(const std::string& request, const std::string& packages) {
  return "Request: EDSP 0.5\nArchitecture: amd64\n" + request +
         (request.empty() || request.back() == '\n' ? "" : "\n") + "\n" + packages;
}

ProgramResult solve(const std::string& text, const std::string& args = "") {
  return run_shell(std::string(MORVANE_APT_PATH) + " " + args, text);
}

// The plan of an answer, sorted: "+name version" for each Install stanza,
// "-name version" for each Remove stanza, "~name version" for each
// Autoremove stanza (":arch" after a name not amd64);
// "error" when the answer is an Error stanza.
std::vector<std::string> plan(const std::string& answer) {
  std::vector<std::string> out;
  std::istringstream in(answer);
  std::string line, action, name, version, arch;
  auto flush = [&] {
    if (!action.empty())
      out.push_back(action + name + (arch == "amd64" || arch == "all" ? "" : ":" + arch) + " " +
                    version);
    action.clear();
  };
  while (std::getline(in, line)) {
    if (line.empty()) flush();
    if (line.rfind("Install: ", 0) == 0) action = "+";
    if (line.rfind("Remove: ", 0) == 0) action = "-";
    if (line.rfind("Autoremove: ", 0) == 0) action = "~";
    if (line.rfind("Error: ", 0) == 0) out.push_back("error");
    if (line.rfind("Package: ", 0) == 0) name = line.substr(9);
    if (line.rfind("Version: ", 0) == 0) version = line.substr(9);
    if (line.rfind("Architecture: ", 0) == 0) arch = line.substr(14);
  }
  flush();
  std::sort(out.begin(), out.end());
  return out;
}

struct RuleCase {
  const char* name;
  std::string scenario;
  std::vector<std::string> plan;
};

class EdspRules : public testing::TestWithParam<RuleCase> {};

TEST_P(EdspRules, PlansAsDebianRulesSay) {
  const RuleCase& c = GetParam();
  const ProgramResult r = solve(c.scenario);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(plan(r.out), c.plan) << r.out << r.err;
}

const std::string multi = "Architectures: amd64 i386\n";

INSTANTIATE_TEST_SUITE_P(
    Debian, EdspRules,
    testing::Values(
        // versions in dpkg's order: ~ before the release, epochs above all
        RuleCase{"VersionOrder",
                 scenario("Install: a:amd64\nStrict-Pinning: no",
                          pkg("a", "1", 1, "Depends: b (<< 1.0), c (>> 1:0.9)") +
                              pkg("b", "1.0~rc1", 2) + pkg("b", "1.0", 3) + pkg("c", "2.0", 4) +
                              pkg("c", "1:0.10", 5)),
                 {"+a 1", "+b 1.0~rc1", "+c 1:0.10"}},
        // an unversioned provide meets an unversioned dependency only
        RuleCase{
            "UnversionedProvide",
            scenario("Install: a:amd64 b:amd64", pkg("a", "1", 1, "Depends: mta") +
                                                     pkg("b", "1", 2, "Depends: awk (>= 2)") +
                                                     pkg("postfix", "3", 3, "Provides: mta") +
                                                     pkg("mawk", "1", 4, "Provides: awk") +
                                                     pkg("gawk", "5", 5, "Provides: awk (= 2)")),
            {"+a 1", "+b 1", "+gawk 5", "+postfix 3"}},
        // Breaks as Conflicts: the broken package is upgraded, not removed
        RuleCase{
            "BreaksUpgrades",
            scenario("Install: a:amd64", pkg("a", "2", 1, "Breaks: b (<< 2)") +
                                             pkg("b", "1", 2, "Installed: yes\nAPT-Candidate: no") +
                                             pkg("b", "2", 3)),
            {"+a 2", "+b 2"}},
        // Pre-Depends as Depends; an upgrade is the new version's install alone
        RuleCase{
            "PreDependsAndUpgrade",
            scenario("Install: a:amd64", pkg("a", "2", 1, "Pre-Depends: b (>= 2)") +
                                             pkg("b", "1", 2, "Installed: yes\nAPT-Candidate: no") +
                                             pkg("b", "2", 3)),
            {"+a 2", "+b 2"}},
        // a removal takes what depends on it along
        RuleCase{"RemoveReverseDepends",
                 scenario("Remove: b:amd64", pkg("a", "1", 1, "Installed: yes\nDepends: b") +
                                                 pkg("b", "1", 2, "Installed: yes") +
                                                 pkg("c", "1", 3, "Installed: yes")),
                 {"-a 1", "-b 1"}},
        // a held package stays at its version through dist-upgrade
        RuleCase{
            "HoldKeepsVersion",
            scenario("Upgrade-All: yes\nDist-Upgrade: yes",
                     pkg("a", "1", 1, "Installed: yes\nHold: yes\nAPT-Candidate: no") +
                         pkg("a", "2", 2) + pkg("b", "1", 3, "Installed: yes\nAPT-Candidate: no") +
                         pkg("b", "2", 4)),
            {"+b 2"}},
        // an essential package is never removed: the request cannot be met
        RuleCase{"EssentialStays",
                 scenario("Remove: e:amd64", pkg("e", "1", 1, "Installed: yes\nEssential: yes")),
                 {"error"}},
        // strict pinning: only candidates are installed
        RuleCase{"StrictPinning",
                 scenario("Install: a:amd64", pkg("a", "1", 1, "Depends: b (>= 2)") +
                                                  pkg("b", "2", 2, "APT-Candidate: no") +
                                                  pkg("b", "1", 3)),
                 {"error"}},
        RuleCase{"PinningNotStrict",
                 scenario("Install: a:amd64\nStrict-Pinning: no",
                          pkg("a", "1", 1, "Depends: b (>= 2)") +
                              pkg("b", "2", 2, "APT-Candidate: no") + pkg("b", "1", 3)),
                 {"+a 1", "+b 2"}},
        // where either version does, the candidate (here the older one)
        RuleCase{
            "PinningNotStrictPrefersCandidates",
            scenario("Install: a:amd64\nStrict-Pinning: no",
                     pkg("a", "1", 1, "Depends: b, c") +
                         pkg("b", "2", 2, "APT-Candidate: no\nAPT-Pin: 100") + pkg("b", "1", 3) +
                         pkg("c", "1", 4) + pkg("c", "2", 5, "APT-Candidate: no\nAPT-Pin: 100")),
            {"+a 1", "+b 1", "+c 1"}},
        // where no candidate does, the higher pin, though it brings more
        RuleCase{"PinningNotStrictHigherPinFirst",
                 scenario("Install: a:amd64\nStrict-Pinning: no",
                          pkg("a", "1", 1, "Depends: b (>= 2)") + pkg("b", "1", 2) +
                              pkg("b", "3", 3, "APT-Candidate: no\nAPT-Pin: 1") +
                              pkg("b", "2", 4, "APT-Candidate: no\nAPT-Pin: 100\nDepends: c") +
                              pkg("c", "1", 5)),
                 {"+a 1", "+b 2", "+c 1"}},
        // a recommendation nothing can meet costs nothing, as apt has it: the
        // recommended package comes though its own recommendation cannot
        RuleCase{"UnmeetableRecommendationIgnored",
                 scenario("Install: t:amd64", pkg("t", "1", 1, "Recommends: acc") +
                                                  pkg("acc", "1", 2, "Recommends: gone (>= 2)") +
                                                  pkg("gone", "1", 3)),
                 {"+acc 1", "+t 1"}},
        // what apt may autoremove after the plan: automatic packages that
        // nothing kept needs (a recommendation keeps one too), also one the
        // plan leaves without the package that needed it
        RuleCase{
            "AutoremoveWhatNothingNeeds",
            scenario("Install: d:amd64",
                     pkg("a", "1", 1, "Installed: yes\nDepends: b\nRecommends: r") +
                         pkg("b", "1", 2, "Installed: yes\nAPT-Automatic: yes") +
                         pkg("c", "1", 3, "Installed: yes\nAPT-Automatic: yes") +
                         pkg("r", "1", 4, "Installed: yes\nAPT-Automatic: yes") +
                         pkg("d", "1", 5, "Depends: e") + pkg("e", "1", 6) +
                         // Debian's APT::NeverAutoRemove keeps kernels
                         pkg("linux-image-amd64", "1", 7, "Installed: yes\nAPT-Automatic: yes")),
            {"+d 1", "+e 1", "~c 1"}},
        RuleCase{"AutoremoveAfterRemoval",
                 scenario("Remove: a:amd64",
                          pkg("a", "1", 1, "Installed: yes\nDepends: v") +
                              pkg("b", "1", 2, "Installed: yes\nAPT-Automatic: yes\nProvides: v") +
                              pkg("c", "1", 3, "Installed: yes\nDepends: d\nAPT-Automatic: yes") +
                              pkg("d", "1", 4, "Installed: yes\nAPT-Automatic: yes") +
                              pkg("m", "1", 5, "Installed: yes\nDepends: c")),
                 {"-a 1", "~b 1"}},
        // apt-get upgrade: no new package, so a that needs one is kept back
        RuleCase{
            "UpgradeInstallsNothingNew",
            scenario("Upgrade-All: yes\nForbid-New-Install: yes\nForbid-Remove: yes",
                     pkg("a", "1", 1, "Installed: yes\nAPT-Candidate: no") +
                         pkg("a", "2", 2, "Depends: n") + pkg("n", "1", 3) +
                         pkg("b", "1", 4, "Installed: yes\nAPT-Candidate: no") + pkg("b", "2", 5)),
            {"+b 2"}},
        // Multi-Arch: same versions agree across architectures
        RuleCase{"MultiArchSame",
                 scenario("Install: l:i386\n" + multi,
                          pkg("l", "1", 1, "Installed: yes\nMulti-Arch: same\nAPT-Candidate: no") +
                              pkg("l", "2", 2, "Multi-Arch: same") +
                              pkg("l", "2", 3, "Architecture: i386\nMulti-Arch: same")),
                 {"+l 2", "+l:i386 2"}},
        // Multi-Arch: foreign meets a dependency of another architecture;
        // without it, only the same architecture does
        RuleCase{"MultiArchForeign",
                 scenario("Install: a:i386 b:i386\n" + multi,
                          pkg("a", "1", 1, "Architecture: i386\nDepends: tool") +
                              pkg("tool", "1", 2, "Installed: yes\nMulti-Arch: foreign") +
                              pkg("b", "1", 3, "Architecture: i386\nDepends: lib") +
                              pkg("lib", "1", 4, "Installed: yes") +
                              pkg("lib", "1", 5, "Architecture: i386")),
                 {"+a:i386 1", "+b:i386 1", "+lib:i386 1", "-lib 1"}},
        // ":any" is met by a Multi-Arch: allowed package of any architecture
        RuleCase{"MultiArchAny",
                 scenario("Install: a:i386\n" + multi,
                          pkg("a", "1", 1, "Architecture: i386\nDepends: py:any (>= 3)") +
                              pkg("py", "3", 2, "Installed: yes\nMulti-Arch: allowed")),
                 {"+a:i386 1"}},
        // a conflict without a qualifier reaches every architecture
        RuleCase{"ConflictEveryArchitecture",
                 scenario("Install: a:amd64\n" + multi,
                          pkg("a", "1", 1, "Conflicts: x") +
                              pkg("x", "1", 2, "Architecture: i386\nInstalled: yes")),
                 {"+a 1", "-x:i386 1"}},
        // the first alternative where nothing installed meets the relation
        // already, for dependencies and recommendations alike
        RuleCase{
            "FirstAlternative",
            scenario("Install: a:amd64 b:amd64",
                     pkg("a", "1", 1, "Depends: gawk | awk") +
                         pkg("b", "1", 2, "Recommends: cron | cron-daemon") +
                         pkg("gawk", "1", 3, "Depends: libsigsegv") + pkg("libsigsegv", "1", 4) +
                         pkg("mawk", "1", 5, "Provides: awk") + pkg("cron", "1", 6, "Depends: x") +
                         pkg("x", "1", 7) + pkg("bcron", "1", 8, "Provides: cron-daemon")),
            {"+a 1", "+b 1", "+cron 1", "+gawk 1", "+libsigsegv 1", "+x 1"}},
        RuleCase{"MetAlreadyStaysMet",
                 scenario("Install: a:amd64",
                          pkg("a", "1", 1, "Depends: gawk | awk") + pkg("gawk", "1", 3) +
                              pkg("mawk", "1", 5, "Installed: yes\nProvides: awk")),
                 {"+a 1"}},
        // the installed packages of a source follow a package of it that is
        // installed or upgraded to their later version of the same source
        // version (a binary rebuild's too), as apt's Upgrade-By-Source-Package
        RuleCase{
            "SourceSiblingsBroughtAlong",
            scenario("Install: fdisk:amd64 qt:amd64",
                     pkg("fdisk", "2.2", 1, "Source: util-linux\nDepends: libfdisk (>= 2)") +
                         pkg("libfdisk", "2.1", 2,
                             "Source: util-linux\nSource-Version: 2.1\nInstalled: yes\n"
                             "APT-Candidate: no") +
                         pkg("libfdisk", "2.2", 3, "Source: util-linux (2.2)") +
                         pkg("mount", "2.1", 4,
                             "Source: util-linux\nInstalled: yes\nAPT-Candidate: no") +
                         pkg("mount", "2.2", 5, "Source: util-linux") +
                         pkg("other", "1", 6, "Installed: yes\nAPT-Candidate: no") +
                         pkg("other", "2", 7) +
                         pkg("qt", "0.16-2+b1", 8, "Source: appstream\nSource-Version: 0.16-2") +
                         pkg("appstream", "0.16-2", 9, "Installed: yes\nAPT-Candidate: no") +
                         pkg("appstream", "0.16-2+b1", 10, "Source-Version: 0.16-2")),
            {"+appstream 0.16-2+b1", "+fdisk 2.2", "+libfdisk 2.2", "+mount 2.2", "+qt 0.16-2+b1"}},
        RuleCase{"ArchitectureAll",
                 scenario("Install: a:amd64",
                          pkg("a", "1", 1, "Architecture: all\nDepends: b") + pkg("b", "1", 2)),
                 {"+a 1", "+b 1"}}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

struct BadCase {
  const char* name;
  std::string scenario;
  std::string message;  // the Message line's start
};

class EdspBadInput : public testing::TestWithParam<BadCase> {};

// What apt shows: an Error stanza naming the line and the reason, status 0.
TEST_P(EdspBadInput, ErrorStanzaNamesTheLine) {
  const BadCase& c = GetParam();
  const ProgramResult r = solve(c.scenario);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nError: morvane\nMessage: " + c.message), std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(r.out.find("Install:"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, EdspBadInput,
    testing::Values(
        BadCase{"Empty", "", "line 1: no request stanza"},
        BadCase{"NoRequest", pkg("a", "1", 1), "line 1: the scenario does not begin"},
        BadCase{"NoArchitecture", "Request: EDSP 0.5\nInstall: a\n\n",
                "line 1: the request has no Architecture field"},
        BadCase{"UnknownRequestField", scenario("Reinstall: a:amd64", pkg("a", "1", 1)),
                "line 3: unknown field in the request: 'Reinstall'"},
        BadCase{"NotYesNo", scenario("Upgrade-All: maybe", ""),
                "line 3: Upgrade-All must be yes or no"},
        BadCase{"BadVersion", scenario("", pkg("a", "1 .0", 1)),
                "line 5: not a Debian version: '1 .0'"},
        BadCase{"BadVersionInRelation", scenario("", pkg("a", "1", 1, "Depends: b (>= x:1)")),
                "line 10: not a Debian version: 'x:1'"},
        BadCase{"NoOperator", scenario("", pkg("a", "1", 1, "Depends: b (1.0)")),
                "line 10: Depends: no relation operator"},
        BadCase{"AptIdTwice", scenario("", pkg("a", "1", 7) + pkg("b", "1", 7)),
                "line 11: APT-ID 7 is already the ID of an earlier stanza"},
        BadCase{"NoAptId", scenario("", "Package: a\nVersion: 1\nArchitecture: amd64\n\n"),
                "line 4: a package stanza without APT-ID"},
        BadCase{"BadPin", scenario("", pkg("a", "1", 1, "APT-Pin: high")),
                "line 10: APT-Pin must be an integer"},
        BadCase{"NotAField", scenario("", "Package: a\nthis is no field\n\n"),
                "line 5: not a field"},
        BadCase{"CutShort", scenario("Install: a:amd64", pkg("a", "1", 1) + "Package: b\nVers"),
                "line 13: the scenario is cut short"},
        BadCase{"InstallNamesNoPackage", scenario("Install: z:amd64", pkg("a", "1", 1)),
                "line 3: Install names z:amd64, which no package has"},
        BadCase{"RemoveNamesNoPackage", scenario("Remove: z", pkg("a", "1", 1)),
                "line 3: Remove names z, which no package has"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// The criteria: by default the first alternative of a dependency and the
// recommendations of new packages, as apt's own solver; apt-cudf's (fewest
// changes) from the request's Preferences or --setting; criteria of one's own
// from Preferences or -c.
TEST(EdspCriteria, SettingsPreferencesAndOption) {
  const std::string packages = pkg("a", "1", 1, "Depends: b | c\nRecommends: r") +
                               pkg("b", "1", 2, "Depends: d") + pkg("c", "1", 3) +
                               pkg("d", "1", 4) + pkg("r", "1", 5);
  const std::string plain = scenario("Install: a:amd64", packages);
  auto with = [&](const std::string& preferences) {
    return scenario("Install: a:amd64\nPreferences: " + preferences, packages);
  };
  using Plan = std::vector<std::string>;
  EXPECT_EQ(plan(solve(plain).out), (Plan{"+a 1", "+b 1", "+d 1", "+r 1"}));
  EXPECT_EQ(plan(solve(plain, "--setting no-recommends").out), (Plan{"+a 1", "+b 1", "+d 1"}));
  EXPECT_EQ(plan(solve(with("no-recommends")).out), (Plan{"+a 1", "+b 1", "+d 1"}));
  EXPECT_EQ(plan(solve(with("apt-cudf")).out), (Plan{"+a 1", "+c 1"}));
  EXPECT_EQ(plan(solve(plain, "--setting apt-cudf").out), (Plan{"+a 1", "+c 1"}));
  const Plan all{"+a 1", "+b 1", "+c 1", "+d 1", "+r 1"};
  EXPECT_EQ(plan(solve(with("+count(new)")).out), all);
  EXPECT_EQ(plan(solve(plain, "-c '+count(new)'").out), all);
  const ProgramResult unknown = solve(with("-unsat_siblings(changed,nosuch,sourceversion)"));
  EXPECT_NE(unknown.out.find("Message: apt's scenario has no property 'nosuch'"), std::string::npos)
      << unknown.out;
  const ProgramResult bad = solve(plain, "--setting nosuch");
  EXPECT_NE(bad.out.find("Message: Unknown setting 'nosuch'"), std::string::npos) << bad.out;
  const ProgramResult wrong = solve(with("-count(nosuch)"));
  EXPECT_NE(wrong.out.find("Message: The criteria '-count(nosuch)' are not valid"),
            std::string::npos)
      << wrong.out;
}

// An impossible request: the Error stanza's message has the chain and the
// way out in Debian's words (names without the native architecture,
// relations as control files write them, versions as the stanzas do, what
// provides a name under the name), and the time it takes is the failure's
// only: the relations are guarded for it alone. With --explain, the reasons
// for a plan's removals too.
TEST(EdspExplain, ChainInDebiansWords) {
  const std::string text =
      scenario("Install: a:amd64\nRemove: b:amd64",
               pkg("a", "1.0-1", 1, "Depends: b (>= 1:2.5~rc1) | mta (>> 2), c") +
                   pkg("b", "1:2.6-1", 2, "Installed: yes") + pkg("c", "3", 3) +
                   pkg("exim", "4", 4, "Provides: mta (= 1)"));
  const ProgramResult r = solve(text);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.out.find("Error: morvane\n"
                 "Message: No plan meets every dependency of the request\n"
                 " conflict: install a (= 1.0-1), remove b\n"
                 "   a 1.0-1 depends on b (>= 1:2.5~rc1) | mta (>> 2)\n"
                 " way out: without install a (= 1.0-1), the rest of the request can be met\n"),
      std::string::npos)
      << r.out;
  // --explain, after a plan: why each installed package goes, on standard error
  const ProgramResult why =
      solve(scenario("Remove: b:amd64", pkg("a", "1", 1, "Installed: yes\nDepends: b (>= 1~)") +
                                            pkg("b", "1", 2, "Installed: yes")),
            "--explain");
  EXPECT_EQ(plan(why.out), (std::vector<std::string>{"-a 1", "-b 1"})) << why.out;
  EXPECT_NE(why.err.find("why: removes b 1: keeping it cannot hold with remove b\n"
                         "why: removes a 1: keeping it cannot hold with remove b\n"
                         "why:   a 1 depends on b (>= 1~)\n"),
            std::string::npos)
      << why.err;
}

// apt's configuration files turn recommendations and the source's siblings off.
TEST(EdspCriteria, AptsConfigurationTurnsRulesOff) {
  const std::string text = scenario(
      "Install: a:amd64", pkg("a", "2", 1, "Source: s\nRecommends: r") + pkg("r", "1", 2) +
                              pkg("b", "1", 3, "Source: s\nInstalled: yes\nAPT-Candidate: no") +
                              pkg("b", "2", 4, "Source: s"));
  using Plan = std::vector<std::string>;
  EXPECT_EQ(plan(solve(text).out), (Plan{"+a 2", "+b 2", "+r 1"}));
  const std::string config = testing::TempDir() + "edsp-apt.conf";
  ASSERT_EQ(run_shell("printf '%s\\n' 'APT::Install-Recommends \"false\";' "
                      "'APT::Get::Upgrade-By-Source-Package \"0\";' > " +
                          config,
                      "")
                .status,
            0);
  const ProgramResult r =
      run_shell("APT_CONFIG=" + config + " " + std::string(MORVANE_APT_PATH), text);
  EXPECT_EQ(plan(r.out), (Plan{"+a 2"})) << r.out << r.err;
}

// Signals as on the CUDF path: before solving began, no answer (status 1);
// once a level is solved, the best plan known, whole (status 0).
TEST(EdspSignals, NoAnswerBeforeSolvingThenTheBestPlanKnown) {
  // the scenario's writer holds the pipe open: the solver waits in the read
  // (the writer's blank lines end it once the solver is gone, as the shell
  // waits for the whole pipeline)
  const std::string dir = write_temp_file("", ".d");
  std::remove(dir.c_str());
  ProgramResult r =
      run_shell("mkdir -p " + dir +
                "; (printf 'Request: EDSP 0.5\\nArchitecture: amd64\\n\\n'; "
                "while printf '\\n'; do sleep 0.1; done) 2>/dev/null | " +
                MORVANE_APT_PATH + " > " + dir + "/out 2> " + dir + "/err & pid=$!; " +
                shell_wait_until("grep -q 'Reading the scenario' " + dir + "/out") +
                "kill -TERM $pid; wait $pid; echo $?");
  EXPECT_EQ(r.out, "1\n") << r.err;
  const std::string out = read_file(dir + "/out"), err = read_file(dir + "/err");
  EXPECT_EQ(plan(out), std::vector<std::string>{}) << out;
  EXPECT_NE(err.find("Stopped before solving began: no answer."), std::string::npos) << err;

  // pigeons that top recommends, one more than holes: placing all but one
  // is quick to find, proving it the best takes far longer than the test
  const int holes = 11;
  std::string packages = pkg("top", "1", 1, [&] {
    std::string r = "Recommends: pigeon1";
    for (int i = 2; i <= holes + 1; ++i) r += ", pigeon" + std::to_string(i);
    return r;
  }());
  int id = 2;
  for (int i = 1; i <= holes + 1; ++i) {
    std::string depends = "Depends: ";
    for (int j = 1; j <= holes; ++j) {
      const std::string slot = "slot" + std::to_string(i) + "x" + std::to_string(j);
      depends += (j > 1 ? " | " : "") + slot;
      packages +=
          pkg(slot, "1", id++,
              "Provides: hole" + std::to_string(j) + "\nConflicts: hole" + std::to_string(j));
    }
    packages += pkg("pigeon" + std::to_string(i), "1", id++, depends);
  }
  const std::string scenario_file =
      write_temp_file(scenario("Install: top:amd64", packages), ".edsp");
  // the levels before the recommendations take milliseconds: the signal
  // comes once the run has used 0.3 s of processor time
  r = run_shell(std::string(MORVANE_APT_PATH) + " < " + scenario_file + " > " + dir + "/out 2> " +
                dir + "/err & pid=$!; " +
                shell_wait_until("[ $(cut -d' ' -f14 /proc/$pid/stat) -ge 30 ]") +
                "kill -TERM $pid; wait $pid; echo $?");
  EXPECT_EQ(r.out, "0\n") << r.err << read_file(dir + "/err");
  EXPECT_EQ(plan(read_file(dir + "/out")), std::vector<std::string>{"+top 1"})
      << read_file(dir + "/out");
  run_shell("rm -rf " + dir + " " + scenario_file);
}

}  // namespace
