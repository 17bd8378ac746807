// Process exit and signal reaction.
#include "driver/process.h"

#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "driver/rusage.h"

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

const int handled_signals[] = {SIGHUP, SIGTERM, SIGABRT, SIGUSR1};

sigset_t handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : handled_signals) sigaddset(&set, s);
  return set;
}

}  // namespace

std::mutex& output_mutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}

void print_out(const std::string& text) {
  std::lock_guard<std::mutex> lock(output_mutex());
  std::cout << text;
  std::cout.flush();
}

void finish_process(int status) {
  exit_mutex().lock();  // held until the end: a signal reaction can no longer start printing
  std::cout.flush();
  std::cerr.flush();
  std::exit(status);
}

void set_signal_printer(std::function<void()> p) {
  std::lock_guard<std::mutex> lock(printer_mutex());
  printer() = std::move(p);
}

void SIG_handler(int sig) {
  exit_mutex().lock();    // never released: this thread ends the process
  output_mutex().lock();  // likewise: the main flow prints no more lines
  std::cerr << "# received external signal " << sig << "(" << RUSAGE::read_cpu_time() << ")"
            << std::endl;
  {
    std::lock_guard<std::mutex> lock(printer_mutex());
    if (printer()) printer()();
  }
  std::cerr << "Terminating ..." << std::endl;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(0);
}

void prepare_heap() {
  constexpr size_t step = size_t(256) << 20;
  constexpr uintptr_t huge = uintptr_t(2) << 20;
  mallopt(M_TOP_PAD, static_cast<int>(step));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * step));
  mallopt(M_MMAP_THRESHOLD, 64 << 20);  // large tables come from the heap too
  void* probe = std::malloc(1 << 20);  // more than the heap holds yet: it takes its padded step
  auto begin = reinterpret_cast<uintptr_t>(probe);
  auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  begin = (begin + huge - 1) & ~(huge - 1);
  // only when the block really came from the program break (not so under
  // another allocator)
  if (end > begin && end - begin <= 2 * step)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  std::free(probe);
}

void install_signal_thread() {
  sigset_t set = handled_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    SIG_handler(sig);
  }).detach();
}
