// Process exit, the standard streams and the signal reaction.
#include "base/process.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <thread>
#include <vector>

#include "base/rusage.h"

namespace {

std::mutex& exit_mutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}

std::mutex& printer_mutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}

std::function<void()>& printer() {
  static auto* p = new std::function<void()>();
  return *p;
}

const int handled_signals[] = {SIGHUP, SIGINT, SIGTERM, SIGABRT, SIGUSR1};

sigset_t handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : handled_signals) sigaddset(&set, s);
  return set;
}

std::atomic<bool> stdout_failed{false};
bool stdin_closed = false;

// All of n bytes to the descriptor, through interrupted calls; false when a
// write fails (the rest is not written).
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A stream buffer over a descriptor that keeps each thread's text apart until
// it is flushed, and then writes only complete lines, under the output lock.
class LineBuffer : public std::streambuf {
 public:
  LineBuffer(int fd, int slot) : fd(fd), slot(slot) {}

  // Writes what this thread has gathered; a partial last line only if whole.
  void commit(bool whole) {
    std::string& text = pending();
    size_t n = text.size();
    if (!whole) {
      const size_t newline = text.rfind('\n');
      n = newline == std::string::npos ? 0 : newline + 1;
    }
    if (n == 0) return;
    {
      std::lock_guard<std::recursive_mutex> lock(output_mutex());
      // the rest is lost on a failed write; the exit status will say so
      if (!write_all(fd, text.data(), n) && fd == STDOUT_FILENO) stdout_failed = true;
    }
    text.erase(0, n);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      pending().push_back(traits_type::to_char_type(c));
      if (pending().size() >= limit) commit(false);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending().append(s, static_cast<size_t>(n));
    if (pending().size() >= limit) commit(false);
    return n;
  }

  int sync() override {
    commit(false);
    return 0;
  }

 private:
  static constexpr size_t limit = size_t(1) << 20;

  // Made on a thread's first write and never destroyed: the stream is flushed
  // again while the process exits, after thread-local objects are gone.
  std::string& pending() {
    thread_local std::string* text[2] = {nullptr, nullptr};
    if (text[slot] == nullptr) text[slot] = new std::string();
    return *text[slot];
  }

  const int fd;
  const int slot;
};

LineBuffer* out_buffer = nullptr;
LineBuffer* err_buffer = nullptr;

// Everything this thread has written, partial lines included.
void flush_streams() {
  std::cout.flush();
  std::cerr.flush();
  if (out_buffer != nullptr) out_buffer->commit(true);
  if (err_buffer != nullptr) err_buffer->commit(true);
}

}  // namespace

std::recursive_mutex& output_mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

namespace {
thread_local bool quiet_output = false;
}  // namespace

QuietOutput::QuietOutput() : was(quiet_output) { quiet_output = true; }
QuietOutput::~QuietOutput() { quiet_output = was; }

void print_out(const std::string& text) {
  if (quiet_output) return;
  std::lock_guard<std::recursive_mutex> lock(output_mutex());
  std::cout << text;
  std::cout.flush();
}

bool standard_output_failed() {
  if (out_buffer == nullptr) return std::cout.fail();
  return stdout_failed;
}

void guard_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // Hold the slot, or the next file opened here would become this stream.
    const int held = open("/dev/null", O_RDWR);
    if (held != fd && held >= 0) close(held);
    if (fd == STDIN_FILENO) stdin_closed = true;
    if (fd == STDOUT_FILENO) stdout_failed = true;
  }
}

bool standard_input_closed() { return stdin_closed; }

void install_output_streams() {
  // never freed: the streams are used until the process ends
  out_buffer = new LineBuffer(STDOUT_FILENO, 0);
  err_buffer = new LineBuffer(STDERR_FILENO, 1);
  std::cout.rdbuf(out_buffer);
  std::cerr.rdbuf(err_buffer);
}

namespace {
std::atomic<void (*)()> exit_cleanup{nullptr};

void run_exit_cleanup() {
  if (void (*cleanup)() = exit_cleanup.load()) cleanup();
}
}  // namespace

void set_exit_cleanup(void (*cleanup)()) { exit_cleanup = cleanup; }

void finish_process(int status, bool answer_in_file) {
  exit_mutex().lock();  // held until the end: a signal reaction can no longer start printing
  run_exit_cleanup();
  flush_streams();
  if (standard_output_failed() && status == 0) {
    std::cerr << "Failed to write the standard output." << (answer_in_file ? "" : " Exiting.")
              << std::endl;
    flush_streams();
    if (!answer_in_file) status = 1;
  }
  std::exit(status);
}

namespace {
std::atomic<int>& signal_status() {
  static std::atomic<int> status{0};
  return status;
}
}  // namespace

void set_signal_printer(std::function<void()> p, int status) {
  std::lock_guard<std::mutex> lock(printer_mutex());
  printer() = std::move(p);
  signal_status().store(status);
}

void set_signal_exit_status(int status) { signal_status().store(status); }

namespace {

// Into what path names as it is: a pipe, a terminal, /dev/stdout.
bool write_through(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write_all(fd, text.data(), text.size());
  ok = close(fd) == 0 && ok;
  return ok;
}

// A new file beside path renamed over it, with the mode (and, when allowed,
// the owner) of the file it replaces (old; null when there is none).
bool replace_atomically(const std::string& path, const std::string& text, const struct stat* old) {
  // beside path, so that the rename stays within one file system
  const std::string temp = path.substr(0, path.rfind('/') + 1) + ".morvane2-answer-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  mode_t mode;
  if (old != nullptr) {
    mode = old->st_mode & 07777;
    // no set-id bits for another owner
    if (fchown(fd, old->st_uid, old->st_gid) != 0) mode &= 0777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, text.data(), text.size()) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(name.data(), path.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    unlink(name.data());
    errno = error;
  }
  return ok;
}

}  // namespace

// A regular file (or a new one) is replaced at once, so that a reader never
// sees half an answer; a symbolic link keeps pointing where it did, and
// whatever else path names (a pipe, a device) is written to as it is.
bool write_answer_file(const std::string& path, const std::string& text) {
  std::string target = path;
  struct stat link;
  const bool is_link = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  if (is_link) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved != nullptr) {
      target = resolved;
      free(resolved);
    }
  }
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  // a link that names nothing yet: the file is made where it points
  const bool ok = (exists && !S_ISREG(st.st_mode)) || (is_link && target == path)
                      ? write_through(target, text)
                      : replace_atomically(target, text, exists ? &st : nullptr);
  if (!ok)
    std::cerr << "Failed to write the output file " << path << ": " << std::strerror(errno)
              << std::endl;
  return ok;
}

std::string answer_file_problem(const std::string& path) {
  std::string target = path;
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    target = resolved;
    free(resolved);
  } else {
    // a dangling link: the file is made where it points
    char link[4096];
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n > 0) {
      link[n] = '\0';
      target = link[0] == '/' ? std::string(link) : path.substr(0, path.rfind('/') + 1) + link;
    }
  }
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    // a pipe or a device is written as it is, a regular file replaced
    if (!S_ISREG(st.st_mode)) return access(target.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
  }
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : target.substr(0, slash);
  struct stat dir_st;
  if (stat(dir.c_str(), &dir_st) != 0) return std::strerror(errno);
  if (!S_ISDIR(dir_st.st_mode)) return std::strerror(ENOTDIR);
  if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

void SIG_handler(int sig) {
  exit_mutex().lock();    // never released: this thread ends the process
  run_exit_cleanup();     // first: an outside program stops at once
  output_mutex().lock();  // likewise: waits for a block in progress, then no other line goes out
  std::cerr << "# received external signal " << sig << "(" << RUSAGE::read_cpu_time() << ")"
            << std::endl;
  int status;
  {
    std::lock_guard<std::mutex> lock(printer_mutex());
    if (printer()) printer()();
    status = signal_status().load();  // as the printer left it
  }
  std::cerr << "Terminating ..." << std::endl;
  flush_streams();
  _exit(status);
}

void block_handled_signals() {
  sigset_t set = handled_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void install_signal_thread() {
  sigset_t set = handled_set();
  std::thread([set] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    SIG_handler(sig);
  }).detach();
  // A signal that was waiting before the program started gets its reaction
  // before anything else happens; the reaction ends the process.
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return;
  for (int s : handled_signals)
    if (sigismember(&pending, s) == 1)
      for (;;) pause();
}

namespace {
constexpr uintptr_t huge_page = uintptr_t(2) << 20;
// The part of the heap's padded step that the kernel backs with huge pages.
uintptr_t heap_begin = 0;
uintptr_t heap_end = 0;
}  // namespace

void start_program() {
  block_handled_signals();
  guard_standard_descriptors();
  install_output_streams();
  prepare_heap();
  set_signal_printer([] { std::cerr << "Stopped before solving began: no answer." << std::endl; },
                     1);
  install_signal_thread();
}

void prepare_heap() {
  constexpr size_t step = size_t(256) << 20;
  mallopt(M_TOP_PAD, static_cast<int>(step));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * step));
  mallopt(M_MMAP_THRESHOLD, 64 << 20);  // large tables come from the heap too
  void* probe = std::malloc(1 << 20);   // more than the heap holds yet: it takes its padded step
  auto begin = reinterpret_cast<uintptr_t>(probe);
  auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  begin = (begin + huge_page - 1) & ~(huge_page - 1);
  // only when the block really came from the program break (not so under
  // another allocator)
  if (end > begin && end - begin <= 2 * step &&
      madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0) {
    heap_begin = begin;
    heap_end = end;
  }
  std::free(probe);
}

void prefault_heap(size_t input_bytes) {
  if (heap_begin == 0) return;
  const uintptr_t end = std::min(heap_end, heap_begin + (input_bytes & ~(huge_page - 1)));
  if (end <= heap_begin) return;
  std::thread([begin = heap_begin, end] {
    // a page at a time, in the order the heap fills; a kernel without
    // MADV_POPULATE_WRITE refuses the first one
    for (uintptr_t p = begin; p < end; p += huge_page)
      if (madvise(reinterpret_cast<void*>(p), huge_page, MADV_POPULATE_WRITE) != 0) return;
  }).detach();
}
