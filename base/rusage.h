// Process-wide run-time helper: the one CPU clock of the program, for the
// time budgets of the engines and the timing lines alike.
#pragma once

namespace RUSAGE {
// Processor time of this process (every thread), in seconds.
double read_cpu_time();
}  // namespace RUSAGE
