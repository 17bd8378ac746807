// What the lexicographic drivers and their engines take from the command
// line: the driver fills it once, with the mode already looked up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/weight.h"
#include "maxsat/modes.h"

// What a level's cost means as the value of its criterion, as evaluated on
// the answer: cost + offset when minimised, offset - cost when maximised.
// Every value of a criterion fits in 64 bits (the encoder refuses one whose
// values may not), its cost need not.
struct LevelValue {
  bool maximise = false;
  Weight offset = 0;
  int64_t of(Weight cost) const {
    return static_cast<int64_t>(maximise ? offset - cost : cost + offset);
  }
};

struct LevelSettings {
  const Mode* mode = find_mode("msu1");  // the engine of each level, or sat4j's driver
  int approx = 0;                        // last levels approximated by the MCS tool
  std::string approx_args;               // extra arguments of the MCS tool
  bool calc_lb = false;                  // compute lower bounds in the engines
  bool rel_polar = false;                // relaxation variables start false
  int timeout_approx = 5;                // wall-clock seconds of the approximation phase
  float timeout_exact = 0;               // CPU seconds of the exact phase; 0 = none
  bool use_tavok_lib = false;            // skip the approximation phase
  int verbosity = 0;
  std::vector<std::string> criteria;  // each level's criterion as printed, for messages
  bool close_at_lower_bound = true;   // EngineArgs::close_at_lower_bound (tests)
  // Each level's cost as the value of its criterion (a level without an
  // entry shows its cost).
  std::vector<LevelValue> values;
  int64_t value_of(uint64_t level, Weight cost) const {
    return level < values.size() ? values[level].of(cost) : static_cast<int64_t>(cost);
  }
};
