// The modes of the -m option, in the order the usage text lists them: all
// there is to know about each. Its driver says which solver wrapper a run
// gets (make_wrapper in wrappers/) and which lexicographic driver serves the
// levels; its maker, how the engine of one level is made. Adding an engine
// means its file pair (a class made from EngineArgs), one row in this table
// and its source in the build; the modes with a driver of their own (zorbic,
// sat4j) need no maker. README.md and the man page name every row (a test
// checks).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "maxsat/engine_args.h"

class WMSAlgo;  // maxsat/wms_base.h: only the makers need the whole class

enum class LevelDriver {
  CORE_GUIDED,  // BMOExt: one core-guided engine per level, then approximation
  SAT4J,        // the outside pseudo-Boolean solver
  ZORBIC,       // the Zorbic wrapper and solvers
};

using EngineMaker = std::unique_ptr<WMSAlgo> (*)(const EngineArgs&);

struct Mode {
  const char* name;
  LevelDriver driver;
  EngineMaker make;      // the engine of a core-guided mode; null: not built yet
  bool weighted = true;  // false: a weighted level ends the run (status 1)
  bool variant = false;  // the engine's second form (EngineArgs::variant)
  // The core-guided mode whose engine solves the levels again for the
  // explanations; null: this mode's own.
  const char* solves_again = nullptr;
  // The mode whose engine takes over a level that this one's gives up
  // (WMSAlgo::gave_up); null: none.
  const char* falls_back_to = nullptr;
  // The one that takes over instead when the level is small and its weights
  // spread out (spread_weights); null: falls_back_to's.
  const char* falls_back_spread = nullptr;
  bool built() const { return make != nullptr || driver != LevelDriver::CORE_GUIDED; }
  // The engine of a core-guided mode for one level, in the row's variant.
  std::unique_ptr<WMSAlgo> engine(EngineArgs args) const;
  // The core-guided mode that solves again for the explanations.
  const Mode* again() const;
};

// Whether a level of these weights is small and its weights spread out:
// at most kSpreadLevelLimit soft clauses, at least half of their weights
// distinct. There the sums of weights that a core-guided engine must refute
// one by one are what the implicit hitting set engine settles at once; on
// levels of few distinct weights its hitting sets are many and alike.
constexpr size_t kSpreadLevelLimit = 1000;
bool spread_weights(const std::vector<Weight>& weights);

// Every mode, in usage order.
const std::vector<Mode>& modes();
// The mode of that name, or null.
const Mode* find_mode(const std::string& name);
// The names of the core-guided modes that work, in table order.
std::vector<std::string> core_guided_modes();
// The modes that work, separated by ", ".
std::string working_modes();
// The modes that work and take weighted levels, separated by ", ".
std::string weighted_modes();
// All mode names, separated by ", ", as the usage text lists them.
std::string all_modes();
