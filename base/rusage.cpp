// The process's CPU clock.
#include "base/rusage.h"

#include <ctime>

namespace RUSAGE {

double read_cpu_time() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace RUSAGE
