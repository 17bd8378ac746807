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
