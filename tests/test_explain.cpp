// --explain after a failure: the request items and package relations it
// names cannot all hold, and without any one of them the rest can; after a
// solution, the same of what forbids keeping each installed package that
// goes. Each is checked by reading the document again with only those items
// and relations (and then without each one) and solving it afresh; the lines
// are checked on small documents, one per kind of relation and of reason,
// against chains and costs worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/explain_check.h"
#include "tests/run_program.h"

namespace {

TEST(Explain, EachKindOfRelationInAChain) {
  const struct {
    const char* what;
    const char* doc;
    const char* text;
  } cases[] = {
      {"a dependency with alternatives, neither of which can be had",
       "package: a\nversion: 1\ndepends: b | c >= 2\n\npackage: b\nversion: 1\nconflicts: d\n\n"
       "package: c\nversion: 1\n\npackage: d\nversion: 1\n\nrequest: \ninstall: a, d\n",
       "c conflict: install a, install d\n"
       "c   a 1 depends on b | c >= 2\n"
       "c   b 1 conflicts with d\n"
       "c way out: without install d, the rest of the request can be met\n"},
      {"a conflict through a provided name, names and versions as the package manager's",
       "preamble: \nproperty: number: string\n\n"
       "package: postfix%3aamd64\nversion: 3\nnumber: 3.7.11-0+deb12u1\nprovides: mta\nconflicts: "
       "mta\n\n"
       "package: exim4%3aamd64\nversion: 7\nnumber: 4.96-15\nprovides: mta\n\n"
       "request: \ninstall: postfix%3aamd64, exim4%3aamd64\n",
       "c conflict: install exim4:amd64, install postfix:amd64\n"
       "c   postfix:amd64 3.7.11-0+deb12u1 conflicts with mta\n"
       "c   exim4:amd64 4.96-15 provides mta\n"
       "c way out: without install exim4:amd64, the rest of the request can be met\n"},
      {"a kept package",
       "package: a\nversion: 1\ninstalled: true\nkeep: version\n\n"
       "package: b\nversion: 1\nconflicts: a\n\nrequest: \ninstall: b\n",
       "c conflict: install b, keep a = 1\n"
       "c   b 1 conflicts with a\n"
       "c way out: without install b, the rest of the request can be met\n"},
      {"one version of a name at a time",
       "package: a\nversion: 1\nconflicts: a\n\npackage: a\nversion: 2\nconflicts: a\n\n"
       "package: b\nversion: 1\ndepends: a = 1\n\nrequest: \ninstall: a = 2, b\n",
       "c conflict: install a = 2, install b\n"
       "c   a, one version at a time: b 1 needs a = 1\n"
       "c way out: without install b, the rest of the request can be met\n"},
      {"a dependency that an install item keeps installed, against a remove item",
       "package: a\nversion: 1\ndepends: b\n\npackage: b\nversion: 1\ninstalled: true\n\n"
       "request: \ninstall: a\nremove: b\n",
       "c conflict: install a, remove b\n"
       "c   a 1 depends on b\n"
       "c way out: without install a, the rest of the request can be met\n"},
      {"two packages that need versions of one name that no version meets both: opam's "
       "numbers, a bound that is no version's shown between the versions around it",
       "preamble: \nproperty: opam-version: string\n\n"
       "package: ocaml\nversion: 1\nopam-version: 4.14.1\nconflicts: ocaml\n\n"
       "package: ocaml\nversion: 3\nopam-version: 5.0.0\nconflicts: ocaml\n\n"
       "package: jbuilder\nversion: 1\nopam-version: 1.0\ndepends: ocaml < 2\n\n"
       "package: ppxlib\nversion: 1\nopam-version: 0.1\ndepends: ocaml >= 3\n\n"
       "request: \ninstall: jbuilder, ppxlib\n",
       "c conflict: install jbuilder, install ppxlib\n"
       "c   ocaml, one version at a time: jbuilder 1.0 needs ocaml < (between 4.14.1 and 5.0.0), "
       "ppxlib 0.1 needs ocaml >= 5.0.0\n"
       "c way out: without install ppxlib, the rest of the request can be met\n"},
      {"apt-cudf's numbers, one for the whole universe: a bound another stanza's version has, "
       "and a versioned virtual name",
       "preamble: \nproperty: number: string\n\n"
       "package: libssl3\nversion: 30\nnumber: 3.0.11-1\ninstalled: true\n\n"
       "package: tool\nversion: 7\nnumber: 3.0.0\n\n"
       "package: curl\nversion: 2\nnumber: 7.88\ndepends: libssl3 >= 7 | "
       "--virtual--versioned-libssl >= 7\n\n"
       "request: \ninstall: curl\nremove: libssl3\n",
       "c conflict: install curl, remove libssl3\n"
       "c   curl 7.88 depends on libssl3 >= 3.0.0 | libssl >= 3.0.0\n"
       "c way out: without install curl, the rest of the request can be met\n"},
      {"apt-cudf's virtual name where a package has the same name: told apart",
       "package: mta\nversion: 1\n\npackage: postfix\nversion: 1\nprovides: --virtual-mta\n"
       "conflicts: --virtual-mta\n\npackage: exim\nversion: 1\nprovides: --virtual-mta\n\n"
       "request: \ninstall: postfix, exim\n",
       "c conflict: install exim, install postfix\n"
       "c   postfix 1 conflicts with mta (virtual)\n"
       "c   exim 1 provides mta (virtual)\n"
       "c way out: without install exim, the rest of the request can be met\n"},
      {"a request item with a version bound that no version meets",
       "preamble: \nproperty: opam-version: string\n\n"
       "package: ocaml\nversion: 4\nopam-version: 4.14.1\n\nrequest: \ninstall: ocaml > 4\n",
       "c conflict: install ocaml > 4.14.1\n"
       "c way out: without install ocaml > 4.14.1, the rest of the request can be met\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_morvane("--explain -", c.doc);
    EXPECT_EQ(r.status, 0) << c.what;
    const size_t at = r.out.find("c conflict:");
    ASSERT_NE(at, std::string::npos) << c.what << r.out;
    EXPECT_EQ(r.out.substr(at), c.text) << c.what;
    expect_minimal(c.doc, c.what);
    // without --explain, nothing of it
    EXPECT_EQ(run_morvane("-", c.doc).out.find("c conflict:"), std::string::npos) << c.what;
  }
}

// After a failure, the fewest request items to drop: one that every
// conflict shares, or two of three packages that clash pairwise. Each is
// checked by running the request without them (it succeeds) and, for the
// fewest, without any smaller choice of items (each fails).
TEST(Explain, WayOutDropsTheFewestRequestItems) {
  const struct {
    const char* doc;
    const char* way_out;
    std::vector<std::string> without;  // the request's install lines without the items
    std::vector<std::string> fewer;    // each smaller choice
  } cases[] = {
      {"package: a\nversion: 1\ndepends: b\n\npackage: b\nversion: 1\ninstalled: true\n\n"
       "package: c\nversion: 1\nconflicts: a\n\nrequest: \ninstall: a, c\nremove: b\n",
       "c way out: without install a, the rest of the request can be met\n",
       {"install: c\nremove: b\n"},
       {}},
      {"package: a\nversion: 1\nconflicts: b, c\n\npackage: b\nversion: 1\nconflicts: c\n\n"
       "package: c\nversion: 1\n\nrequest: \ninstall: a\ninstall: b\ninstall: c\n",
       "c way out: without install b and install c, the rest of the request can be met\n",
       {"install: a\n"},
       {"install: b\ninstall: c\n", "install: a\ninstall: c\n", "install: a\ninstall: b\n"}},
  };
  for (const auto& c : cases) {
    const std::string doc(c.doc);
    const ProgramResult r = run_morvane("--explain -", doc);
    const size_t at = r.out.find("c way out:");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at), c.way_out);
    const std::string universe = doc.substr(0, doc.find("request: \n") + 10);
    for (const std::string& rest : c.without)
      EXPECT_EQ(run_morvane("-", universe + rest).out.find("FAIL"), std::string::npos) << rest;
    for (const std::string& rest : c.fewer)
      EXPECT_NE(run_morvane("-", universe + rest).out.find("FAIL"), std::string::npos) << rest;
  }
}

// After a solution, one reason per installed package that goes: the chain
// that forbids keeping it, or the criterion that keeping it makes worse.
TEST(Explain, WhyInstalledPackagesGo) {
  const char* const removal =
      "package: a\nversion: 1\ninstalled: true\ndepends: b\n\n"
      "package: b\nversion: 1\ninstalled: true\n\nrequest: \nremove: b\n";
  const struct {
    const char* what;
    const char* args;
    const char* doc;
    const char* text;
  } cases[] = {
      {"removed by the request, and through a dependency", "", removal,
       "c why: removes b 1: keeping it cannot hold with remove b\n"
       "c why: removes a 1: keeping it cannot hold with remove b\n"
       "c why:   a 1 depends on b\n"},
      // keeping a takes d and its two dependencies: four changes for three
      {"removed because keeping it costs more", "-c -changed ",
       "package: a\nversion: 1\ninstalled: true\n\npackage: x\nversion: 1\ndepends: c | d\n\n"
       "package: c\nversion: 1\nconflicts: a\n\npackage: d\nversion: 1\ndepends: e, f\n\n"
       "package: e\nversion: 1\n\npackage: f\nversion: 1\n\nrequest: \ninstall: x\n",
       "c why: removes a 1: keeping it is worse under criterion 1 (-COUNT(CHANGED)): 4 against "
       "3\n"
       "c why:   keeping it, the best plan also installs d 1, e 1, f 1; leaves out c 1\n"},
      {"downgraded", "",
       "package: a\nversion: 1\nconflicts: a\n\npackage: a\nversion: 2\ninstalled: true\n"
       "conflicts: a\n\npackage: b\nversion: 1\ndepends: a = 1\n\nrequest: \ninstall: b\n",
       "c why: downgrades a 2 to 1: keeping it cannot hold with install b\n"
       "c why:   a, one version at a time: b 1 needs a = 1\n"},
      {"out of time", "--timeout-explain=0 ", removal,
       "c why: 2 more not explained within the --timeout-explain limit\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_morvane(std::string("--explain ") + c.args + "-", c.doc);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    const size_t at = r.out.find("c why:");
    ASSERT_NE(at, std::string::npos) << c.what << r.out;
    EXPECT_EQ(r.out.substr(at), c.text) << c.what;
    if (std::string(c.args).empty()) expect_minimal_reasons(c.doc, c.what);
    // without --explain, nothing of it
    EXPECT_EQ(run_morvane(std::string(c.args) + "-", c.doc).out.find("c why:"), std::string::npos);
  }
  // with -o, after the answer and on standard error, never in the answer
  char pattern[] = "/tmp/morvane-why-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  ProgramResult r = run_morvane("--explain -o " + dir + "/answer -", removal);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("c why:"), std::string::npos);
  EXPECT_NE(r.err.find(cases[0].text), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir + "/answer").find("why"), std::string::npos);
  run_shell("rm -rf '" + dir + "'");
}

}  // namespace
