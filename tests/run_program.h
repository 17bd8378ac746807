// Runs the real morvane2 binary and captures what it writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// Runs morvane2 with the words of args (a shell-quoted text), feeding stdin_text.
ProgramResult run_morvane(const std::string& args, const std::string& stdin_text = "");
// Runs any shell command the same way.
ProgramResult run_shell(const std::string& command, const std::string& stdin_text = "");

// A fresh file holding text; the path is returned.
std::string write_temp_file(const std::string& text, const std::string& suffix = ".cudf");
std::string read_file(const std::string& path);

// A program of that name first on PATH while this lives: a shell script in a
// fresh folder of its own, which goes with it; PATH is put back.
class StandInProgram {
 public:
  StandInProgram(const std::string& name, const std::string& script);
  ~StandInProgram();
  StandInProgram(const StandInProgram&) = delete;
  StandInProgram& operator=(const StandInProgram&) = delete;
  const std::string& dir() const { return folder; }

 private:
  std::string folder, old_path;
};

// Shell text that waits until the shell condition holds, checking every 20 ms
// for at most 60 s: a test waits for the state it needs (a line written, a
// process blocked on a pipe), never for a fixed time.
std::string shell_wait_until(const std::string& condition);
// The condition that process $pid is blocked writing to (what = "pipe_write")
// or reading from ("pipe_read") a pipe.
std::string shell_blocked_on(const std::string& what);

// The shared benchmark corpus: MORVANE_BENCH, else ../shared/bench beside the
// source tree; "" when its index is not there.
std::string corpus_dir();
// cudf-eval beside the corpus (tools/ next to bench/); "" when it is not there.
std::string eval_tool_path();

// In a test body: without what the test needs from the shared folder, fail
// where MORVANE_REQUIRE_SHARED is set (CI, where it is always there) and
// skip, saying so, elsewhere.
#define REQUIRE_SHARED(present, what)                                                       \
  do {                                                                                      \
    if (!(present)) {                                                                       \
      if (std::getenv("MORVANE_REQUIRE_SHARED") != nullptr) FAIL() << (what) << " missing"; \
      GTEST_SKIP() << "SKIPPED: " << (what) << " missing (set MORVANE_BENCH)";              \
    }                                                                                       \
  } while (0)

// One cudf-eval verdict of a batch.
struct Evaluation {
  std::string status;       // "valid", "invalid", "FAIL" or "error"
  std::vector<long> costs;  // the cost vector, when there is one
  std::string verdict;      // against the second solution, when one was given
  std::string message;      // for "error"
};
struct EvaluationJob {
  std::string criteria, problem, solution, second;  // paths; second may be ""
};
// Every job evaluated by cudf-eval in one process (bench/eval-batch.py), in
// job order; empty when the evaluator could not be run.
std::vector<Evaluation> evaluate_all(const std::vector<EvaluationJob>& jobs);
