// Helpers for tests of the CUDF reader: token lists and a recording action object.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "base/common_types.h"
#include "base/fatal_error.h"
#include "cudf/lexer.h"
#include "cudf/parser.h"

// The names of the tests' units, and the arena of the units and their lists;
// they live as long as the process.
NameTable& test_names();
Arena& test_arena();

// "KIND" or "KIND(text)" per token up to the end of input.
std::vector<std::string> tokens_of(const std::string& document,
                                   const std::vector<std::string>& sizes = {},
                                   const std::vector<std::string>& attrs = {});

// What tokenizing the document to its end threw (status -1 when nothing).
FatalError tokenizing_error(const std::string& document,
                            const std::vector<std::string>& attrs = {});

// Records every action as a line of text.
class RecordingParser : public Parser {
 public:
  RecordingParser() : Parser(test_names()) {}
  void start_package() override;
  void close_package() override { log.push_back("close_package"); }
  void end_processed_package_version() override;
  void close_universe() override { log.push_back("close_universe"); }
  void close_input() override { log.push_back("close_input"); }
  void package_provides() override;
  void package_conflicts() override;
  void package_depends() override;
  void package_recommends() override;
  void package_keep() override;
  void package_installed(bool value) override;
  void package_size(unsigned long index, long long value) override;
  void package_attr(unsigned long index, char* text) override;
  void request_install() override;
  void request_remove() override;
  void upgrade() override;

  std::vector<std::string> log;
};

// A document read as the program reads it: the request stanza, then the
// rest; what the error that ended it (if any) threw.
struct ReadSteps {
  int status = 0;             // 0, or the error's status
  bool request_read = false;  // the request stanza was read to its end
  std::string output;         // the error's standard output
  std::string message;        // the error's standard error
};
ReadSteps read_in_steps(const std::string& document, Parser& actions,
                        const PropertyNames& properties);

struct ParseOutcome {
  int result = -1;            // 0, or the status of the error that ended the parse
  bool request_read = false;  // the request stanza was read to its end
  std::string out;            // what the error has for standard output
  std::vector<std::string> log;
  std::string error;  // the error's message for standard error
};

// Reads document with a RecordingParser as the program does (up to the end of
// the request stanza, then the rest), with the given registered properties.
ParseOutcome parse_document(const std::string& document, const std::vector<std::string>& sizes = {},
                            const std::vector<std::string>& attrs = {});
