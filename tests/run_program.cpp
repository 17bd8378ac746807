// Running the binary under test.
#include "tests/run_program.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

// A file that cannot be opened reads as "", the same as an empty one.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string write_temp_file(const std::string& text, const std::string& suffix) {
  // mkstemps replaces the six X in place, so it needs a writable, null-terminated copy, and the
  // suffix length to find them before the suffix.
  std::string pattern = "/tmp/morvane_test_XXXXXX" + suffix;
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::runtime_error("mkstemps failed");
  size_t done = 0;
  // write may take fewer bytes than asked, so each round goes on from what is done.
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return std::string(buf.data());
}

ProgramResult run_shell(const std::string& command, const std::string& stdin_text) {
  const std::string in = write_temp_file(stdin_text, ".in");
  const std::string out = write_temp_file("", ".out");
  const std::string err = write_temp_file("", ".err");
  // The parentheses make the redirections cover the whole command, also when it is a list or a
  // pipeline.
  const std::string full = "(" + command + ") < '" + in + "' > '" + out + "' 2> '" + err + "'";
  const int raw = std::system(full.c_str());
  ProgramResult r;
  // As in a shell, death by signal 9 gives 137. When neither case applies, status keeps its
  // initial -1.
  if (WIFEXITED(raw))
    r.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw))
    r.status = 128 + WTERMSIG(raw);
  r.out = read_file(out);
  r.err = read_file(err);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

ProgramResult run_morvane(const std::string& args, const std::string& stdin_text) {
  // The path is quoted but args is not, so the shell splits args and obeys quotes and redirections
  // in it.
  return run_shell(std::string("'") + MORVANE2_PATH + "' " + args, stdin_text);
}

StandInProgram::StandInProgram(const std::string& name, const std::string& script) {
  char pattern[] = "/tmp/morvane-standin-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder = pattern;
  const std::string path = folder + "/" + name;
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before it can be run.
  std::ofstream(path) << script;
  chmod(path.c_str(), 0755);
  old_path = std::getenv("PATH");
  // The folder goes in front, so its program hides others of that name, while the rest of PATH
  // still serves the script's own commands.
  setenv("PATH", (folder + ":" + old_path).c_str(), 1);
}

StandInProgram::~StandInProgram() {
  // PATH comes back first, so that the rm below is not looked up in the folder being removed.
  setenv("PATH", old_path.c_str(), 1);
  run_shell("rm -rf '" + folder + "'");
}

namespace {
// Where the corpus is looked for; tools/ is beside it.
std::string corpus_place() {
  const char* configured = std::getenv("MORVANE_BENCH");
  return configured != nullptr ? configured : std::string(SOURCE_DIR) + "/../shared/bench";
}
}  // namespace

std::string corpus_dir() {
  const std::string corpus = corpus_place();
  return access((corpus + "/requests.tsv").c_str(), R_OK) == 0 ? corpus : "";
}

std::string eval_tool_path() {
  const std::string tool = corpus_place() + "/../tools/cudf-eval";
  return access(tool.c_str(), R_OK) == 0 ? tool : "";
}

std::vector<Evaluation> evaluate_all(const std::vector<EvaluationJob>& jobs) {
  const std::string tool = eval_tool_path();
  if (tool.empty()) return {};
  std::string lines;
  // One line per job, with tabs between the fields, so no path may hold a tab or a newline. An
  // empty second leaves the line ending in a tab.
  for (size_t i = 0; i < jobs.size(); ++i) {
    const EvaluationJob& j = jobs[i];
    lines += std::to_string(i) + "\t" + j.criteria + "\t" + j.problem + "\t" + j.solution + "\t" +
             j.second + "\n";
  }
  ProgramResult r = run_shell(
      "CUDF_EVAL='" + tool + "' python3 '" + SOURCE_DIR + "/bench/eval-batch.py' -", lines);
  std::vector<Evaluation> results;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    // getline yields no empty last field, so "0, tab, valid, tab" counts as two fields and is
    // skipped; the size check at the end then drops the batch.
    if (fields.size() < 3) continue;
    Evaluation e;
    e.status = fields[1];
    if (e.status == "error") {
      e.message = fields[2];
    } else {
      std::istringstream numbers(fields[2]);
      long c;
      while (numbers >> c) e.costs.push_back(c);
    }
    if (fields.size() > 3) e.verdict = fields[3];
    results.push_back(e);
  }
  // Results are matched to jobs by position alone, the index in fields[0] being unread, so one
  // lost line would shift those after it.
  if (results.size() != jobs.size()) return {};
  return results;
}

std::string shell_wait_until(const std::string& condition) {
  // 3000 rounds of 0.02 s make the 60 s. When they run out the loop just ends, and the text after
  // it runs all the same. The braces let && test a condition made of several commands.
  return "for _ in $(seq 3000); do { " + condition + "; } && break; sleep 0.02; done; ";
}

std::string shell_blocked_on(const std::string& what) {
  // Linux names in wchan the kernel function a process sleeps in. The surrounding script must set
  // $pid; if that process is gone, grep fails and the condition is false.
  return "grep -q " + what + " /proc/$pid/wchan 2>/dev/null";
}
