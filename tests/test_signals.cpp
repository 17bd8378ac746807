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

// The signal comes once the run has printed the line (on standard output or,
// with on_err, standard error) that starts the slow part.
Interrupted interrupt_run(const std::string& document, const std::string& criteria, int sig,
                          const std::string& line, bool on_err = false) {
  const std::string doc = write_temp_file(document);
  const std::string out = doc + ".out", err = doc + ".err";
  ProgramResult r = run_shell(std::string(MORVANE2_PATH) + " -c '" + criteria + "' " + doc + " > " +
                              out + " 2> " + err + " & pid=$!; " +
                              shell_wait_until("grep -qx '" + line + "' " + (on_err ? err : out)) +
                              "kill -" + std::to_string(sig) + " $pid; wait $pid; echo $?");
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
  for (int sig : {15, 10, 2}) {
    // level 0 is solved at once, level 1 is not
    Interrupted r =
        interrupt_run(pigeon_document(10, false), "-count(removed),+count(new)", sig, "o 0");
    EXPECT_EQ(r.status, 0) << sig;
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
  Interrupted r =
      interrupt_run(pigeon_document(10, true), "-count(removed)", 1, "# solving ", true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count(r.out, "s OPTIMUM FOUND"), 0u);
  EXPECT_EQ(r.out.substr(r.out.find("# crit: ")),
            "# crit: -COUNT(REMOVED)\nFAIL\nno solution (UNSAT)\n");
  EXPECT_NE(r.err.find("# received external signal 1("), std::string::npos) << r.err;
}

// How many stanzas the solution document in out has, and the value on the
// "o" line after status.
size_t stanzas(const std::string& out) {
  const size_t begin = out.find("# beginning of solution");
  return begin == std::string::npos ? 0 : count(out.substr(begin), "package: ");
}
long value_after(const std::string& out, const std::string& status) {
  const size_t at = out.find(status + "\no ");
  return at == std::string::npos ? -1 : std::stol(out.substr(at + status.size() + 3));
}

// Stopped before the first level's optimum, by a signal or by the time
// limit with no approximation after it: a valid installation (a model of
// the hard clauses found first), its value said unproven, never FAIL.
TEST(Signals, ValidAnswerBeforeTheFirstOptimum) {
  // every pigeon new and wanted: proving how many fit takes long
  const std::string doc = write_temp_file(pigeon_document(10, false));
  const std::string out = doc + ".out";
  ProgramResult r =
      run_shell(std::string(MORVANE2_PATH) + " -vv -c '+count(new)' " + doc + " > " + out +
                " 2> /dev/null & pid=$!; " + shell_wait_until("grep -q '^c current cost' " + out) +
                "kill -15 $pid; wait $pid; echo $?");
  const std::string signalled = read_file(out);
  EXPECT_EQ(r.out, "0\n");
  ProgramResult timed = run_shell(std::string(MORVANE2_PATH) +
                                  " -vv --timeout-exact=1 --use-tavok-lib -c '+count(new)' " + doc);
  EXPECT_EQ(timed.status, 0);
  for (const std::string& o : {signalled, timed.out}) {
    EXPECT_EQ(o.find("FAIL"), std::string::npos) << o;
    EXPECT_EQ(count(o, "s OPTIMUM FOUND"), 0u) << o;
    // the value is that of the installation given: its new packages
    ASSERT_GT(stanzas(o), 0u) << o;
    EXPECT_EQ(value_after(o, "s APPROX FOUND"), static_cast<long>(stanzas(o)) - 1) << o;
    EXPECT_NE(o.find("package: base\nversion: 1\ninstalled: true\n"), std::string::npos) << o;
  }
  std::remove(doc.c_str());
  std::remove(out.c_str());
}

// n installed packages and an empty request: a solution document of n
// stanzas, larger than a pipe holds.
std::string installed_document(int n) {
  std::ostringstream doc;
  for (int i = 0; i < n; ++i) doc << "package: p" << i << "\nversion: 1\ninstalled: true\n\n";
  doc << "request: \n";
  return doc.str();
}

// The document between its markers, checked line by line: n whole stanzas.
void expect_whole_document(const std::string& out, int n, const std::string& what) {
  const std::string begin = "# beginning of solution from morvane2\n";
  const std::string end = "# end of solution from morvane2\n";
  ASSERT_EQ(count(out, begin), 1u) << what;
  ASSERT_EQ(count(out, end), 1u) << what;
  const size_t from = out.find(begin) + begin.size();
  const size_t to = out.find(end);
  ASSERT_LE(from, to) << what;
  EXPECT_EQ(out.substr(to), end) << what;  // nothing after the document
  std::istringstream in(out.substr(from, to - from));
  std::string line;
  int stanzas = 0;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.compare(0, 10, "package: p"), 0) << what << ": " << line;
    ASSERT_TRUE(std::getline(in, line) && line == "version: 1") << what << ": " << line;
    ASSERT_TRUE(std::getline(in, line) && line == "installed: true") << what << ": " << line;
    ASSERT_TRUE(std::getline(in, line) && line.empty()) << what << ": " << line;
    ++stanzas;
  }
  EXPECT_EQ(stanzas, n) << what;
}

// The document goes into a pipe that nobody reads for a while; the signal
// comes while the program is blocked in the middle of it. The reaction waits
// for the document, adds no second one, and a later SIGINT changes nothing.
TEST(Signals, DuringTheDocumentIntoASlowPipe) {
  const int n = 6000;
  const std::string doc = write_temp_file(installed_document(n));
  const std::string dir = doc + ".d";
  for (const bool second : {false, true}) {
    // the second signal comes while the program reacts to the first: once
    // SIGTERM (bit 14 of the pending masks) is no longer pending
    const std::string extra = second ? shell_wait_until(
                                           "! grep -E '^(SigPnd|ShdPnd):' /proc/$pid/status | "
                                           "grep -qE '[4567cdef][0-9a-f]{3}$'") +
                                           "kill -INT $pid; "
                                     : "";
    // the reader starts once the program is blocked on the full pipe and signalled
    ProgramResult r = run_shell(
        "mkdir -p " + dir + "; mkfifo " + dir + "/pipe; { " +
        shell_wait_until("[ -e " + dir + "/go ]") + "cat; } < " + dir + "/pipe > " + dir +
        "/out & reader=$!; " + MORVANE2_PATH + " -vv " + doc + " > " + dir + "/pipe 2> " + dir +
        "/err & pid=$!; " + shell_wait_until(shell_blocked_on("pipe_write")) + "kill -TERM $pid; " +
        extra + "touch " + dir + "/go; wait $pid; echo $?; wait $reader");
    const std::string what = std::string("signals: TERM") + (second ? ", INT" : "");
    EXPECT_EQ(r.out, "0\n") << what << r.err;
    const std::string out = read_file(dir + "/out"), err = read_file(dir + "/err");
    expect_whole_document(out, n, what);
    EXPECT_EQ(count(err, "# received external signal"), 1u) << what << err;
    EXPECT_NE(err.find("# received external signal 15("), std::string::npos) << what << err;
    EXPECT_EQ(err.substr(err.size() - 16), "Terminating ...\n") << what << err;
    run_shell("rm -rf " + dir);
  }
  std::remove(doc.c_str());
}

// A signal that is already waiting when the program starts: the reaction,
// not the default action that would end the process without a word; nothing
// is decided yet, so no answer and status 1.
TEST(Signals, PendingAtStart) {
  const std::string doc = write_temp_file(installed_document(3));
  for (const char* sig : {"SIGTERM", "SIGINT", "SIGHUP"}) {
    ProgramResult r =
        run_shell(std::string("python3 -c 'import os, signal, sys; "
                              "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.") +
                  sig + "}); os.kill(os.getpid(), signal." + sig +
                  "); os.execv(sys.argv[1], sys.argv[1:])' " + MORVANE2_PATH + " -vv " + doc);
    EXPECT_EQ(r.status, 1) << sig << r.err;
    EXPECT_EQ(r.err.rfind("# received external signal ", 0), 0u) << sig << r.err;
    EXPECT_NE(r.err.find("\nStopped before solving began: no answer.\nTerminating ...\n"),
              std::string::npos)
        << sig << r.err;
    EXPECT_EQ(r.out.find("# beginning of solution"), std::string::npos) << sig;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << sig;
  }
  std::remove(doc.c_str());
}

// A signal while an outside tool runs, in either mode that runs one: the tool
// and what it started are stopped, no temporary file is left, and the best
// solution known is printed at once, with or without a time limit for the tool.
TEST(Signals, DuringTheOutsideTool) {
  const std::string doc = write_temp_file(installed_document(3));
  const struct {
    const char* tool;
    const char* options;
    const char* files;
  } runs[] = {{"tavok2", "--approx=1 --timeout-approx=60", "tavok_"},
              {"tavok2", "--approx=1 --timeout-approx=0", "tavok_"},
              {"java", "-m sat4j", "sat4jpb_"}};
  for (const auto& run : runs) {
    const std::string what = std::string(run.tool) + " " + run.options;
    const std::string dir = doc + ".d";
    // the stand-in starts a child of its own and waits: both must go
    run_shell("mkdir -p " + dir + "/bin && printf '#!/bin/sh\\nsleep 30 &\\necho $$ $! > " + dir +
              "/pid.tmp && mv " + dir + "/pid.tmp " + dir + "/pid\\nwait\\n' > " + dir + "/bin/" +
              run.tool + " && chmod +x " + dir + "/bin/" + run.tool);
    const std::string stopped = "for p in $(cat " + dir +
                                "/pid); do s=$(cut -d' ' -f3 /proc/$p/stat 2>/dev/null); "
                                "[ -z \"$s\" ] || [ \"$s\" = Z ] || exit 1; done";
    ProgramResult r = run_shell(
        "cd " + dir + " && PATH=" + dir + "/bin:$PATH " + MORVANE2_PATH + " -vv " + run.options +
        " " + doc + " > out 2> err & pid=$!; " + shell_wait_until("[ -s " + dir + "/pid ]") +
        "kill -TERM $pid; wait $pid; echo $?; ls " + dir + " | grep " + run.files + "; " +
        shell_wait_until("(" + stopped + ")") + "(" + stopped + ") || echo running");
    EXPECT_EQ(r.out, "0\n") << what;  // no temporary file left, nothing running (a zombie is not)
    const std::string out = read_file(dir + "/out"), err = read_file(dir + "/err");
    EXPECT_FALSE(read_file(dir + "/pid").empty()) << what << ": the tool never ran\n" << out << err;
    // a solution is known when the tool runs: the exact levels', or the
    // first model that the sat4j mode finds before java
    expect_whole_document(out, 3, what);
    EXPECT_EQ(err.substr(err.size() - 16), "Terminating ...\n") << what << err;
    run_shell("rm -rf " + dir);
  }
  std::remove(doc.c_str());
}

// SIGKILL, which no reaction sees (the out-of-memory killer, a supervisor's
// timeout -s KILL), while an outside tool runs: the tool dies with the
// solver. The temporary files stay behind, and a later run in the same
// folder is not stopped by them.
TEST(Signals, KilledSolverTakesTheToolAlong) {
  const std::string doc = write_temp_file(installed_document(3));
  const std::string tavok_dir =
      std::string(TAVOK2_PATH).substr(0, std::string(TAVOK2_PATH).rfind('/'));
  for (const auto& [tool, options] : {std::make_pair("tavok2", "--approx=1 --timeout-approx=60"),
                                      std::make_pair("java", "-m sat4j")}) {
    const std::string what = std::string(tool) + " " + options;
    const std::string dir = doc + ".d";
    run_shell("mkdir -p " + dir + "/bin && printf '#!/bin/sh\\necho $$ > " + dir +
              "/pid.tmp && mv " + dir + "/pid.tmp " + dir + "/pid\\nexec sleep 60\\n' > " + dir +
              "/bin/" + tool + " && chmod +x " + dir + "/bin/" + tool);
    const std::string gone = "s=$(cut -d' ' -f3 /proc/$(cat " + dir +
                             "/pid)/stat 2>/dev/null); [ -z \"$s\" ] || [ \"$s\" = Z ]";
    ProgramResult r = run_shell("cd " + dir + " && PATH=" + dir + "/bin:$PATH " + MORVANE2_PATH +
                                " " + options + " " + doc + " > out 2> err & pid=$!; " +
                                shell_wait_until("[ -s " + dir + "/pid ]") +
                                "kill -KILL $pid; wait $pid; echo $?; " + shell_wait_until(gone) +
                                "(" + gone + ") || echo running; ls " + dir + " | grep -c _in_");
    EXPECT_EQ(r.out, "137\n1\n") << what << r.err;  // killed; the tool gone; its input left
    if (std::string(tool) == "tavok2") {
      r = run_shell("cd " + dir + " && PATH=" + tavok_dir + ":$PATH " + MORVANE2_PATH + " " +
                    options + " " + doc);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("s APPROX FOUND\no 0\n"), std::string::npos) << r.out << r.err;
    }
    run_shell("rm -rf " + dir);
  }
  std::remove(doc.c_str());
}

// Three runs at once in one folder, each in a PID namespace of its own (as
// containers sharing a folder run, each as pid 1): the same host name and
// process id, never the same temporary files.
TEST(Signals, RunsSharingAProcessIdShareNoFiles) {
  if (run_shell("unshare --pid --fork --mount-proc true").status != 0)
    GTEST_SKIP() << "SKIPPED: no PID namespaces here (unshare --pid)";
  const std::string doc = write_temp_file(installed_document(3));
  const std::string dir = doc + ".d";
  // a stand-in tool that waits until all three have made their files
  run_shell("mkdir -p " + dir +
            "/bin && printf '#!/bin/sh\\nfor last; do :; done\\n"
            "touch \"$last.seen\"\\nwhile [ $(ls " +
            dir +
            " | grep -c seen) -lt 3 ]; do sleep 0.02; done\\n"
            "echo \"c MCS: 0\"\\n' > " +
            dir + "/bin/tavok2 && chmod +x " + dir + "/bin/tavok2");
  ProgramResult r = run_shell("cd " + dir + " && for i in 1 2 3; do PATH=" + dir +
                              "/bin:$PATH timeout 60 unshare --pid --fork --mount-proc " +
                              MORVANE2_PATH + " --approx=1 " + doc +
                              " > out$i 2> err$i & done; wait; "
                              "grep -h '^s APPROX' out1 out2 out3; ls | grep -c seen");
  EXPECT_EQ(r.out, "s APPROX FOUND\ns APPROX FOUND\ns APPROX FOUND\n3\n")
      << r.err << read_file(dir + "/err1") << read_file(dir + "/err2");
  run_shell("rm -rf " + dir);
  std::remove(doc.c_str());
}

}  // namespace
