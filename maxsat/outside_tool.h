// Running an outside program on files: temporary files made new in the
// current directory and deleted on every path, the command through the shell
// with quoted paths, and a wall-clock budget that the program cannot outlive.
//
// A signal reaction or any other end of the process stops a program still
// running and deletes the temporary files that exist at that moment.
#pragma once

#include <string>

namespace outside_tool {

// A word the command processor passes through unchanged.
std::string shell_quote(const std::string& word);

// "prefix_HOST_PID", with every character of the host name outside letters,
// digits, "-" and "." replaced by "_": the name stays in the current directory.
std::string temp_name(const std::string& prefix);
std::string temp_name(const std::string& prefix, const std::string& host, long pid);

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
  // the content reached it.
  bool create(const std::string& path, const std::string& content, bool& written);
  void remove();
  const std::string& path() const { return name; }

 private:
  std::string name;
  bool made = false;
};

// How a run ended.
enum class RunEnd { FINISHED, TIMED_OUT, NOT_STARTED };

// Runs command with /bin/sh in a process group of its own and waits for it,
// at most seconds of wall-clock time when seconds > 0. When the time is up
// the group gets SIGTERM, and SIGKILL a moment later if it is still there.
// NOT_STARTED when the shell could not be started or the process is ending.
RunEnd run(const std::string& command, double seconds);

// Stops the program that is running and deletes every temporary file; after
// this nothing more is started. For the end of the process.
void stop_all();

}  // namespace outside_tool
