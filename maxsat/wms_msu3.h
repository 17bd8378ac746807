// The MSU3 engine: a soft clause gets one relaxation variable, the first time
// it is in a core, and a single bound over all relaxation variables so far
// keeps their weight within the current cost. After every core the bound is
// replaced by one with the raised cost. Unweighted, the bound is a unit on the
// output of a counter that grows with the relaxation variables; weighted, a
// weighted at-most constraint whose cost moves through the reachable sums of
// the relaxed weights.
#pragma once

#include <memory>

#include "encodings/diagram_bound.h"
#include "maxsat/wms_base.h"

class WMSU3 : public WMSAlgo {
 public:
  WMSU3(sat::ClauseList& hard, sat::ClauseList& soft, std::vector<int64_t>& weights,
        IDManager& ids, double timeout, bool calc_lb, bool determ, bool rel_polar, bool verbose)
      : WMSAlgo(hard, soft, weights, ids, timeout, calc_lb, determ, rel_polar, verbose) {}

  // The bound at the current cost over every relaxation variable.
  void add_relax_constraint();

  std::vector<int64_t> relaxed_weights;  // parallel to relax_vars
  ClauseGroup prev_constraint;           // the bound in force

  // Unweighted: outputs of a counter over the first `counted` relaxation
  // variables; output i is true when more than i of them are.
  std::vector<int64_t> counter;
  size_t counted = 0;
  int64_t removed_cost = 0;  // weight of the clauses falsified for good, part of cost
  // A lower bound on the optimum from disjoint cores: the sum, over the cores
  // that held only unrelaxed clauses and did not need the bound, of the
  // lightest clause of each. Such a core is a core of the level itself, and
  // it shares no clause with an earlier one (those were relaxed).
  int64_t disjoint_lb = 0;
  // Parallel to relax_vars: the disjoint core the variable was relaxed in
  // (-1: another core); each such core has a true relaxation variable in
  // every model.
  std::vector<int32_t> relax_choice;
  int32_t choices = 0;
  bool bounded = false;  // a bound has been put in
  // Weighted: the diagram of the bound over the current relaxation variables.
  std::unique_ptr<DiagramBound> diagram;
  ClauseGroup diagram_nodes;  // its node clauses
  int64_t overflow_cost = INT64_MAX;  // least bound whose diagram was too large
  // Weighted: whether the bound at cost c fits a decision diagram (beyond
  // the node limit it would be an adder network, on which SAT calls crawl).
  bool bound_fits(int64_t c);

 protected:
  // An unweighted core of one unrelaxed clause that did not need the bound:
  // the clause is falsified for good and its cost kept apart. False when the
  // core is not such a core.
  bool take_unit_core();
  DiagramBound& current_diagram();
  void drop_diagram();  // with its node clauses
  void extend_counter();
  std::vector<int64_t> count(const std::vector<int64_t>& a, const std::vector<int64_t>& b);
  std::vector<int64_t> count_range(size_t from, size_t to);

  bool process_unsat_core(bool bound) override;
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;
  void solve_loop_w(bool bound) override;
  int64_t calc_unsat_core_w() override;
  void split_unsat_core(int64_t&) override {}
};
