// Runs the real morvane2 binary and captures what it writes.
#pragma once

#include <string>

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
