// Command-line parsing and usage text.
#include "driver/options.h"

#include <getopt.h>

#include <cstdlib>

#include "maxsat/modes.h"

namespace {

enum LongOnly {
  OPT_APPROX_ARGS = 256,
  OPT_CALC_LB,
  OPT_EXPLAIN,
  OPT_LEAVE_TEMP,
  OPT_MAPPING_FILE,
  OPT_REL_POLAR,
  OPT_TEMP_DIR,
  OPT_TIMEOUT_APPROX,
  OPT_TIMEOUT_EXACT,
  OPT_USE_TAVOK_LIB,
};

const struct option long_options[] = {
    {"approx", required_argument, nullptr, 'a'},
    {"approx-args", required_argument, nullptr, OPT_APPROX_ARGS},
    {"calc-lb", no_argument, nullptr, OPT_CALC_LB},
    {"criterion", required_argument, nullptr, 'c'},
    {"determ", no_argument, nullptr, 'd'},
    {"explain", no_argument, nullptr, OPT_EXPLAIN},
    {"help", no_argument, nullptr, 'h'},
    {"leave-temp", no_argument, nullptr, OPT_LEAVE_TEMP},
    {"mapping-file", required_argument, nullptr, OPT_MAPPING_FILE},
    {"mode", required_argument, nullptr, 'm'},
    {"output", required_argument, nullptr, 'o'},
    {"rel-polar", no_argument, nullptr, OPT_REL_POLAR},
    {"temp-dir", required_argument, nullptr, OPT_TEMP_DIR},
    {"timeout-approx", required_argument, nullptr, OPT_TIMEOUT_APPROX},
    {"timeout-exact", required_argument, nullptr, OPT_TIMEOUT_EXACT},
    {"use-tavok-lib", no_argument, nullptr, OPT_USE_TAVOK_LIB},
    {"verb", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

int to_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

const char* const usage_lines[] = {
    "Options:",
    "        -a, --approx=<int>          Number of optimization criteria to approximate",
    "                                    Available values: [0 .. number of optimization criteria] "
    "(default = 0)",
    "        --approx-args=<string>      Arguments of the approximation tool",
    "        --calc-lb                   Calculate lower bounds while running MaxSAT algorithms",
    "        -c, --criterion=<string>    Criterion used for optimization",
    "                                    Available values: any user-defined criterion, "
    "dist-upgrade, embedded, paranoid, paranoid-size, slowlink, trendy-size, upgrade (default = "
    "paranoid)",
    "        -d, --determ                Sort clauses for producing more predictable results",
    "        -h, --help                  Show this message",
    "        --leave-temp                Accepted for compatibility; no effect (temporary files "
    "are always deleted)",
    "        --mapping-file=<string>     Accepted for compatibility; no effect",
    "        -m, --mode=<string>         MaxSAT algorithm to use",
    nullptr,  // the modes of the mode table
    "        --rel-polar                 Set default relaxation vars' polarity to false while "
    "preprocessing",
    "        --temp-dir=<string>         Where temporary files should be placed",
    "                                    Default value: the working directory, or $TMPDIR (else "
    "/tmp) when it cannot be written",
    "        --timeout-approx=<int>      Timeout used to limit the approximation phase",
    "                                    Available values: [0 .. MAX_INT] (default = 5)",
    "        --timeout-exact=<float>     Timeout used to limit the phase of exact solving",
    "                                    Available values: [0 .. MAX_FLOAT] (default = 0.0)",
    "        --use-tavok-lib             Skip the approximation phase",
    "        -v, --verb                  Set level of verbosity",
    "        -o, --output=<string>       Write the solution document, or FAIL, to this file "
    "(whatever the verbosity)",
    "        --explain                   After FAIL, name a smallest set of request items that "
    "cannot be met together",
    "Criteria also take the names apt-cudf and its users write: unsatrecommends(SET) for "
    "unsat_recommends(SET),",
    "and the short forms -removed, -new, -changed (counted), -notuptodate, -unsat_recommends "
    "(of the solution)",
    "and -sum(PROPERTY) (over the solution), each also with +.",
};

}  // namespace

Options::Options()
    : approx(0),
      calc_lb(false),
      criterion("paranoid"),
      determ(0),
      explain(false),
      help(false),
      leave_temp(false),
      mode("msu1"),
      rel_polar(false),
      temp_dir("/tmp"),
      temp_dir_given(false),
      timeout_approx(5),
      timeout_exact(0.0f),
      use_tavok_lib(false),
      verbosity(0) {}

bool Options::parse(int argc, char** argv) {
  bool ok = true;
  optind = 0;  // full reinitialisation of getopt, so parse may run more than once
  for (;;) {
    const int c = getopt_long(argc, argv, "a:c:dhm:o:v", long_options, nullptr);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      ok = false;
      break;
    }
    switch (c) {
      case 'a': approx = to_int(optarg); break;
      case OPT_APPROX_ARGS: approx_args = optarg; break;
      case OPT_CALC_LB: calc_lb = true; break;
      case 'c': criterion = optarg; break;
      case 'd': ++determ; break;
      case OPT_EXPLAIN: explain = true; break;
      case 'h': help = true; break;
      case OPT_LEAVE_TEMP: leave_temp = true; break;
      case OPT_MAPPING_FILE: mapping_file = optarg; break;
      case 'm': mode = optarg; break;
      case 'o': output = optarg; break;
      case OPT_REL_POLAR: rel_polar = true; break;
      case OPT_TEMP_DIR:
        temp_dir = optarg;
        temp_dir_given = true;
        break;
      case OPT_TIMEOUT_APPROX: timeout_approx = to_int(optarg); break;
      case OPT_TIMEOUT_EXACT: timeout_exact = static_cast<float>(std::strtod(optarg, nullptr)); break;
      case OPT_USE_TAVOK_LIB: use_tavok_lib = true; break;
      case 'v': ++verbosity; break;
      default: break;
    }
  }
  for (int i = optind; i < argc; ++i) input_files.emplace_back(argv[i]);
  return ok;
}

void Options::print(std::ostream& out, const char* program_name) const {
  out << "Usage: " << (program_name != nullptr ? program_name : "morvane2") << " [options] file"
      << std::endl;
  for (const char* line : usage_lines) {
    if (line == nullptr)
      out << "                                    Available values: " << all_modes()
          << " (default = msu1)" << std::endl;
    else
      out << line << std::endl;
  }
}
