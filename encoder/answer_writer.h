// The answer of a run: the CUDF solution document (or the failure lines) on
// standard output and into the answer file, once, then the explanations.
#pragma once

#include <ostream>
#include <string>

#include "encoder/encoder.h"

struct AnswerSettings {
  std::ostream* output = nullptr;  // null: standard output
  std::string answer_file;         // -o: where the answer goes; empty: nowhere
  // After a failure, the chain that makes it (the encoding must be explained):
  // on standard output when explain_on_stdout, on standard error with an
  // answer file.
  bool explain_failure = false;
  bool explain_on_stdout = false;
  // After a solution, why each installed package that goes does (the
  // encoding's relations must be explained too), within explain_seconds of
  // processor time.
  bool explain_changes = false;
  double explain_seconds = 5.0;
};

class AnswerWriter {
 public:
  AnswerWriter(const Encoder& encoder, const AnswerSettings& settings)
      : encoder(encoder), settings(settings) {}

  // The answer once the levels are solved: the solution document (with -vv,
  // and to the answer file; FAIL at every verbosity), then the explanations
  // asked for.
  void report();
  // Prints the solution document (or the failure lines) once per run: on
  // standard output unless to_stdout is false, and into the answer file when
  // there is one. Safe from the signal reaction.
  void print_solution(bool to_stdout = true);
  // The answer file holds the answer.
  bool answer_written() const { return written; }

 private:
  const Encoder& encoder;
  const AnswerSettings settings;
  bool printed = false;
  bool written = false;
};
