// What every core-guided engine is made from: the level's clauses and
// weights, the id allocator, and the settings of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/weight.h"
#include "clauses/id_manager.h"
#include "clauses/sat_types.h"

struct EngineArgs {
  sat::ClauseList& hard;
  sat::ClauseList& soft;
  std::vector<Weight>& weights;
  IDManager& ids;
  double timeout;  // CPU seconds, -1 for none
  bool calc_lb, rel_polar, verbose;
  bool variant =
      false;  // the mode's second form: pm2l's at-least constraints, bincb's biased split
  // false (for tests): a weighted level of msu3, binc and bincb never closes
  // at the lower bound, so that it goes on through the weighted bound
  bool close_at_lower_bound = true;
  // The most nodes a weighted bound's decision diagram may have; past it an
  // adder network of the same meaning takes its place.
  size_t diagram_node_limit = 200000;
  // msu1: give the level up (gave_up) once its cores have split more soft
  // clauses (a weighted level) or made more relaxation variables (an
  // unweighted one) than the level has soft clauses, the sign of cores that
  // overlap without end (weights spread out, or many ways to meet one
  // need); the driver then solves it with another engine.
  bool give_up_on_growth = false;
  // false: no level comes after this one, so append_level_as_hard need not
  // make the optimum hard (engines whose level is not hard by itself skip
  // building the bound that would keep it).
  bool level_followed = true;
};
