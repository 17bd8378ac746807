// The program driver.
#include "driver/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>

#include "base/common_types.h"
#include "base/fatal_error.h"
#include "base/process.h"
#include "clauses/id_manager.h"
#include "cudf/reader.h"
#include "cudf/unit_builder.h"
#include "driver/options.h"
#include "encoder/answer_writer.h"
#include "encoder/encoder.h"
#include "encoder/explainer.h"
#include "maxsat/modes.h"
#include "maxsat/outside_tool.h"
#include "package/name.h"
#include "wrappers/make_wrapper.h"

void show_info(const std::string& prefix) {
  std::cout << prefix << "Morvane (Hybrid Package Upgradability solver)" << std::endl
            << prefix << "Authors: the Morvane development team" << std::endl
            << prefix << "MaxSAT engines and encodings: the Morvane developers" << std::endl
            << prefix << "Contributions: the Morvane project community" << std::endl
            << std::endl;
}

LevelSettings level_settings(const Options& options) {
  LevelSettings s;
  s.mode = find_mode(options.mode);
  s.approx = options.approx;
  s.approx_args = options.approx_args;
  s.calc_lb = options.calc_lb;
  s.rel_polar = options.rel_polar;
  s.timeout_approx = options.timeout_approx;
  s.timeout_exact = options.timeout_exact;
  s.use_tavok_lib = options.use_tavok_lib;
  s.verbosity = options.verbosity;
  return s;
}

namespace {

// In the -o mode an early stop first reads the input to its end: a caller that
// writes the document into a pipe must not be cut off.
void read_to_end(const Options& options) {
  if (options.output.empty()) return;
  char buffer[1 << 16];
  if (!options.input_files.empty() && options.input_files[0] != "-") {
    std::ifstream file(options.input_files[0], std::ios::binary);
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    }
    return;
  }
  if (standard_input_closed()) return;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    return;
  }
}

// The calling convention other CUDF solvers share: INPUT [OUTPUT [CRITERIA]],
// the second word as -o ("-": the document on standard output, as -vv
// prints it), the third as -c (after "--" when it starts with "-"). False,
// with a message, for more words or for a word that says again what an
// option said.
bool take_positional(Options& options) {
  auto given = [&](const char* name) {
    return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
  };
  const std::vector<std::string>& words = options.input_files;
  if (words.size() > 3) {
    std::cerr << "Too many arguments: '" << words[3]
              << "'. Usage: morvane2 [options] [INPUT [OUTPUT [CRITERIA]]]" << std::endl;
    return false;
  }
  if (words.size() > 1) {
    if (given("output")) {
      std::cerr << "Two output files: '" << options.output << "' (-o) and '" << words[1] << "'"
                << std::endl;
      return false;
    }
    if (words[1] == "-")
      options.verbosity = std::max(options.verbosity, 2);
    else
      options.output = words[1];
  }
  if (words.size() > 2) {
    if (given("criterion")) {
      std::cerr << "Two criteria: '" << options.criterion << "' (-c) and '" << words[2] << "'"
                << std::endl;
      return false;
    }
    options.criterion = words[2];
  }
  return true;
}

// Why the named input cannot be read, as the system says it; empty when it
// seems readable (an error while reading is said where it happens).
std::string unreadable_because(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return "";
}

// The options of the run; a refused command line, --version and --help end
// it here, and so does an answer file that cannot be written (before any
// work: an answer with nowhere to go is no answer).
Options read_command_line(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : nullptr;
  Options options;
  if (!options.parse(argc, argv)) {
    if (!options.error.empty()) {
      std::cerr << options.error << std::endl << "Error parsing options. Exiting." << std::endl;
      finish_process(1);
    }
    std::cerr << "Error parsing options. Exiting." << std::endl;
    options.print(std::cerr, program);
    finish_process(1);
  }
  if (options.version) {
    std::cout << "morvane2 " << MORVANE_VERSION << std::endl;
    finish_process(0);
  }
  if (!take_positional(options)) finish_process(1);
  if (options.help) {
    show_info("");
    options.print(std::cout, program);
    finish_process(0);
  }
  if (!options.output.empty()) {
    const std::string problem = answer_file_problem(options.output);
    if (!problem.empty()) {
      std::cerr << "Cannot write the output file " << options.output << ": " << problem
                << ". Exiting." << std::endl;
      read_to_end(options);
      finish_process(1);
    }
  }
  return options;
}

void check_mode(const Options& options) {
  const Mode* mode = find_mode(options.mode);
  if (mode != nullptr && mode->built()) return;
  std::cerr << "Unknown mode '" << options.mode << "'. Valid modes: " << working_modes()
            << std::endl;
  read_to_end(options);
  finish_process(1);
}

// The document's stream: the named file, or standard input through a file
// buffer on its descriptor (a read error throws, as for a named file).
struct Input {
  std::unique_ptr<std::ifstream> file;
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> stdin_buffer;
  std::unique_ptr<std::istream> stdin_stream;
  std::istream* stream = nullptr;
  int64_t size = -1;  // of a regular file; -1 otherwise
};

// Opens the input, or ends the run with the reason it cannot be read.
void open_input(const Options& options, Input& in) {
  if (!options.input_files.empty() && options.input_files[0] != "-") {
    in.file = std::make_unique<std::ifstream>(options.input_files[0], std::ios::binary);
    in.stream = in.file.get();
  } else if (!standard_input_closed()) {
    in.stdin_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(STDIN_FILENO, std::ios::in);
    in.stdin_stream = std::make_unique<std::istream>(in.stdin_buffer.get());
    // not so when opened for writing only
    if (in.stdin_buffer->is_open()) in.stream = in.stdin_stream.get();
  }
  const std::string reason = in.file ? unreadable_because(options.input_files[0]) : "";
  if (!reason.empty())
    std::cerr << "Cannot read " << options.input_files[0] << ": " << reason << std::endl;
  if (in.stream == nullptr || !in.stream->good() || !reason.empty()) {
    std::cerr << "Failed to read the input file. Exiting." << std::endl;
    finish_process(1);
  }
  struct stat input_stat;
  const int known = in.file ? stat(options.input_files[0].c_str(), &input_stat)
                            : fstat(STDIN_FILENO, &input_stat);
  if (known == 0 && S_ISREG(input_stat.st_mode)) in.size = input_stat.st_size;
}

struct Criteria {
  std::vector<Objective> list;
  PropertyNames properties;  // theirs, and those the explanations show
};

// The criteria of the option, or the end of the run when they are refused
// (or --approx asks for more of them than there are).
void read_criteria(const Options& options, Criteria& criteria) {
  if (!make_criteria(options.criterion, criteria.list, criteria.properties)) {
    std::cerr << "Failed to parse the user defined criteria '" << options.criterion << "'. Exiting."
              << std::endl;
    read_to_end(options);
    finish_process(1);
  }
  const size_t n = criteria.list.size();
  if (static_cast<size_t>(options.approx) > n) {
    std::cerr << "Invalid value for --approx: '" << options.approx << "' (the criteria list has "
              << n << (n == 1 ? " criterion" : " criteria") << "). Exiting." << std::endl;
    read_to_end(options);
    finish_process(1);
  }
  if (options.explain) keep_version_properties(criteria.properties);
}

// The run: read the document up to the end of its request, encode it, solve
// the levels, give the answer, then read the rest of the input (a writer may
// hold it open until it has the answer). A step that cannot go on throws
// what went wrong and the run's status. The solver, the encoder, the names
// and the arena are never freed: the memory of a universe goes with the
// process, faster than freed clause by clause.
[[noreturn]] void run(const Options& options, const Criteria& criteria, Input& input) {
  // locals of a function that never returns: they live until the end
  IDManager id_manager;
  LevelSettings settings = level_settings(options);
  for (const Objective& o : criteria.list)
    settings.criteria.push_back(to_string(o, criteria.properties));
  SolverWrapper* solver = make_wrapper(settings, id_manager).release();
  EncoderSettings encoding;
  encoding.explain = options.explain || !options.output.empty();
  encoding.explain_relations = options.explain;
  auto* arena = new Arena();  // the units and their lists
  auto* encoder = new Encoder(*solver, id_manager, *arena, encoding);
  if (input.size >= 0) encoder->expect_input_size(static_cast<uint64_t>(input.size));
  encoder->set_lexicographic(criteria.list, criteria.properties);
  AnswerSettings answer;
  answer.output = &std::cout;
  answer.answer_file = options.output;
  answer.explain_failure = encoding.explain;
  answer.explain_on_stdout = options.explain;
  answer.explain_changes = options.explain;
  answer.explain_seconds = options.timeout_explain;
  auto* writer = new AnswerWriter(*encoder, answer);
  auto* names = new NameTable();
  auto* builder = new UnitBuilder(*encoder, *names, *arena, criteria.properties);
  DocumentReader reader(*input.stream, *builder, criteria.properties);
  try {
    reader.read_request();
    encoder->encode();
    // from here a signal gives the best answer known
    set_signal_printer([writer] { writer->print_solution(); });
    encoder->solve();
    writer->report();
    reader.read_rest();
  } catch (const FatalError& e) {
    // The signal printer stays: an error that a signal's stop caused (an
    // outside tool killed, its files refused) must not take the answer the
    // signal reaction is giving; finish_process waits for it.
    if (!e.output.empty()) std::cout << e.output << std::flush;
    if (!e.message.empty()) std::cerr << e.message << std::endl;
    if (!options.output.empty() && !writer->answer_written())
      input.stream->ignore(std::numeric_limits<std::streamsize>::max());
    finish_process(e.status);
  }
  set_signal_printer(nullptr);  // a late signal prints nothing more
  if (!options.output.empty() && !writer->answer_written()) {
    // an answer that could not be written
    input.stream->ignore(std::numeric_limits<std::streamsize>::max());
    finish_process(1);
  }
  // with -o the status is the answer file's, whatever became of standard output
  finish_process(0, !options.output.empty());
}

}  // namespace

void morvane_main(int argc, char** argv) {
  // until solving begins nothing is decided: a signal ends the run without an answer
  start_program();

  const Options options = read_command_line(argc, argv);
  show_info("c ");
  check_mode(options);
  Input input;
  open_input(options, input);
  if (input.size >= 0) prefault_heap(static_cast<size_t>(input.size));
  outside_tool::set_temp_dir(options.temp_dir_given ? options.temp_dir : "");
  Criteria criteria;
  read_criteria(options, criteria);
  std::cout << "# crit: ";
  print(criteria.list, criteria.properties, std::cout) << std::endl;
  run(options, criteria, input);
}
