// Command-line parsing and usage text, both from one table of options.
#include "driver/options.h"

#include <getopt.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

#include "maxsat/modes.h"

namespace {

int to_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

void refuse(Options& o, const char* name, const char* value,
            const char* meaning = "a number of seconds from 0 to 2147483647") {
  if (o.error.empty())
    o.error = std::string("Invalid value for --") + name + ": '" + value + "' (" + meaning + ")";
}

// One option: its names, whether it takes an argument (and of which kind, as
// the usage text shows it), its description lines, and what it sets. The
// fields start from the values in options.h; the descriptions say them.
struct OptionRow {
  const char* name;
  char letter;           // the short form, 0 for none
  const char* argument;  // "int", "string", "float"; nullptr: a flag
  std::vector<std::string> help;
  std::function<void(Options&, const char*)> apply;
};

// In the order of the usage text.
const std::vector<OptionRow>& option_table() {
  static const std::vector<OptionRow> table = {
      {"approx",
       'a',
       "int",
       {"Number of optimization criteria to approximate",
        "Available values: [0 .. number of optimization criteria] (default = 0)"},
       [](Options& o, const char* a) {
         o.approx = to_int(a);
         // the upper bound, the number of criteria, is checked once they are read;
         // no number at all stays 0, as it always was
         const long value = std::strtol(a, nullptr, 10);
         if (value < 0 || value > INT_MAX)
           refuse(o, "approx", a, "a number of criteria from 0 to the number of criteria");
       }},
      {"approx-args",
       0,
       "string",
       {"Arguments of the approximation tool"},
       [](Options& o, const char* a) { o.approx_args = a; }},
      {"calc-lb",
       0,
       nullptr,
       {"Calculate lower bounds while running MaxSAT algorithms"},
       [](Options& o, const char*) { o.calc_lb = true; }},
      {"criterion",
       'c',
       "string",
       {"Criterion used for optimization",
        "Available values: any user-defined criterion, dist-upgrade, embedded, paranoid, "
        "paranoid-size, slowlink, trendy, trendy-size, upgrade (default = paranoid)"},
       [](Options& o, const char* a) { o.criterion = a; }},
      {"determ",
       'd',
       nullptr,
       {"Accepted for compatibility; no effect (runs are always reproducible)"},
       [](Options& o, const char*) { ++o.determ; }},
      {"help", 'h', nullptr, {"Show this message"}, [](Options& o, const char*) { o.help = true; }},
      {"leave-temp",
       0,
       nullptr,
       {"Accepted for compatibility; no effect (temporary files are always deleted)"},
       [](Options& o, const char*) { o.leave_temp = true; }},
      {"mapping-file",
       0,
       "string",
       {"Accepted for compatibility; no effect"},
       [](Options& o, const char* a) { o.mapping_file = a; }},
      {"mode",
       'm',
       "string",
       {"MaxSAT algorithm to use", "Available values: " + all_modes() + " (default = msu1)"},
       [](Options& o, const char* a) { o.mode = a; }},
      {"rel-polar",
       0,
       nullptr,
       {"Set default relaxation vars' polarity to false while preprocessing"},
       [](Options& o, const char*) { o.rel_polar = true; }},
      {"temp-dir",
       0,
       "string",
       {"Where temporary files should be placed",
        "Default value: the working directory, or $TMPDIR (else /tmp) when it cannot be "
        "written"},
       [](Options& o, const char* a) {
         o.temp_dir = a;
         o.temp_dir_given = true;
       }},
      {"timeout-approx",
       0,
       "int",
       {"Timeout used to limit the approximation phase",
        "Available values: [0 .. MAX_INT] (default = 5)"},
       [](Options& o, const char* a) {
         o.timeout_approx = to_int(a);
         const double seconds = std::strtod(a, nullptr);
         if (!(seconds >= 0 && seconds <= INT_MAX)) refuse(o, "timeout-approx", a);
       }},
      {"timeout-exact",
       0,
       "float",
       {"Timeout used to limit the phase of exact solving",
        "Available values: [0 .. MAX_FLOAT] (default = 0.0)"},
       [](Options& o, const char* a) {
         o.timeout_exact = static_cast<float>(std::strtod(a, nullptr));
         // a negative budget, or one that is no number of seconds the clocks count
         const double seconds = std::strtod(a, nullptr);
         if (!(seconds >= 0 && seconds <= INT_MAX)) refuse(o, "timeout-exact", a);
       }},
      {"use-tavok-lib",
       0,
       nullptr,
       {"Skip the approximation phase"},
       [](Options& o, const char*) { o.use_tavok_lib = true; }},
      {"verb",
       'v',
       nullptr,
       {"Set level of verbosity"},
       [](Options& o, const char*) { ++o.verbosity; }},
      {"output",
       'o',
       "string",
       {"Write the solution document, or FAIL, to this file (whatever the verbosity)"},
       [](Options& o, const char* a) { o.output = a; }},
      {"explain",
       0,
       nullptr,
       {"After FAIL, name a smallest set of request items and package relations that cannot "
        "all hold; after a solution, say why each installed package it removes or replaces "
        "goes"},
       [](Options& o, const char*) { o.explain = true; }},
      {"timeout-explain",
       0,
       "float",
       {"CPU seconds for the reasons of --explain after a solution (the answer is given first)",
        "Available values: [0 .. MAX_FLOAT] (default = 5.0)"},
       [](Options& o, const char* a) {
         o.timeout_explain = std::strtod(a, nullptr);
         if (!(o.timeout_explain >= 0 && o.timeout_explain <= INT_MAX))
           refuse(o, "timeout-explain", a);
       }},
      {"version",
       0,
       nullptr,
       {"Print the program's name and version"},
       [](Options& o, const char*) { o.version = true; }},
  };
  return table;
}

const char* const criteria_notes[] = {
    "Criteria also take the names apt-cudf and its users write: unsatrecommends(SET) for "
    "unsat_recommends(SET),",
    "and the short forms -removed, -new, -changed (counted), -notuptodate, -unsat_recommends "
    "(of the solution)",
    "and -sum(PROPERTY) (over the solution), each also with +.",
};

constexpr size_t kDescriptionColumn = 36;

}  // namespace

bool Options::parse(int argc, char** argv) {
  const std::vector<OptionRow>& table = option_table();
  // getopt_long's view of the table: a row's short letter, or 256 + its
  // position for a long-only option, comes back for it
  std::vector<struct option> long_options;
  std::string letters;
  for (size_t i = 0; i < table.size(); ++i) {
    const OptionRow& row = table[i];
    const int code = row.letter != 0 ? row.letter : 256 + static_cast<int>(i);
    long_options.push_back(
        {row.name, row.argument != nullptr ? required_argument : no_argument, nullptr, code});
    if (row.letter != 0)
      letters += std::string(1, row.letter) + (row.argument != nullptr ? ":" : "");
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  bool ok = true;
  optind = 0;  // full reinitialisation of getopt, so parse may run more than once
  for (;;) {
    const int c = getopt_long(argc, argv, letters.c_str(), long_options.data(), nullptr);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      ok = false;
      break;
    }
    for (size_t i = 0; i < table.size(); ++i)
      if (c == (table[i].letter != 0 ? table[i].letter : 256 + static_cast<int>(i))) {
        table[i].apply(*this, optarg);
        given.emplace_back(table[i].name);
      }
  }
  for (int i = optind; i < argc; ++i) input_files.emplace_back(argv[i]);
  return ok && error.empty();
}

void Options::print(std::ostream& out, const char* program_name) const {
  out << "Usage: " << (program_name != nullptr ? program_name : "morvane2") << " [options] file"
      << std::endl;
  out << "Options:" << std::endl;
  for (const OptionRow& row : option_table()) {
    std::string names = "        ";
    if (row.letter != 0) names += std::string("-") + row.letter + ", ";
    names += std::string("--") + row.name;
    if (row.argument != nullptr) names += std::string("=<") + row.argument + ">";
    names.resize(std::max(names.size() + 1, kDescriptionColumn), ' ');
    for (size_t k = 0; k < row.help.size(); ++k)
      out << (k == 0 ? names : std::string(kDescriptionColumn, ' ')) << row.help[k] << std::endl;
  }
  for (const char* line : criteria_notes) out << line << std::endl;
}
