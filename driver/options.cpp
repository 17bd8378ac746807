// Command-line parsing and usage text, both from one table of options.
#include "driver/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/common_types.h"
#include "maxsat/modes.h"

namespace {

// What an option takes: nothing (a flag, or a count of how often it is
// given), a text, a whole number or a number of seconds.
enum class Kind { FLAG, TEXT, WHOLE, SECONDS };

// One option: its names, what it takes, its description lines, the range of
// a number, its value in a run without it (from Options' own initial
// values, for the usage text; empty: none shown) and what it sets. A number
// outside the range, or a text that is not a number, is refused with the
// option's name.
struct OptionRow {
  const char* name;
  char letter;  // the short form, 0 for none
  Kind kind;
  std::vector<std::string> help;
  std::function<void(Options&, const char* text, double number)> apply;
  std::function<std::string(const Options&)> shown = nullptr;  // the default, as shown
  double high = INT_MAX;                                       // numbers: from 0 to this
  const char* range = "";  // numbers: the range as the usage text says it; "" for [0 .. high]
  const char* meaning = "a number of seconds from 0 to 2147483647";  // in a refusal
};

// A whole number as the usage text shows it; seconds with a decimal point.
std::string shown_number(double value, Kind kind) {
  char text[64];
  if (kind == Kind::SECONDS && value == std::floor(value))
    std::snprintf(text, sizeof text, "%.1f", value);
  else
    std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// The predefined criteria names in alphabetical order, after a comma each.
std::string predefined_names() {
  std::vector<std::string> names;
  for (size_t i = 0; i < kPredefinedCriteriaCount; ++i)
    names.emplace_back(kPredefinedCriteria[i].name);
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& n : names) text += ", " + n;
  return text;
}

// In the order of the usage text.
const std::vector<OptionRow>& option_table() {
  static const std::vector<OptionRow> table = {
      {"approx",
       'a',
       Kind::WHOLE,
       {"Number of optimization criteria to approximate"},
       // the upper bound, the number of criteria, is checked once they are read
       [](Options& o, const char*, double n) { o.approx = static_cast<int>(n); },
       [](const Options& o) { return std::to_string(o.approx); },
       INT_MAX,
       "[0 .. number of optimization criteria]",
       "a number of criteria from 0 to the number of criteria"},
      {"approx-args",
       0,
       Kind::TEXT,
       {"Arguments of the approximation tool"},
       [](Options& o, const char* a, double) { o.approx_args = a; }},
      {"calc-lb",
       0,
       Kind::FLAG,
       {"Calculate lower bounds while running MaxSAT algorithms"},
       [](Options& o, const char*, double) { o.calc_lb = true; }},
      {"criterion",
       'c',
       Kind::TEXT,
       {"Criterion used for optimization",
        "Available values: any user-defined criterion" + predefined_names()},
       [](Options& o, const char* a, double) { o.criterion = a; },
       [](const Options& o) { return o.criterion; }},
      {"determ",
       'd',
       Kind::FLAG,
       {"Accepted for compatibility; no effect (runs are always reproducible)"},
       [](Options& o, const char*, double) { ++o.determ; }},
      {"help",
       'h',
       Kind::FLAG,
       {"Show this message"},
       [](Options& o, const char*, double) { o.help = true; }},
      {"leave-temp",
       0,
       Kind::FLAG,
       {"Accepted for compatibility; no effect (temporary files are always deleted)"},
       [](Options& o, const char*, double) { o.leave_temp = true; }},
      {"mapping-file",
       0,
       Kind::TEXT,
       {"Accepted for compatibility; no effect"},
       [](Options& o, const char* a, double) { o.mapping_file = a; }},
      {"mode",
       'm',
       Kind::TEXT,
       {"MaxSAT algorithm to use", "Available values: " + all_modes()},
       [](Options& o, const char* a, double) { o.mode = a; },
       [](const Options& o) { return o.mode; }},
      {"rel-polar",
       0,
       Kind::FLAG,
       {"Set default relaxation vars' polarity to false while preprocessing"},
       [](Options& o, const char*, double) { o.rel_polar = true; }},
      {"temp-dir",
       0,
       Kind::TEXT,
       {"Where temporary files should be placed",
        "Default value: the working directory, or $TMPDIR (else /tmp) when it cannot be "
        "written"},
       [](Options& o, const char* a, double) {
         o.temp_dir = a;
         o.temp_dir_given = true;
       }},
      {"timeout-approx",
       0,
       Kind::WHOLE,
       {"Timeout used to limit the approximation phase"},
       [](Options& o, const char*, double n) { o.timeout_approx = static_cast<int>(n); },
       [](const Options& o) { return std::to_string(o.timeout_approx); }},
      {"timeout-exact",
       0,
       Kind::SECONDS,
       {"Timeout used to limit the phase of exact solving"},
       [](Options& o, const char*, double n) { o.timeout_exact = static_cast<float>(n); },
       [](const Options& o) { return shown_number(o.timeout_exact, Kind::SECONDS); }},
      {"use-tavok-lib",
       0,
       Kind::FLAG,
       {"Skip the approximation phase"},
       [](Options& o, const char*, double) { o.use_tavok_lib = true; }},
      {"verb",
       'v',
       Kind::FLAG,
       {"Set level of verbosity"},
       [](Options& o, const char*, double) { ++o.verbosity; }},
      {"output",
       'o',
       Kind::TEXT,
       {"Write the solution document, or FAIL, to this file (whatever the verbosity)"},
       [](Options& o, const char* a, double) { o.output = a; }},
      {"explain",
       0,
       Kind::FLAG,
       {"After FAIL, name a smallest set of request items and package relations that cannot "
        "all hold; after a solution, say why each installed package it removes or replaces "
        "goes"},
       [](Options& o, const char*, double) { o.explain = true; }},
      {"timeout-explain",
       0,
       Kind::SECONDS,
       {"CPU seconds for the reasons of --explain after a solution (the answer is given first)"},
       [](Options& o, const char*, double n) { o.timeout_explain = n; },
       [](const Options& o) { return shown_number(o.timeout_explain, Kind::SECONDS); }},
      {"version",
       0,
       Kind::FLAG,
       {"Print the program's name and version"},
       [](Options& o, const char*, double) { o.version = true; }},
  };
  return table;
}

const char* argument_name(Kind kind) {
  switch (kind) {
    case Kind::FLAG:
      return nullptr;
    case Kind::TEXT:
      return "string";
    case Kind::WHOLE:
      return "int";
    case Kind::SECONDS:
      return "float";
  }
  return nullptr;
}

// The number a text says, all of it; false for anything else (an empty
// text, trailing characters, a fraction where a whole number is wanted,
// not a finite number) and outside [0, high].
bool read_number(const char* text, Kind kind, double high, double& out) {
  // decimal digits, a point and an exponent only: no blanks, hexadecimal, inf or nan
  if (*text == '\0' || std::strspn(text, "0123456789.eE+-") != std::strlen(text)) return false;
  char* end = nullptr;
  errno = 0;
  out = kind == Kind::WHOLE ? static_cast<double>(std::strtoll(text, &end, 10))
                            : std::strtod(text, &end);
  if (*end != '\0' || errno == ERANGE) return false;
  return out >= 0 && out <= high;  // false for nan
}

const char* const criteria_notes[] = {
    "Criteria also take the names apt-cudf and its users write: unsatrecommends(SET) for "
    "unsat_recommends(SET),",
    "and the short forms -removed, -new, -changed (counted), -notuptodate, -unsat_recommends "
    "(of the solution)",
    "and -sum(PROPERTY) (over the solution), each also with +.",
};

constexpr size_t kDescriptionColumn = 36;

// The row of a long option as getopt_long finds it: the whole name, or a
// prefix of exactly one name.
const OptionRow* long_row(const std::string& given) {
  const OptionRow* found = nullptr;
  int matches = 0;
  for (const OptionRow& row : option_table()) {
    if (given == row.name) return &row;
    if (std::strncmp(row.name, given.c_str(), given.size()) == 0) {
      found = &row;
      ++matches;
    }
  }
  return matches == 1 ? found : nullptr;
}

const OptionRow* short_row(char letter) {
  for (const OptionRow& row : option_table())
    if (row.letter == letter) return &row;
  return nullptr;
}

// The place in argv of a criteria list given as the third word of the
// calling convention other CUDF solvers share (INPUT OUTPUT CRITERIA), when
// it starts with "-" ("-removed,-changed"); 0 when there is none. Options
// and their arguments are skipped as getopt_long reads them.
int criteria_word(int argc, char** argv) {
  int words = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string w = argv[i];
    if (w == "--") return 0;  // the words after it are never options
    if (w.size() < 2 || w[0] != '-') {
      ++words;
      continue;
    }
    if (words == 2 && w[1] != '-') {
      std::vector<Objective> criteria;
      PropertyNames properties;
      if (parse_lexicographic_specification(w.c_str(), criteria, properties, nullptr)) return i;
    }
    if (w[1] == '-') {
      const size_t equals = w.find('=');
      const OptionRow* row =
          long_row(w.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      if (row != nullptr && row->kind != Kind::FLAG && equals == std::string::npos) ++i;
      continue;
    }
    for (size_t k = 1; k < w.size(); ++k) {
      const OptionRow* row = short_row(w[k]);
      if (row == nullptr || row->kind == Kind::FLAG) continue;
      if (k + 1 == w.size()) ++i;  // the argument is the next word
      break;
    }
  }
  return 0;
}

}  // namespace

bool Options::parse(int argc, char** argv) {
  const std::vector<OptionRow>& table = option_table();
  // A criteria word after INPUT and OUTPUT is no cluster of options.
  std::vector<char*> args(argv, argv + argc);
  const int criteria_at = argc > 0 ? criteria_word(argc, argv) : 0;
  std::string criteria_text;
  if (criteria_at > 0) {
    criteria_text = argv[criteria_at];
    args.erase(args.begin() + criteria_at);
  }
  const int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  // getopt_long's view of the table: a row's short letter, or 256 + its
  // position for a long-only option, comes back for it
  std::vector<struct option> long_options;
  std::string letters;
  for (size_t i = 0; i < table.size(); ++i) {
    const OptionRow& row = table[i];
    const int code = row.letter != 0 ? row.letter : 256 + static_cast<int>(i);
    const bool takes = row.kind != Kind::FLAG;
    long_options.push_back({row.name, takes ? required_argument : no_argument, nullptr, code});
    if (row.letter != 0) letters += std::string(1, row.letter) + (takes ? ":" : "");
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  bool ok = true;
  optind = 0;  // full reinitialisation of getopt, so parse may run more than once
  for (;;) {
    const int c = getopt_long(count, args.data(), letters.c_str(), long_options.data(), nullptr);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      ok = false;
      break;
    }
    for (size_t i = 0; i < table.size(); ++i) {
      const OptionRow& row = table[i];
      if (c != (row.letter != 0 ? row.letter : 256 + static_cast<int>(i))) continue;
      double number = 0;
      if ((row.kind == Kind::WHOLE || row.kind == Kind::SECONDS) &&
          !read_number(optarg, row.kind, row.high, number)) {
        if (error.empty())
          error = std::string("Invalid value for --") + row.name + ": '" + optarg + "' (" +
                  row.meaning + ")";
        continue;
      }
      row.apply(*this, optarg, number);
      given.emplace_back(row.name);
    }
  }
  for (int i = optind; i < count; ++i) input_files.emplace_back(args[static_cast<size_t>(i)]);
  if (criteria_at > 0) input_files.push_back(criteria_text);
  return ok && error.empty();
}

void Options::print(std::ostream& out, const char* program_name) const {
  const Options initial;
  out << "Usage: " << (program_name != nullptr ? program_name : "morvane2") << " [options] file"
      << std::endl;
  out << "Options:" << std::endl;
  for (const OptionRow& row : option_table()) {
    std::string names = "        ";
    if (row.letter != 0) names += std::string("-") + row.letter + ", ";
    names += std::string("--") + row.name;
    if (const char* argument = argument_name(row.kind)) names += std::string("=<") + argument + ">";
    names.resize(std::max(names.size() + 1, kDescriptionColumn), ' ');
    std::vector<std::string> lines = row.help;
    if (row.kind == Kind::WHOLE || row.kind == Kind::SECONDS)
      lines.push_back(
          std::string("Available values: ") +
          (*row.range != '\0' ? row.range : "[0 .. " + shown_number(row.high, Kind::WHOLE) + "]"));
    if (row.shown) lines.back() += " (default = " + row.shown(initial) + ")";
    for (size_t k = 0; k < lines.size(); ++k)
      out << (k == 0 ? names : std::string(kDescriptionColumn, ' ')) << lines[k] << std::endl;
  }
  for (const char* line : criteria_notes) out << line << std::endl;
  out << "The file may be followed by an output file (\"-\": standard output) and a criteria "
         "list: "
      << (program_name != nullptr ? program_name : "morvane2")
      << " [options] [INPUT [OUTPUT [CRITERIA]]]" << std::endl;
}
