// The weighted lower-bound phase of MSU3 and BinC: the OLL method, "Unsatisfiability-
// based optimization in clasp" (ICLP 2012) and "Core-guided MaxSAT with
// soft cardinality constraints" (CP 2014).
//
// Before any bound is put in, the cores are shared cores: a core that holds
// only unrelaxed clauses and did not need the bound takes a share of its
// clauses' weights, as much as its lightest clause has left; the clauses
// left with nothing are relaxed, the others stay with what they have left
// and can be in later cores. A shared core K of n objects leaves every
// model paying its share once for each of K's objects it violates beyond
// the first: "more than m of K violated" (m = 1, 2, ...) is an object of
// its own, with the core's share as its weight, a soft clause appended
// after the level's own, on the output of a counter over K's violation
// literals. The level m + 1 object comes in once the level m one has been
// in a core.
//
// Invariant: shared_lb, the sum of the shares and of what the clauses
// falsified for good had left, is a lower bound of the optimum. The phase
// ends with a model; when it costs shared_lb it is optimal and the level
// closes there (close_at_lower_bound), else the objects leave and the
// engine's bound over the relaxed clauses takes over
// (end_lower_bound_phase).
#pragma once

#include <cstdint>
#include <vector>

#include "maxsat/wms_base.h"

class OLLPhase : public WMSAlgo {
 public:
  explicit OLLPhase(const EngineArgs& a);

  // Whether a weighted level went on past the lower-bound phase, under the
  // engine's bound.
  bool past_lower_bound_phase() const { return bounded; }
  // How many of the engine's bounds went in as adder networks.
  virtual size_t adder_bounds() const { return 0; }

 protected:
  friend class RelaxBound;  // the engines' bound reads the terms and adds its clauses

  // What the phase knows of each soft clause, the level's own first, the
  // card objects after them.
  struct SoftState {
    explicit SoftState(Weight weight) : residual(weight) {}
    Weight residual;              // its weight not shared out yet
    int64_t relax_var = 0;        // its relaxation variable, 0 for none
    std::vector<uint32_t> cores;  // the shared cores it is in
    bool hardened = false;        // made hard by harden
    // A variable true in every model that violates it (0 until one is
    // needed): for a clause of the level, a fresh variable in a hard copy of
    // the clause; for a card object, its counter output.
    int64_t violation = 0;
    int32_t card = -1;  // its card core, -1 for a clause of the level
  };
  std::vector<SoftState> soft_state;

  struct SharedCore {
    std::vector<uint64_t> clauses;
    Weight share;
    // Every model has a true relaxation variable among the relaxed clauses
    // of the core (its other clauses hold); not so once one of its clauses
    // is falsified for good.
    bool choice = true;
  };
  std::vector<SharedCore> shared_cores;
  struct CardCore {
    std::vector<int64_t> inputs;   // violation variables of the core's objects
    std::vector<int64_t> outputs;  // outputs[i]: more than i inputs true (up to a cap)
    Weight share;
    size_t levels = 0;  // objects made so far: "more than 1" ... "more than levels"
  };
  std::vector<CardCore> card_cores;

  Weight shared_lb = 0;
  Weight removed_cost = 0;              // weight of the clauses falsified for good, part of cost
  std::vector<Weight> relaxed_weights;  // parallel to relax_vars
  bool bounded = false;                 // a bound has been put in: the phase is over

  // Weighted: the weight of the soft clauses the oracle's model falsifies
  // (by their own literals), with that of the clauses falsified for good.
  Weight model_cost() const;
  // Weighted: every model falsifies a clause of each shared core, so one
  // that falsifies clause c costs at least shared_lb + its residual. With a
  // model of cost ub known, a clause whose residual is more than
  // ub - shared_lb holds in every model that is not worse: it becomes hard.
  void harden(Weight ub);

  // An unweighted core of one unrelaxed clause that did not need the bound:
  // the clause is falsified for good and its cost kept apart. False when the
  // core is not such a core.
  bool take_unit_core() override;
  // A shared core (see above), or else every clause of the core not
  // relaxed yet is relaxed.
  void relax_unsat_core() override;
  void relax(uint64_t c);
  // Told of each relaxation variable as it is made.
  virtual void on_relaxed(uint64_t /*c*/, uint64_t /*r*/) {}
  // When the model that ends the phase (ub, its model_cost) costs the lower
  // bound: the level is solved; true then.
  bool close_at_lower_bound(Weight ub);
  // The objects leave: the bound is over the level's own clauses.
  void end_lower_bound_phase();
  // The level's cores found without a bound, up to a first model.
  void cores_without_bound() { core_loop(false, false); }

  bool card_object(uint64_t c) const { return c >= original_count; }
  std::vector<Weight> original_weights() const {
    const auto end = weights.begin() + static_cast<std::ptrdiff_t>(original_count);
    return std::vector<Weight>(weights.begin(), end);
  }
  // Counters (encodings/totalizer) whose clauses join the hard ones.
  std::vector<int64_t> count(const std::vector<int64_t>& a, const std::vector<int64_t>& b,
                             size_t cap = SIZE_MAX);
  std::vector<int64_t> count_range(const std::vector<int64_t>& in, size_t from, size_t to,
                                   size_t cap = SIZE_MAX);

  bool terms_stale = false;  // a shared core changed since the engine last read them

 private:
  int64_t violation_variable(uint64_t c);
  void add_card_core(const std::vector<uint64_t>& core, Weight share);
  void add_card_level(size_t k);

  const bool closes_at_lower_bound;  // EngineArgs::close_at_lower_bound
  const size_t original_count;       // the level's own soft clauses
};
