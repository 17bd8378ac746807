// The MSU3 engine: "On using unsatisfiability for solving maximum
// satisfiability" (arXiv:0712.1097, 2007). Weighted levels start with the OLL
// method's lower-bound phase (ICLP 2012; "Core-guided MaxSAT with soft
// cardinality constraints", CP 2014).
//
// Invariant: cost is a lower bound of the optimum (the shares of the shared
// cores plus the weight falsified for good, or a cost the bound has proven
// too low); under the bound every model has relaxed weight at most cost.
// Ends at the first model under the bound, whose cost is the optimum.
//
// A soft clause gets one relaxation variable, the first time
// it is in a core, and a single bound over all relaxation variables so far
// keeps their weight within the current cost. After every core the bound is
// replaced by one with the raised cost. Unweighted, the bound is a unit on the
// output of a counter that grows with the relaxation variables; weighted, a
// weighted at-most constraint whose cost moves through the reachable sums of
// the relaxed weights. A weighted level starts with a lower-bound phase of
// shared cores and cardinality objects (below), which ends with a model that
// costs the lower bound; the level then closes there, without the bound.
#pragma once

#include <cstdint>
#include <memory>

#include "encodings/diagram_bound.h"
#include "maxsat/wms_base.h"

class WMSU3 : public WMSAlgo {
 public:
  explicit WMSU3(const EngineArgs& a)
      : WMSAlgo(a),
        closes_at_lower_bound(a.close_at_lower_bound),
        residual(a.weights),
        relax_var_of(a.weights.size(), 0),
        cores_of(weights.size()),
        hardened(weights.size(), false),
        original_count(weights.size()),
        violation_of(weights.size(), 0),
        card_of(weights.size(), -1) {}

  sat::lbool solve() override;
  // The bound at the current cost over every relaxation variable.
  void add_relax_constraint();

  std::vector<int64_t> relaxed_weights;  // parallel to relax_vars
  ClauseGroup prev_constraint;           // the bound in force

  // Unweighted: outputs of a counter over the first `counted` relaxation
  // variables; output i is true when more than i of them are.
  std::vector<int64_t> counter;
  size_t counted = 0;
  int64_t removed_cost = 0;  // weight of the clauses falsified for good, part of cost
  // Weighted: a core that holds only unrelaxed clauses and did not need the
  // bound is a core of the level itself. It takes a share of its clauses'
  // weights, as much as its lightest clause has left; the clauses left with
  // nothing are relaxed, the others stay as they are with what they have
  // left, and can be in later cores. The shares add up to a lower bound.
  struct SharedCore {
    std::vector<uint64_t> clauses;
    int64_t share;
    // Every model has a true relaxation variable among the relaxed clauses
    // of the core (its other clauses hold); not so once one of its clauses
    // is falsified for good.
    bool choice = true;
  };
  std::vector<SharedCore> shared_cores;
  // Weighted, before the bound: a shared core K of n objects leaves every
  // model paying its share once for each of K's objects it violates beyond
  // the first. "More than m of K violated" (m = 1, 2, ...) is an object of
  // its own, with the core's share as its weight: a soft clause, appended
  // after the level's own, on the output of a counter over K's violation
  // literals. The level m + 1 object comes in once the level m one has been
  // in a core. These objects take part in the shared cores only; when the
  // phase closes the level, those with weight left become hard, and should
  // it end above its bound instead, they leave when the bound comes in.
  struct CardCore {
    std::vector<int64_t> inputs;   // violation variables of the core's objects
    std::vector<int64_t> outputs;  // outputs[i]: more than i inputs true (up to a cap)
    int64_t share;
    size_t levels = 0;  // objects made so far: "more than 1" ... "more than levels"
  };
  std::vector<CardCore> card_cores;
  const bool closes_at_lower_bound;  // EngineArgs::close_at_lower_bound
  std::vector<int64_t> residual;  // per soft clause: its weight not shared out yet
  // The lower bound from the shared cores' shares and what is left of the
  // weights of the clauses falsified for good.
  int64_t shared_lb = 0;
  // Weighted, the bound's terms (literal, weight, choice): a relaxed clause
  // weighs its share in each of its shared cores (its literal in that core's
  // choice) and what it has left; a choice is a core that has a true
  // literal in every model.
  std::vector<int64_t> term_lits, term_weights;
  std::vector<int32_t> term_choice;
  bool bounded = false;  // a bound has been put in
  // Weighted: the diagram of the bound over the current relaxation variables.
  std::unique_ptr<DiagramBound> diagram;
  ClauseGroup diagram_nodes;  // its node clauses
  int64_t overflow_cost = INT64_MAX;  // least bound whose diagram was too large
  // Weighted: whether the bound at cost c fits a decision diagram (beyond
  // the node limit it would be an adder network, on which SAT calls crawl).
  bool bound_fits(int64_t c);
  // Weighted: the weight of the soft clauses the oracle's model falsifies
  // (by their own literals), with that of the clauses falsified for good.
  int64_t model_cost() const;
  // Weighted: every model falsifies a clause of each shared core, so one
  // that falsifies clause c costs at least shared_lb + residual[c]. With a
  // model of cost ub known, a clause whose residual is more than
  // ub - shared_lb holds in every model that is not worse: it becomes hard.
  void harden(int64_t ub);

 protected:
  // An unweighted core of one unrelaxed clause that did not need the bound:
  // the clause is falsified for good and its cost kept apart. False when the
  // core is not such a core.
  bool take_unit_core();
  DiagramBound& current_diagram();
  void drop_diagram();  // with its node clauses
  void relax(uint64_t c);
  void make_terms();
  std::vector<int64_t> relax_var_of;  // per soft clause: its relaxation variable, 0 for none
  std::vector<std::vector<uint32_t>> cores_of;  // per soft clause: its shared cores
  std::vector<bool> hardened;  // per soft clause: made hard by harden
  // The soft clauses of the level come first; the objects of the card cores
  // after them.
  size_t original_count;
  // Per soft clause: a variable true in every model that violates it (0
  // until one is needed): for a clause of the level, a fresh variable in a
  // hard copy of the clause; for a card object, its counter output.
  std::vector<int64_t> violation_of;
  std::vector<int32_t> card_of;  // per soft clause: its card core, -1 for a clause of the level
  bool card_object(uint64_t c) const { return c >= original_count; }
  int64_t violation_variable(uint64_t c);
  void add_card_core(const std::vector<uint64_t>& core, int64_t share);
  void add_card_level(size_t k);
  // The objects leave: the bound is over the level's own clauses.
  void end_lower_bound_phase();
  // When the model that ends the lower-bound phase costs the lower bound
  // (ub, its model_cost): the level is solved; true then.
  bool close_at_lower_bound(int64_t ub);
  std::vector<int64_t> original_weights() const {
    const auto end = weights.begin() + static_cast<std::ptrdiff_t>(original_count);
    return std::vector<int64_t>(weights.begin(), end);
  }
  bool terms_stale = false;  // a shared core changed: the terms are made again
  void extend_counter();
  std::vector<int64_t> count(const std::vector<int64_t>& a, const std::vector<int64_t>& b,
                             size_t cap = SIZE_MAX);
  std::vector<int64_t> count_range(const std::vector<int64_t>& in, size_t from, size_t to,
                                   size_t cap = SIZE_MAX);

  bool process_unsat_core(bool bound) override;
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;
  void solve_loop_w(bool bound) override;
  int64_t calc_unsat_core_w() override;
  void split_unsat_core(int64_t&) override {}
};
