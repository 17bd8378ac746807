// Command-line settings of one run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class Options {
 public:
  Options();

  // Parses argv with the GNU long-option parser. False when an option is
  // unknown or lacks its argument; the remaining words are collected as input
  // files in both cases.
  bool parse(int argc, char** argv);
  // The usage text, line by line, each flushed.
  void print(std::ostream& out, const char* program_name) const;

  std::vector<std::string> input_files;
  int approx;               // last criteria approximated by the MCS tool
  std::string approx_args;  // extra arguments of the approximation tool
  bool calc_lb;             // compute lower bounds in the core-guided engines
  std::string criterion;    // predefined criteria name or user-defined text
  int determ;               // nonzero: sort clauses for reproducible runs
  bool explain;             // after FAIL, the conflicting request items
  bool help;
  bool leave_temp;           // accepted, no effect: temporary files are always deleted
  std::string mapping_file;  // accepted, no effect
  std::string mode;          // MaxSAT algorithm
  std::string output;        // file for the solution document or FAIL; empty: none
  bool rel_polar;            // relaxation variables start false while preprocessing
  std::string temp_dir;      // where the outside tools' temporary files go, when given
  bool temp_dir_given;       // temp_dir was set on the command line
  int timeout_approx;        // seconds for the approximation phase
  float timeout_exact;       // seconds for the exact phase; 0 = none
  bool use_tavok_lib;        // skip the approximation phase
  int verbosity;
};
