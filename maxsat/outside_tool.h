// Running an outside program on files: temporary files made new (in the
// current directory unless set otherwise) and deleted on every path, the command through the shell
// with quoted paths, and a wall-clock budget that the program cannot outlive.
//
// A signal reaction or any other end of the process stops a program still
// running and deletes the temporary files that exist at that moment.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "base/weight.h"
#include "clauses/sat_types.h"

namespace outside_tool {

// A word the command processor passes through unchanged.
std::string shell_quote(const std::string& word);

// "prefix_HOST_PID", with every character of the host name outside letters,
// digits, "-" and "." replaced by "_": the name stays in the current
// directory. The files of a run add "_" and a random part to it.
std::string temp_name(const std::string& prefix);
std::string temp_name(const std::string& prefix, const std::string& host, long pid);

// Where the temporary files go. A directory given (--temp-dir) is the only
// place tried. Without one, the current directory, and when the solver cannot
// write there (apt runs its solvers as the _apt user in the caller's
// directory), $TMPDIR, else /tmp.
void set_temp_dir(const std::string& dir);

// Wall-clock seconds since the epoch.
double wall_seconds();

// A temporary file that this process created. Deleted by remove(), by the
// destructor, and by the end of the process, whichever comes first.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { remove(); }

  // Creates path with content, failing if anything (a file or a link) has that
  // name already. True once the file is ours; written tells whether all of
  // the content reached it. On false, errno says why.
  bool create(const std::string& path, const std::string& content, bool& written);
  void remove();
  const std::string& path() const { return name; }

 private:
  std::string name;
  bool made = false;
};

// The whole budget's seconds left, as the command line gets them: limit minus
// the whole seconds of wall-clock time since start. 0 or less: none left.
int seconds_left(double limit, double start);

// The two files of one run: the formula the program reads, made new with its
// content, and the file its output goes to, made new and empty so that no
// one else's file of that name is ever written or deleted.
class FilePair {
 public:
  FilePair(const std::string& in_prefix, const std::string& out_prefix);
  // Names without a directory until create() has placed them.
  // Both files made and the input written, in the first place that takes
  // them (see set_temp_dir); otherwise why names the place and the system's
  // reason, nothing is left behind, and false.
  bool create(const std::string& input, std::string& why);
  void remove();
  const std::string& in_path() const { return in_name; }
  const std::string& out_path() const { return out_name; }

 private:
  bool create_in(const std::string& dir, const std::string& input, int& error);

  std::string in_stem, out_stem, in_name, out_name;
  TempFile in_file, out_file;
};

// Formula files. A (weighted) CNF header: "p cnf" when top is 1 (every
// clause weighs 1), else "p wcnf" with top, the weight of the hard clauses.
void write_cnf_header(std::ostream& out, uint64_t vars, uint64_t clauses, Weight top);
// A clause of such a file: its weight unless top is 1, its literals other
// than those on variable skip, and 0.
void write_cnf_clause(std::ostream& out, const sat::Clause& clause, Weight top, Weight weight,
                      uint64_t skip = 0);
// A clause as a pseudo-Boolean constraint of an OPB file, widened by the
// positive literal of relax unless relax is 0: "+1 x3 -1 x7 +1 x12 >= 0 ;".
void write_opb_clause(std::ostream& out, const sat::Clause& clause, int64_t relax);

// How a run ended.
enum class RunEnd { FINISHED, TIMED_OUT, NOT_STARTED };

// Runs command with /bin/sh in a process group of its own and waits for it,
// at most seconds of wall-clock time when seconds > 0. When the time is up
// the group gets SIGTERM, and SIGKILL a moment later if it is still there.
// The shell execs the command's program, which is killed when this process
// dies, however it dies (a parent-death signal: called from the main thread,
// whose end is the process's).
// NOT_STARTED when the shell could not be started or the process is ending.
RunEnd run(const std::string& command, double seconds);

// Stops the program that is running and deletes every temporary file; after
// this nothing more is started. For the end of the process.
void stop_all();

}  // namespace outside_tool
