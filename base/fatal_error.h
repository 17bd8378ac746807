// The run cannot go on. Library code throws this with what is wrong and the
// exit status; the driver says it once (the lines for standard output, then
// the message on standard error) and ends the process with the status. Every
// step of a run is on the main thread, so it always reaches the driver.
#pragma once

#include <exception>
#include <string>

class FatalError : public std::exception {
 public:
  explicit FatalError(int status, std::string message = "", std::string output = "")
      : status(status), message(std::move(message)), output(std::move(output)) {}
  const char* what() const noexcept override { return message.c_str(); }

  int status;           // the process's exit status
  std::string message;  // standard error's lines, without the last line end; may be empty
  std::string output;   // written as it stands to standard output first; may be empty
};

// A document the program refuses: a number out of range, a duplicate stanza,
// sums that do not fit.
inline FatalError input_error(const std::string& what) {
  return FatalError(1, "Error in parsing the input file:" + what + "\nTerminating.");
}
