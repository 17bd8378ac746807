// tavok2: enumerates minimal correction subsets of the soft clauses of a
// (weighted) CNF file, lightest first as far as a heaviest-first search gives
// them, each printed as soon as it is found.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "tavok/mcs.h"
#include "tavok/wcnf.h"

namespace {

// Reads the options, loads a formula from a file or standard input, then asks the enumerator for
// one set after another and prints each at once. With a time limit, a detached timer thread runs
// beside this from the end of option parsing. Both threads share one mutex-guarded pointer in
// Deadline, which decides whether the timer ends the process itself or interrupts the search. Help
// and errors return through main, while a search leaves by _Exit.
const char* const USAGE =
    "usage: tavok2 [-T SECONDS] [-n COUNT] FILE\n"
    "\n"
    "Enumerates minimal correction subsets (MCSes) of the soft clauses of FILE:\n"
    "sets of soft clauses whose removal makes the rest of the formula\n"
    "satisfiable, with no proper subset that does. FILE is a DIMACS CNF file\n"
    "(\"p cnf VARS CLAUSES\": every clause is hard) or a weighted one\n"
    "(\"p wcnf VARS CLAUSES TOP\": a clause of weight TOP is hard, the others are\n"
    "soft); \"-\" reads standard input.\n"
    "\n"
    "Each set is printed as soon as it is found, as \"c MCS: \" followed by the\n"
    "positions of its clauses in the file (counted from 1 over all clauses) and\n"
    "a final 0. The search takes the soft clauses heaviest first, so light sets\n"
    "tend to come first. It ends when every set has been printed, or at the\n"
    "time limit or the count.\n"
    "\n"
    "  -T SECONDS   stop after this many seconds of wall-clock time (0: none)\n"
    "  -n COUNT     stop after this many sets (0: all)\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 after a search (also when the hard clauses are unsatisfiable:\n"
    "a line says so and no set is printed), 1 for a missing or malformed file\n"
    "or a bad option.\n";

int usage_error(const std::string& message) {
  std::cerr << "tavok2: " << message << "\n" << USAGE;
  return 1;
}

}  // namespace

namespace {

// The time limit covers the whole run, reading and set-up included: when it
// passes before the search has begun, the run ends there; after, the search
// is interrupted and ends with what it found.
class Deadline {
 public:
  // Zero starts no thread, so no time limit applies; otherwise the clock starts here, before the
  // input is read.
  explicit Deadline(double seconds) {
    if (seconds <= 0) return;
    std::thread([this, seconds] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      // The lock is held until _Exit, so searching() cannot return in the meantime and no set can
      // follow the line that reports 0 sets.
      std::lock_guard<std::mutex> lock(mutex);
      if (enumerator != nullptr) {
        enumerator->interrupt();
        return;
      }
      std::fflush(stdout);
      std::printf("c time limit reached after 0 correction sets\n");
      // _Exit need not flush stdio buffers; without this the line could be lost when output goes
      // to a file or pipe.
      std::fflush(stdout);
      std::_Exit(0);
    }).detach();
  }
  // Call this once the enumerator is fully built: from then on the timer may call interrupt() on
  // it from its own thread.
  void searching(tavok::McsEnumerator* e) {
    std::lock_guard<std::mutex> lock(mutex);
    enumerator = e;
  }

 private:
  std::mutex mutex;
  tavok::McsEnumerator* enumerator = nullptr;
};

int run(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
  // Whatever the input, a message and status 1, never an abort.
  try {
    // The handlers cover this thread only. bad_alloc is itself a std::exception, so its handler
    // must come first to be reached.
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "tavok2: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "tavok2: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "tavok2: internal error\n";
  }
  return 1;
}

namespace {

int run(int argc, char** argv) {
  double seconds = 0;
  unsigned long long most = 0;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << USAGE;
      return 0;
    }
    if (arg == "-T") {
      if (i + 1 >= argc) return usage_error("-T needs a number of seconds");
      char* end = nullptr;
      seconds = std::strtod(argv[++i], &end);
      // strtod stops at the first character it cannot use, so 10s is refused with end at the s.
      if (*end != '\0' || seconds < 0)
        return usage_error("bad time limit: " + std::string(argv[i]));
      continue;
    }
    if (arg == "-n") {
      if (i + 1 >= argc) return usage_error("-n needs a count");
      char* end = nullptr;
      const std::string text = argv[++i];
      most = std::strtoull(text.c_str(), &end, 10);
      // A leading minus is checked by hand because strtoull accepts it and wraps: -1 would become
      // the largest count instead of an error.
      if (*end != '\0' || text.empty() || text[0] == '-') return usage_error("bad count: " + text);
      continue;
    }
    // A lone - has size 1, so it passes on and becomes the path.
    if (arg.size() > 1 && arg[0] == '-') return usage_error("unknown option " + arg);
    if (!path.empty()) return usage_error("more than one file");
    path = arg;
  }
  if (path.empty()) return usage_error("no file");
  // lives until the process ends: its thread may outlive this function
  static Deadline* const deadline = new Deadline(seconds);

  tavok::Formula formula;
  std::string error;
  bool read = false;
  if (path == "-") {
    read = tavok::read_wcnf(std::cin, formula, error);
  } else {
    std::ifstream file(path);
    if (!file) {
      std::cerr << "tavok2: cannot open " << path << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    read = tavok::read_wcnf(file, formula, error);
  }
  if (!read) {
    std::cerr << "tavok2: " << path << ": " << error << "\n";
    return 1;
  }
  std::printf("c tavok2: %zu hard and %zu soft clauses\n", formula.hard.size(),
              formula.soft.size());
  std::fflush(stdout);

  // the same: the deadline may interrupt it until the process ends
  static tavok::McsEnumerator* const enumerator_object = new tavok::McsEnumerator(formula);
  tavok::McsEnumerator& enumerator = *enumerator_object;
  deadline->searching(enumerator_object);
  std::vector<uint64_t> set;
  uint64_t count = 0;
  for (;;) {
    const tavok::McsEnumerator::Result result = enumerator.next(set);
    if (result == tavok::McsEnumerator::Result::FOUND) {
      std::string line = "c MCS:";
      // The set holds indices into the soft clauses, and soft_position turns them into file
      // positions: with positions {2, 5}, the set {0, 1} prints as 2 5 0.
      for (uint64_t i : set) line += " " + std::to_string(formula.soft_position[i]);
      line += " 0\n";
      std::fputs(line.c_str(), stdout);
      std::fflush(stdout);
      ++count;
      // With a count of 2, the first set gives 1 < 2 and goes on, the second gives 2 < 2 and
      // stops. The search is not asked again, so the closing line leaves open whether more sets
      // exist.
      if (most == 0 || count < most) continue;
      std::printf("c stopped after %llu correction sets\n", static_cast<unsigned long long>(count));
      std::fflush(stdout);
      std::_Exit(0);
    }
    if (result == tavok::McsEnumerator::Result::UNSATISFIABLE)
      std::printf("c the hard clauses are unsatisfiable: no correction set\n");
    else if (result == tavok::McsEnumerator::Result::DONE)
      std::printf("c every correction set found: %llu\n", static_cast<unsigned long long>(count));
    else
      std::printf("c time limit reached after %llu correction sets\n",
                  static_cast<unsigned long long>(count));
    std::fflush(stdout);
    std::_Exit(0);  // the timer thread may still be sleeping
  }
}

}  // namespace
