// User CPU clock.
#include "base/rusage.h"

#include <sys/resource.h>

namespace RUSAGE {

double read_cpu_time() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec) / 1000000.0;
}

}  // namespace RUSAGE
