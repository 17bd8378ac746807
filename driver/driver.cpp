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

}  // namespace

void morvane_main(int argc, char** argv) {
  block_handled_signals();
  guard_standard_descriptors();
  install_output_streams();
  prepare_heap();
  // Until solving begins nothing is decided: a signal ends the run without
  // an answer, and says so.
  set_signal_printer([] { std::cerr << "Stopped before solving began: no answer." << std::endl; },
                     1);
  install_signal_thread();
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
    // before any work: an answer with nowhere to go is no answer
    const std::string problem = answer_file_problem(options.output);
    if (!problem.empty()) {
      std::cerr << "Cannot write the output file " << options.output << ": " << problem
                << ". Exiting." << std::endl;
      read_to_end(options);
      finish_process(1);
    }
  }
  show_info("c ");
  const Mode* mode = find_mode(options.mode);
  if (mode == nullptr || !mode->built()) {
    std::cerr << "Unknown mode '" << options.mode << "'. Valid modes: " << working_modes()
              << std::endl;
    read_to_end(options);
    finish_process(1);
  }

  IDManager id_manager;
  // This function never returns (every path ends the process), so its
  // locals live until the end. The solver, the encoder and the names do
  // too: the memory of a universe's clauses goes with the process, faster
  // than freed clause by clause.
  LevelSettings settings_of_run = level_settings(options);
  LevelSettings* settings = &settings_of_run;
  SolverWrapper* solver = make_wrapper(*settings, id_manager).release();
  EncoderSettings encoding;
  encoding.explain = options.explain || !options.output.empty();
  encoding.explain_relations = options.explain;
  auto* encoder = new Encoder(*solver, id_manager, encoding);
  AnswerSettings answer;
  answer.output = &std::cout;
  answer.answer_file = options.output;
  answer.explain_failure = encoding.explain;
  answer.explain_on_stdout = options.explain;
  answer.explain_changes = options.explain;
  answer.explain_seconds = options.timeout_explain;
  auto* writer = new AnswerWriter(*encoder, answer);
  auto* names = new NameTable();

  std::unique_ptr<std::ifstream> file;
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> stdin_buffer;
  std::unique_ptr<std::istream> stdin_stream;
  std::istream* input = nullptr;
  if (!options.input_files.empty() && options.input_files[0] != "-") {
    file = std::make_unique<std::ifstream>(options.input_files[0], std::ios::binary);
    input = file.get();
  } else if (!standard_input_closed()) {
    // a file buffer on the descriptor: a read error throws, as for a named file
    stdin_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(STDIN_FILENO, std::ios::in);
    stdin_stream = std::make_unique<std::istream>(stdin_buffer.get());
    if (stdin_buffer->is_open()) input = stdin_stream.get();  // not so when opened for writing only
  }
  const std::string reason = file ? unreadable_because(options.input_files[0]) : "";
  if (!reason.empty())
    std::cerr << "Cannot read " << options.input_files[0] << ": " << reason << std::endl;
  if (input == nullptr || !input->good() || !reason.empty()) {
    std::cerr << "Failed to read the input file. Exiting." << std::endl;
    finish_process(1);
  }
  struct stat input_stat;
  const int known =
      file ? stat(options.input_files[0].c_str(), &input_stat) : fstat(STDIN_FILENO, &input_stat);
  if (known == 0 && S_ISREG(input_stat.st_mode)) {
    encoder->expect_input_size(static_cast<uint64_t>(input_stat.st_size));
    prefault_heap(static_cast<size_t>(input_stat.st_size));
  }

  outside_tool::set_temp_dir(options.temp_dir_given ? options.temp_dir : "");

  std::vector<Objective> criteria;
  PropertyNames properties;
  if (!make_criteria(options.criterion, criteria, properties)) {
    std::cerr << "Failed to parse the user defined criteria '" << options.criterion << "'. Exiting."
              << std::endl;
    read_to_end(options);
    finish_process(1);
  }
  if (static_cast<size_t>(options.approx) > criteria.size()) {
    std::cerr << "Invalid value for --approx: '" << options.approx << "' (the criteria list has "
              << criteria.size() << (criteria.size() == 1 ? " criterion" : " criteria")
              << "). Exiting." << std::endl;
    read_to_end(options);
    finish_process(1);
  }
  if (options.explain) keep_version_properties(properties);
  encoder->set_lexicographic(criteria, properties);
  for (const Objective& o : criteria) settings->criteria.push_back(to_string(o, properties));
  std::cout << "# crit: ";
  print(criteria, properties, std::cout) << std::endl;

  // The run: read the document up to the end of its request, encode it,
  // solve the levels, give the answer, then read the rest of the input (a
  // writer may hold it open until it has the answer). A step that cannot go
  // on throws what went wrong and the run's status.
  auto* builder = new UnitBuilder(*encoder, *names, properties);
  DocumentReader reader(*input, *builder, properties);
  try {
    reader.read_request();
    encoder->encode();
    // from here a signal gives the best answer known
    set_signal_printer([writer] { writer->print_solution(); });
    encoder->solve();
    writer->report();
    reader.read_rest();
  } catch (const FatalError& e) {
    set_signal_printer(nullptr);
    if (!e.output.empty()) std::cout << e.output << std::flush;
    if (!e.message.empty()) std::cerr << e.message << std::endl;
    if (!options.output.empty() && !writer->answer_written())
      input->ignore(std::numeric_limits<std::streamsize>::max());
    finish_process(e.status);
  }

  set_signal_printer(nullptr);  // a late signal prints nothing more
  if (!options.output.empty() && !writer->answer_written()) {
    // an answer that could not be written
    input->ignore(std::numeric_limits<std::streamsize>::max());
    finish_process(1);
  }
  // with -o the status is the answer file's, whatever became of standard output
  finish_process(0, !options.output.empty());
}
