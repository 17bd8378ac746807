// The implicit hitting set engine: "Solving MAXSAT by solving a sequence of
// simpler SAT instances" (CP 2011), with the hitting sets of "Exploiting
// the power of MIP solvers in MAXSAT" (SAT 2013) computed by a branch and
// bound over the linear relaxation (maxsat/hitting_sets.h), and the cheap
// hitting sets of "Postponing optimization to speed up MAXSAT solving"
// (CP 2013).
//
// The SAT oracle only ever sees the level's clauses, each soft clause under
// its blocking variable: no relaxation, no bound. A core is a set of soft
// clauses of which every model falsifies one; the lightest set of soft
// clauses that meets every core found (a hitting set) weighs at most the
// optimum. A SAT call that assumes every soft clause outside a hitting set
// either finds a model, whose cost is at most the hitting set's weight, or
// a new core that no hitting set so far has met. Sums of weights are
// settled by the relaxation of the hitting set problem, where the
// core-guided engines make the SAT solver refute them clause by clause:
// levels with many distinct weights ("at least k of n" with sizes) take
// milliseconds here and minutes there.
//
// Invariant: lb <= optimum <= ub, lb the weight of the last lightest
// hitting set, ub the cost of the best model found (kept as the answer).
// Ends when they meet. The level is then kept for the next one by its soft
// clauses under their blocking variables, made hard, with "the blocked
// clauses weigh at most the optimum" over the blocking variables.
#pragma once

#include <vector>

#include "maxsat/hitting_sets.h"
#include "maxsat/wms_base.h"

class WIHS : public WMSAlgo {
 public:
  explicit WIHS(const EngineArgs& a);

  sat::lbool solve() override;
  // The hard clauses, the soft clauses under their blocking variables and
  // the bound on the blocked weight (built here, on the first call; only
  // when a level follows).
  void append_level_as_hard(sat::ClauseList& out) override;

 protected:
  // The base's core loop is not used.
  void relax_unsat_core() override {}
  void bound_unsat_cores(bool) override {}
  void split_unsat_core(Weight&) override {}

 private:
  enum class Calls { cores, model, stopped, unsatisfiable };
  // SAT calls that assume every soft clause outside chosen, each core found
  // (made smaller, then given to the hitting sets) taken out of the
  // assumptions for the next call, up to a model (which may lower ub).
  Calls find_cores(const std::vector<uint32_t>& chosen);
  // Drops clauses of the core while the rest still cannot hold together,
  // within a small budget of SAT calls.
  void shrink_core(std::vector<uint32_t>& core);
  void take_model();
  // The weight of the soft clauses the oracle's model falsifies.
  Weight model_cost() const;
  // The process CPU time at which the budget is spent; -1: none.
  double deadline() const { return timeout < 0 ? -1.0 : start_time + timeout; }
  void print_bounds(const char* what) const;

  HittingSets hitting_sets;
  Weight lb = 0;
  Weight ub = WEIGHT_MAX;
  std::vector<sat::lbool> best_model;
  const bool level_followed;   // EngineArgs::level_followed
  bool level_bounded = false;  // append_level_as_hard has put the bound in
};
