// External signals while the real binary solves a slow document: the best
// solution known (or the failure lines), once, then "Terminating ...".
#include <gtest/gtest.h>

#include <sstream>

#include "tests/run_program.h"

namespace {

// Pigeons that each need a hole of their own, one more pigeon than holes:
// proving the best count takes the solver far longer than the test waits.
std::string pigeon_document(int holes, bool install_all) {
  std::ostringstream doc;
  for (int i = 1; i <= holes + 1; ++i) {
    doc << "package: pigeon" << i << "\nversion: 1\ndepends: ";
    for (int j = 1; j <= holes; ++j) doc << (j > 1 ? " | " : "") << "slot" << i << "x" << j;
    doc << "\n\n";
    for (int j = 1; j <= holes; ++j)
      doc << "package: slot" << i << "x" << j << "\nversion: 1\nprovides: hole" << j
          << "\nconflicts: hole" << j << "\n\n";
  }
  doc << "package: base\nversion: 1\ninstalled: true\n\nrequest: \ninstall: base";
  if (install_all)
    for (int i = 1; i <= holes + 1; ++i) doc << ", pigeon" << i;
  doc << "\n";
  return doc.str();
}

struct Interrupted {
  std::string out, err;
  int status;
};

Interrupted interrupt_run(const std::string& document, const std::string& criteria, int sig) {
  const std::string doc = write_temp_file(document);
  const std::string out = doc + ".out", err = doc + ".err";
  ProgramResult r = run_shell(std::string(MORVANE2_PATH) + " -c '" + criteria + "' " + doc +
                              " > " + out + " 2> " + err + " & pid=$!; sleep 1; kill -" +
                              std::to_string(sig) + " $pid; wait $pid; echo $?");
  Interrupted i{read_file(out), read_file(err), std::stoi(r.out)};
  std::remove(doc.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return i;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(Signals, BestSolutionOfTheLevelsSolved) {
  for (int sig : {15, 10}) {
    Interrupted r = interrupt_run(pigeon_document(10, false), "-count(removed),+count(new)", sig);
    EXPECT_EQ(r.status, 0) << sig;
    // level 0 is solved at once, level 1 is not
    EXPECT_EQ(count(r.out, "s OPTIMUM FOUND\n"), 1u) << r.out;
    EXPECT_EQ(count(r.out, "# beginning of solution from morvane2\n"), 1u) << r.out;
    const size_t begin = r.out.find("# beginning of solution");
    const std::string document = r.out.substr(begin);
    EXPECT_NE(document.find("package: base\nversion: 1\ninstalled: true\n\n"), std::string::npos);
    EXPECT_EQ(document.substr(document.size() - 32), "# end of solution from morvane2\n");
    EXPECT_NE(r.err.find("# received external signal " + std::to_string(sig) + "("),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 16), "Terminating ...\n") << r.err;
  }
}

TEST(Signals, FailureLinesBeforeAnyLevel) {
  // every pigeon required: the hard clauses alone are the slow part
  Interrupted r = interrupt_run(pigeon_document(10, true), "-count(removed)", 1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count(r.out, "s OPTIMUM FOUND"), 0u);
  EXPECT_EQ(r.out.substr(r.out.find("# crit: ")),
            "# crit: -COUNT(REMOVED)\nFAIL\nno solution (UNSAT)\n");
  EXPECT_NE(r.err.find("# received external signal 1("), std::string::npos) << r.err;
}

}  // namespace
