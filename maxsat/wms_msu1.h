// The default engine, MSU1 / WPM1: "On solving the partial MAX-SAT problem"
// (SAT 2006) and "Solving (weighted) partial MaxSAT through satisfiability
// testing" (SAT 2009).
//
// Every soft clause of a core gets a fresh relaxation variable, and at most
// one relaxation variable of each core may be true. Weighted cores are first
// split: clauses heavier than the core's minimum weight keep the minimum and
// a clone carries the rest.
//
// Invariant of the loop: cost is the sum of the cores' minimum weights, a
// lower bound of the optimum. Before each SAT call the hard clauses and the
// relaxed soft clauses admit exactly the assignments of the level's hard
// clauses; the call assumes every unrelaxed soft clause. Ends at the first
// model, whose cost is then the optimum (or with the hard clauses
// unsatisfiable, or out of budget).
#pragma once

#include <algorithm>

#include "maxsat/wms_base.h"

class WMSU1 : public WMSAlgo {
 public:
  explicit WMSU1(const EngineArgs& a)
      : WMSAlgo(a), growth_limit(a.give_up_on_growth ? std::max<size_t>(64, a.soft.size()) : 0) {}
  // Weighted: the clauses split; unweighted: the relaxation variables made.
  bool gave_up() const override {
    return growth_limit != 0 && (weighted ? splits : relax_vars.size()) > growth_limit;
  }

 protected:
  // Adds "at most one of lits is true" to the hard clauses.
  void bound_unsat_core(const LitVector& lits);

  std::vector<int> core_ends{0};
  const size_t growth_limit;  // 0: never give up
  size_t splits = 0;          // soft clauses split so far
  int last_bounded = 0;

  bool plain_unit_cores() const override { return true; }
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;
  void split_unsat_core(Weight& minimum) override;
};
