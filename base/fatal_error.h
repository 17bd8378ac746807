// The run cannot go on. Library code says what is wrong (on standard error,
// or the lexer's line on standard output) and throws this; the driver ends the
// process with the status. Every step of a run is on the main thread, so it
// always reaches the driver.
#pragma once

#include <exception>

class FatalError : public std::exception {
 public:
  explicit FatalError(int status) : status(status) {}
  const char* what() const noexcept override { return "the run cannot go on"; }

  int status;  // the process's exit status
};
