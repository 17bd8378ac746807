// The MSU3 engine: "On using unsatisfiability for solving maximum
// satisfiability" (arXiv:0712.1097, 2007). Weighted levels start with the OLL
// method's lower-bound phase (maxsat/oll_phase.h).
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
// the relaxed weights. A weighted level starts with the lower-bound phase of
// shared cores and cardinality objects, which mostly ends with a model that
// costs the lower bound; the level then closes there, without the bound.
#pragma once

#include <cstdint>
#include <memory>

#include "encodings/diagram_bound.h"
#include "maxsat/oll_phase.h"

class WMSU3 : public OLLPhase {
 public:
  explicit WMSU3(const EngineArgs& a) : OLLPhase(a), node_limit(a.diagram_node_limit) {}

  sat::lbool solve() override;
  // Whether a weighted level went on past the lower-bound phase, under the
  // bound.
  bool past_lower_bound_phase() const { return bounded; }
  // How many bounds went in as adder networks (past the diagram's node limit).
  size_t adder_bounds() const { return adders; }

 protected:
  // The bound at the current cost over every relaxation variable.
  void add_relax_constraint();

  ClauseGroup prev_constraint;  // the bound in force

  // Unweighted: outputs of a counter over the first `counted` relaxation
  // variables; output i is true when more than i of them are.
  std::vector<int64_t> counter;
  size_t counted = 0;
  // Weighted, the bound's terms (literal, weight, choice): a relaxed clause
  // weighs its share in each of its shared cores (its literal in that core's
  // choice) and what it has left; a choice is a core that has a true
  // literal in every model.
  std::vector<int64_t> term_lits, term_weights;
  std::vector<int32_t> term_choice;
  // Weighted: the diagram of the bound over the current relaxation variables.
  std::unique_ptr<DiagramBound> diagram;
  ClauseGroup diagram_nodes;          // its node clauses
  int64_t overflow_cost = INT64_MAX;  // least bound whose diagram was too large
  const size_t node_limit;            // EngineArgs::diagram_node_limit
  size_t adders = 0;
  // Weighted: whether the bound at cost c fits a decision diagram (beyond
  // the node limit it would be an adder network, on which SAT calls crawl).
  bool bound_fits(int64_t c);

  DiagramBound& current_diagram();
  void drop_diagram();  // with its node clauses
  void make_terms();
  void on_relaxed(uint64_t c, uint64_t r) override;
  void extend_counter();

  void bound_unsat_cores(bool last_only) override;
  bool on_model(bool bound) override;
  bool process_unsat_core(bool bound) override;
  int64_t calc_unsat_core_w() override;
  void split_unsat_core(int64_t&) override {}
};
