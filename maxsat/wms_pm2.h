// The PM2 engine: "On solving MaxSAT through SAT" (CCIA 2009).
//
// Invariant: cost is the number of cores found, a lower bound of the
// optimum; every cover's bound admits exactly as many true relaxation
// variables as cores it merged. Ends at the first model, of cost the optimum.
//
// For unweighted levels: a soft clause gets one relaxation
// variable, the first time it is in a core. Relaxation variables are grouped
// into covers, each with the number of cores merged into it as the bound of
// "at most that many true". A new core starts a cover with bound 1 and takes
// in every cover it shares a variable with, whose constraint goes; the merged
// cover's constraint comes in. The "pm2l" variant also adds, per core, that
// at least as many of its variables are true as there are cores within it.
#pragma once

#include <vector>

#include "maxsat/wms_base.h"

struct PM2Cover {
  explicit PM2Cover(std::vector<int64_t> vars) : rvars(std::move(vars)) {}
  bool intersects(const PM2Cover& other) const;
  void merge_with(const PM2Cover& other);

  std::vector<int64_t> rvars;  // sorted, no repeats
  WMSAlgo::ClauseGroup constraint;
  int64_t bound = 1;
};

class WPM2 : public WMSAlgo {
 public:
  // Ends the process with status 1 when the level is weighted.
  // variant: at-least constraints per core (pm2l)
  explicit WPM2(const EngineArgs& a);
  ~WPM2() override;

 protected:
  PM2Cover* update_covers();
  void add_atmost_constraint(PM2Cover* cover);
  void add_atleast_constraint();

  std::vector<int64_t> core_rvars;          // of the last relaxed core, sorted
  std::vector<std::vector<int64_t>> cores;  // core_rvars of every bounded core
  std::vector<PM2Cover*> covers;            // pairwise disjoint
  bool with_atleast;

  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;
  void split_unsat_core(Weight& minimum) override;

 private:
  void merge_covers(const std::vector<size_t>& indices, PM2Cover* cover);
  void bound_core();

  // Relaxed cores not bounded yet: one in the main loop, all those of the
  // lower-bound phase before its single bounding call.
  std::vector<std::vector<int64_t>> pending;
};
