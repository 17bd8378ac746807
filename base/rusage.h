// Process-wide run-time helper: the user CPU clock.
#pragma once

namespace RUSAGE {
// User processor time of this process, in seconds.
double read_cpu_time();
}  // namespace RUSAGE

