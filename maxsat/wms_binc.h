// The BinC engine: "Core-guided binary search algorithms for maximum
// satisfiability" (AAAI 2011).
//
// Invariant: lb < optimum <= ub, ub the cost of the best model found (saved
// as the answer). Ends when lb + 1 == ub: the saved model is optimal.
//
// Bisection on the cost between a lower bound the optimum is
// known to exceed and the cost of the best model found, with the relaxation
// of the lower-bound phase and the bound of MSU3 (maxsat/relax_bound.h). A satisfiable step lowers
// the upper bound to the model's cost; an unsatisfiable one relaxes the new soft clauses of its
// core or, when there are none, raises the lower bound. "bincb" biases the split point by how often
// each answer came back.
#pragma once

#include "maxsat/oll_phase.h"
#include "maxsat/relax_bound.h"

class WBinC : public OLLPhase {
 public:
  // variant: the biased split point (bincb)
  explicit WBinC(const EngineArgs& a)
      : OLLPhase(a), relax_bound(*this, a.diagram_node_limit), biased(a.variant) {
    ub = top_weight;
  }

  sat::lbool solve() override;
  size_t adder_bounds() const override { return relax_bound.adder_bounds(); }

 protected:
  Weight get_updated_midcost() const;
  // The weight of the relaxed clauses whose relaxation variable is true in
  // the oracle's model, and of the clauses falsified for good.
  Weight get_assignment_cost() const;

  RelaxBound relax_bound;               // over every relaxation variable, at the middle cost
  std::vector<sat::lbool> saved_model;  // of the best model found
  Weight lb = -1;
  Weight ub;
  bool biased;
  unsigned sat_count = 1;
  unsigned unsat_count = 1;

  bool process_unsat_core(bool bound) override;
  void on_relaxed(uint64_t c, uint64_t r) override { relax_bound.on_relaxed(c, r); }
  // The bound at the current cost (ending the lower-bound phase first).
  void bound_unsat_cores(bool) override { relax_bound.replace_at_cost(); }
  // Cores move the bounds in bisect; no core is split.
  void split_unsat_core(Weight&) override {}

 private:
  // The bisection between lb and ub, each step one SAT call under the bound
  // at the middle cost; ends with the saved model restored.
  void bisect();
  // Relaxes the core; true when a clause was relaxed that was not before.
  bool relax_unsat_core_();
  void save_sat_state();
  void restore_sat_state();
  Weight take_model();

  bool relaxed_new = false;
  Weight fit_step = 64;  // weighted: the widest step tried first
};
