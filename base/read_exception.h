// The one exception type of the system: an input error found by a parser action.
#pragma once

#include <exception>
#include <string>

class ReadException : public std::exception {
 public:
  explicit ReadException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
