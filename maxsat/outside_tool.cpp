// Outside programs: temporary files, the command, its time budget, and what
// the end of the process leaves behind (nothing).
#include "maxsat/outside_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <set>
#include <vector>

#include "base/process.h"

extern char** environ;

namespace outside_tool {

namespace {

// What the end of the process must undo. The mutex is held only for short
// bookkeeping, never while waiting for the program.
struct Live {
  std::mutex mutex;
  std::string temp_dir;  // given on the command line; "" when none
  std::set<std::string> files;
  pid_t group = 0;  // the running program's process group, 0 when none
  bool stopping = false;
};

Live& live() {
  static Live* l = new Live();  // used until the process ends
  return *l;
}

void register_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] { set_exit_cleanup(stop_all); });
}

void pause_briefly() {
  timespec pause{0, 10 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

}  // namespace

std::string shell_quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string temp_name(const std::string& prefix, const std::string& host, long pid) {
  std::string safe = host;
  for (char& c : safe) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.';
    if (!plain) c = '_';
  }
  return prefix + "_" + safe + "_" + std::to_string(pid);
}

std::string temp_name(const std::string& prefix) {
  char host[100] = {0};
  gethostname(host, sizeof host - 1);
  return temp_name(prefix, host, static_cast<long>(getpid()));
}

void set_temp_dir(const std::string& dir) {
  Live& l = live();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.temp_dir = dir;
}

double wall_seconds() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

bool TempFile::create(const std::string& path, const std::string& content, bool& written) {
  remove();
  written = false;
  register_cleanup();
  Live& l = live();
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.stopping) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;  // errno says why
    l.files.insert(path);
    name = path;
    made = true;
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
      const ssize_t n = write(fd, p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    written = close(fd) == 0 && left == 0;
  }
  return true;
}

void TempFile::remove() {
  if (!made) return;
  made = false;
  Live& l = live();
  std::lock_guard<std::mutex> lock(l.mutex);
  // Gone already if the end of the process came first: then the name may be
  // someone else's by now.
  if (l.files.erase(name) != 0) std::remove(name.c_str());
}

int seconds_left(double limit, double start) {
  return static_cast<int>(limit - static_cast<int>(wall_seconds() - start));
}

namespace {

std::string random_suffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8] = {0};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // no kernel randomness: time and address still differ between runs
    const uint64_t mix = static_cast<uint64_t>(wall_seconds() * 1e6) ^
                         reinterpret_cast<uintptr_t>(&bytes) ^ static_cast<uint64_t>(getpid());
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] ^= static_cast<unsigned char>(mix >> (8 * i));
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += letters[b % (sizeof letters - 1)];
  return suffix;
}

}  // namespace

FilePair::FilePair(const std::string& in_prefix, const std::string& out_prefix)
    : in_stem(temp_name(in_prefix)),
      out_stem(temp_name(out_prefix)),
      in_name(in_stem),
      out_name(out_stem) {}

// Names with a random part, made only if new (O_EXCL): runs that share a
// host name and a process id (containers sharing a folder) or a stale file
// of a dead run never meet; a name taken is tried again with another part.
bool FilePair::create_in(const std::string& dir, const std::string& input, int& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string suffix = "_" + random_suffix();
    // in the current directory the names stay as they are, without "./"
    const std::string prefix = dir.empty() ? "" : dir + "/";
    in_name = prefix + in_stem + suffix;
    out_name = prefix + out_stem + suffix;
    bool written_in = false, written_out = false;
    errno = 0;
    const bool made =
        in_file.create(in_name, input, written_in) && out_file.create(out_name, "", written_out);
    error = errno != 0 ? errno : EIO;
    if (made && written_in && written_out) return true;
    remove();
    if (!made && error == EEXIST) continue;
    return false;
  }
  return false;
}

bool FilePair::create(const std::string& input, std::string& why) {
  std::string given;
  {
    Live& l = live();
    std::lock_guard<std::mutex> lock(l.mutex);
    given = l.temp_dir;
  }
  std::vector<std::string> places;
  if (!given.empty()) {
    places.push_back(given);
  } else {
    places.push_back("");
    const char* tmpdir = std::getenv("TMPDIR");
    places.push_back(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
  }
  int error = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    if (create_in(places[i], input, error)) return true;
    // the next place, if any: the working directory may be one the solver
    // cannot write
    if (i + 1 == places.size()) {
      why = "cannot create the temporary files " + in_name + " and " + out_name + " in " +
            (places[i].empty() ? "the current directory" : places[i]) + ": " + std::strerror(error);
      return false;
    }
  }
  return false;
}

void FilePair::remove() {
  in_file.remove();
  out_file.remove();
}

void write_cnf_header(std::ostream& out, uint64_t vars, uint64_t clauses, Weight top) {
  out << (top == 1 ? "p cnf " : "p wcnf ") << vars << " " << clauses;
  if (top != 1) out << " " << weight_text(top);
  out << "\n";
}

void write_cnf_clause(std::ostream& out, const sat::Clause& clause, Weight top, Weight weight,
                      uint64_t skip) {
  if (top != 1) out << weight_text(weight) << " ";
  for (sat::Lit l : clause) {
    if (skip != 0 && sat::var(l) == skip) continue;
    if (sat::sign(l)) out << "-";
    out << sat::var(l) << " ";
  }
  out << "0\n";
}

void write_opb_clause(std::ostream& out, const sat::Clause& clause, int64_t relax) {
  int64_t negatives = 0;
  for (sat::Lit l : clause) {
    out << (sat::sign(l) ? "-1 x" : "+1 x") << sat::var(l) << " ";
    if (sat::sign(l)) ++negatives;
  }
  if (relax != 0) out << "+1 x" << relax << " ";
  out << ">= " << 1 - negatives << " ;\n";
}

RunEnd run(const std::string& command, double seconds) {
  register_cleanup();
  Live& l = live();
  pid_t pid = 0;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.stopping) return RunEnd::NOT_STARTED;
    // The shell replaces itself with the program (exec), so that the program
    // is the child that dies with this process.
    const std::string line = "exec " + command;
    const char* argv[] = {"sh", "-c", line.c_str(), nullptr};
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) return RunEnd::NOT_STARTED;
    if (pid == 0) {
      // Only async-signal-safe calls until exec. A group of its own, so that
      // the program and anything it starts can be stopped together; killed
      // when this process dies, even by SIGKILL (checked once more after
      // asking: the parent may have died just before); none of this
      // process's blocked or caught signals.
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      for (int s : {SIGHUP, SIGINT, SIGTERM, SIGABRT, SIGUSR1, SIGPIPE}) signal(s, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execve("/bin/sh", const_cast<char* const*>(argv), environ);
      _exit(127);
    }
    setpgid(pid, pid);  // also here: no kill of the group before the child made it
    l.group = pid;
  }
  const double deadline = seconds > 0 ? wall_seconds() + seconds : 0;
  RunEnd end = RunEnd::FINISHED;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (deadline > 0 && wall_seconds() >= deadline) {
      end = RunEnd::TIMED_OUT;
      kill(-pid, SIGTERM);
      const double grace = wall_seconds() + 0.5;
      while (waitpid(pid, &status, WNOHANG) == 0 && wall_seconds() < grace) pause_briefly();
      kill(-pid, SIGKILL);  // the group: whatever the shell started, too
      waitpid(pid, &status, 0);
      break;
    }
    pause_briefly();
  }
  std::lock_guard<std::mutex> lock(l.mutex);
  kill(-pid, SIGKILL);  // anything the program left running in its group
  l.group = 0;
  return end;
}

void stop_all() {
  Live& l = live();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.stopping = true;
  if (l.group != 0) kill(-l.group, SIGKILL);
  for (const std::string& path : l.files) std::remove(path.c_str());
  l.files.clear();
}

}  // namespace outside_tool
