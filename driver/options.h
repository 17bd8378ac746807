// Command-line settings of one run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class Options {
 public:
  // Parses argv with the GNU long-option parser. False when an option is
  // unknown or lacks its argument, or a value is refused (error says which);
  // the remaining words are collected as input files in every case.
  bool parse(int argc, char** argv);
  // The usage text, line by line, each flushed.
  void print(std::ostream& out, const char* program_name) const;

  // The settings, each at the value a run without the option has; the
  // option table in options.cpp sets them and describes them.
  std::vector<std::string> input_files;
  int approx = 0;                      // last criteria approximated by the MCS tool
  std::string approx_args;             // extra arguments of the approximation tool
  bool calc_lb = false;                // compute lower bounds in the core-guided engines
  std::string criterion = "paranoid";  // predefined criteria name or user-defined text
  int determ = 0;                      // accepted, no effect: runs are always reproducible
  bool explain = false;                // after FAIL, the conflicting request items
  bool help = false;
  bool leave_temp = false;        // accepted, no effect: temporary files are always deleted
  std::string mapping_file;       // accepted, no effect
  std::string mode = "msu1";      // MaxSAT algorithm
  std::string output;             // file for the solution document or FAIL; empty: none
  bool rel_polar = false;         // relaxation variables start false while preprocessing
  std::string temp_dir = "/tmp";  // where the outside tools' temporary files go, when given
  bool temp_dir_given = false;    // temp_dir was set on the command line
  int timeout_approx = 5;         // seconds for the approximation phase
  float timeout_exact = 0.0f;     // seconds for the exact phase; 0 = none
  double timeout_explain = 5.0;   // CPU seconds for --explain's reasons after a solution
  bool use_tavok_lib = false;     // skip the approximation phase
  int verbosity = 0;
  bool version = false;  // print the name and version, and stop

  std::vector<std::string> given;  // the long names of the options given, in order
  std::string error;               // an option value refused, with why; empty: none
};
