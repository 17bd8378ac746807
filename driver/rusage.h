// Process-wide run-time helpers: the user CPU clock and the fatal internal abort.
#pragma once

#include <iostream>

#include "driver/process.h"

namespace RUSAGE {
// User processor time of this process, in seconds.
double read_cpu_time();
}  // namespace RUSAGE

// For internal requests that nothing serves: report on standard output (among
// the solver's lines) and end the run with status 5.
template <typename Message>
[[noreturn]] void tool_abort(Message message) {
  std::cout << "ERROR: " << message << std::endl;
  finish_process(5);
}
