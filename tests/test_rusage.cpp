// Run-time utilities: the CPU clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/rusage.h"

namespace {

// A 0.2 s sleep may add under 0.1, which a wall clock in seconds would exceed.
TEST(RunTime, CpuClockCountsWorkNotSleep) {
  const double t0 = RUSAGE::read_cpu_time();
  // volatile forces each store, so the loop cannot be optimised away.
  volatile unsigned long sink = 0;
  for (unsigned long i = 0; i < 50000000ul; ++i) sink = sink + i;
  const double t1 = RUSAGE::read_cpu_time();
  EXPECT_GT(t1, t0);
  usleep(200000);
  const double t2 = RUSAGE::read_cpu_time();
  EXPECT_LT(t2 - t1, 0.1);
}

}  // namespace
