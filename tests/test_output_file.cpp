// The -o mode: the answer file holds the solution document or FAIL, whole or
// not at all, whatever the verbosity, also when a signal ends the run; the
// exit status says whether it is there; an early stop reads the input first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/run_program.h"

namespace {

std::string stanzas(int n) {
  std::ostringstream doc;
  for (int i = 0; i < n; ++i) doc << "package: p" << i << "\nversion: 1\ninstalled: true\n\n";
  return doc.str();
}

class OutputFile : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvane-answer-XXXXXX";
    dir = mkdtemp(pattern);
    answer = dir + "/answer.cudf";
  }
  void TearDown() override { run_shell("rm -rf '" + dir + "'"); }
  bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  // The names in the folder besides the answer: temporary files left behind.
  std::string others() {
    return run_shell("cd '" + dir + "' && ls -A | grep -v '^answer.cudf$'").out;
  }
  std::string dir, answer;
};

TEST_F(OutputFile, SolutionOrFailWhateverTheVerbosity) {
  const std::string doc =
      "package: a\nversion: 1\ninstalled: true\n\npackage: b\nversion: 2\n\n"
      "request: \ninstall: b\n";
  ProgramResult r = run_morvane("-o " + answer + " -", doc);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(answer),
            "# beginning of solution from morvane2\npackage: b\nversion: 2\ninstalled: true\n\n"
            "package: a\nversion: 1\ninstalled: true\n\n# end of solution from morvane2\n");
  EXPECT_NE(r.out.find("s OPTIMUM FOUND\n"), std::string::npos);  // progress lines stay
  EXPECT_EQ(r.out.find("package: "), std::string::npos);          // the document does not
  r = run_morvane("-vv --output=" + answer + " -", doc);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(read_file(answer)), std::string::npos);  // with -vv, both
  EXPECT_EQ(others(), "");

  r = run_morvane("-o " + answer + " -",
                  "package: a\nversion: 1\nconflicts: b\n\npackage: b\nversion: 1\n\n"
                  "request: \ninstall: a, b\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(answer).substr(0, 5), "FAIL\n");
}

// A refused or broken document gives no answer file and a nonzero status.
TEST_F(OutputFile, NoFileWithoutAnswer) {
  for (const char* doc : {"package: a\nversion: 1\n\npackage: a\nversion: 1\n\nrequest: \n",
                          "package: a\nversion: 4294967296\n\nrequest: \n",
                          "package: a\nversion: 1\ndepends: a >>= 1\n\nrequest: \n"}) {
    ProgramResult r = run_morvane("-o " + answer + " -", doc);
    EXPECT_NE(r.status, 0) << doc;
    EXPECT_FALSE(exists(answer)) << doc;
    EXPECT_EQ(others(), "") << doc;
  }
  // the same documents without -o fail too
  EXPECT_EQ(run_morvane("-", "package: a\nversion: 4294967296\n\nrequest: \n").status, 1);
}

// An unknown mode or rejected criteria: the whole input is read first, so a
// writer on a pipe finishes (1 MB, far more than a pipe holds).
// A symbolic link stays a link with the answer where it points (also where
// nothing is yet), a named pipe is written to and not replaced, and a file
// replaced keeps its permissions.
TEST_F(OutputFile, WritesThroughLinksAndPipesAndKeepsPermissions) {
  const std::string doc = "package: a\nversion: 1\n\nrequest: \ninstall: a\n";
  const std::string head = "# beginning of solution from morvane2\npackage: a\n";
  run_shell("cd '" + dir +
            "' && touch target && ln -s target link && ln -s later dangling && "
            "mkfifo pipe && echo old > kept && chmod 640 kept");
  for (const char* name : {"link", "dangling", "kept"}) {
    ProgramResult r = run_morvane("-o " + dir + "/" + name + " -", doc);
    EXPECT_EQ(r.status, 0) << name << r.err;
  }
  EXPECT_EQ(read_file(dir + "/target").rfind(head, 0), 0u) << read_file(dir + "/target");
  EXPECT_EQ(read_file(dir + "/later").rfind(head, 0), 0u);
  EXPECT_EQ(run_shell("cd '" + dir + "' && stat -c '%F %a' link dangling kept").out,
            "symbolic link 777\nsymbolic link 777\nregular file 640\n");
  EXPECT_EQ(read_file(dir + "/kept").rfind(head, 0), 0u);
  // the pipe's reader gets the answer, and the pipe is still there
  ProgramResult piped = run_shell(
      "cd '" + dir + "' && { timeout 60 cat pipe > from-pipe & } && " + std::string(MORVANE2_PATH) +
          " -o pipe - > /dev/null && wait && " + "stat -c %F pipe && cat from-pipe",
      doc);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind("fifo\n" + head, 0), 0u) << piped.out;
}

TEST_F(OutputFile, EarlyStopReadsTheInput) {
  const std::string doc = write_temp_file(stanzas(25000) + "request: \n");
  for (const char* options : {"-m nosuchmode", "-c '-count(everything)'"}) {
    const std::string script =
        write_temp_file("cat " + doc + " | " + MORVANE2_PATH + " " + options + " -o " + answer +
                            " -\necho ${PIPESTATUS[@]}\n",
                        ".sh");
    ProgramResult r = run_shell("bash " + script);
    std::remove(script.c_str());
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "0 1\n") << options << r.out;
    EXPECT_FALSE(exists(answer)) << options;
  }
  std::remove(doc.c_str());
}

// A signal while the document is still coming: nothing is decided, so no
// answer (never FAIL), status 1, the old file untouched and a line that says
// so; a signal while the solution goes out: the whole solution.
TEST_F(OutputFile, SignalLeavesAWholeAnswer) {
  run_shell("echo old > " + answer);
  // the writer holds the pipe open until the program has been signalled
  ProgramResult r =
      run_shell("mkfifo " + dir + "/in; { printf 'package: a\\nversion: 1\\n\\n'; " +
                shell_wait_until("[ -e " + dir + "/go ]") + "} > " + dir + "/in & " +
                MORVANE2_PATH + " -o " + answer + " " + dir + "/in > " + dir + "/out 2> " + dir +
                "/err & pid=$!; " + shell_wait_until(shell_blocked_on("pipe_read")) +
                "kill -TERM $pid; wait $pid; echo $?; touch " + dir + "/go; wait");
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(read_file(answer), "old\n");
  EXPECT_EQ(read_file(dir + "/out").find("FAIL"), std::string::npos);
  EXPECT_NE(
      read_file(dir + "/err").find("Stopped before solving began: no answer.\nTerminating ...\n"),
      std::string::npos)
      << read_file(dir + "/err");
  run_shell("rm -f " + dir + "/in " + dir + "/go " + dir + "/out " + dir + "/err " + answer);
  EXPECT_EQ(others(), "");

  const int n = 6000;
  const std::string doc = write_temp_file(stanzas(n) + "request: \n");
  // the reader starts once the program is blocked on the full pipe and signalled
  r = run_shell("mkfifo " + dir + "/pipe; { " + shell_wait_until("[ -e " + dir + "/go2 ]") +
                "cat > /dev/null; } < " + dir + "/pipe & " + MORVANE2_PATH + " -vv -o " + answer +
                " " + doc + " > " + dir + "/pipe 2> /dev/null & pid=$!; " +
                shell_wait_until(shell_blocked_on("pipe_write")) + "kill -TERM $pid; touch " + dir +
                "/go2; wait $pid; echo $?");
  EXPECT_EQ(r.out, "0\n");
  const std::string text = read_file(answer);
  size_t packages = 0;
  for (size_t at = text.find("package: "); at != std::string::npos;
       at = text.find("package: ", at + 1))
    ++packages;
  EXPECT_EQ(packages, static_cast<size_t>(n));
  EXPECT_EQ(text.substr(text.size() - 32), "# end of solution from morvane2\n");
  run_shell("rm -f " + dir + "/pipe " + dir + "/go2");
  EXPECT_EQ(others(), "");
  std::remove(doc.c_str());
}

}  // namespace

namespace {

std::string conflict_line(const std::string& out) {
  const size_t at = out.find("c conflict: ");
  return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// --explain names the request items that cannot be met together, and only
// those; the -o mode says it on standard error, never in the answer file.
TEST_F(OutputFile, ExplainedFailure) {
  const struct {
    const char* doc;
    const char* line;
  } cases[] = {
      {"package: a\nversion: 1\nconflicts: b\n\npackage: b\nversion: 1\n\npackage: c\nversion: "
       "1\n\n"
       "request: \ninstall: c, b, a\n",
       "c conflict: install a, install b"},
      {"package: a\nversion: 1\ninstalled: true\nkeep: package\n\npackage: c\nversion: 1\n\n"
       "request: \ninstall: c\nremove: a\n",
       "c conflict: keep a, remove a"},
      {"package: a\nversion: 1\n\npackage: a\nversion: 2\n\nrequest: \ninstall: a >= 3, a\n",
       "c conflict: install a >= 3"},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_morvane("-vv --explain -", c.doc);
    EXPECT_EQ(r.status, 0);
    const size_t fail = r.out.find("FAIL\n");
    ASSERT_NE(fail, std::string::npos) << r.out;
    EXPECT_GT(r.out.find(c.line), fail) << r.out;
    EXPECT_EQ(conflict_line(r.out), c.line);
    // without --explain nothing is looked for
    EXPECT_EQ(conflict_line(run_morvane("-vv -", c.doc).out), "");
    r = run_morvane("-o " + answer + " -", c.doc);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(conflict_line(r.err), c.line) << r.err;
    EXPECT_EQ(conflict_line(r.out), "");
    // asked for as well: still once, beside the answer file
    r = run_morvane("--explain -o " + answer + " -", c.doc);
    EXPECT_EQ(conflict_line(r.err), c.line) << r.err;
    EXPECT_EQ(conflict_line(r.out), "") << r.out;
    EXPECT_EQ(read_file(answer).substr(0, 5), "FAIL\n");
    EXPECT_EQ(read_file(answer).find("conflict"), std::string::npos);
  }
}

}  // namespace
