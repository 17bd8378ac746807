// The bound over an engine's relaxation variables at a cost, which msu3 and
// binc put in once their lower-bound phase is over: "the relaxed clauses
// weigh at most k". Unweighted, a unit on an output of a counter that grows
// with the relaxation variables (its clauses stay for good). Weighted, a
// unit on the root of a decision diagram over the bound's terms, which grows
// with the cost and with the relaxation variables instead of being built
// again (encodings/diagram_bound.h); past the diagram's node limit, an
// adder network of the same meaning, built for the one cost. The terms: a
// relaxed clause weighs its share in each of its shared cores (its literal
// in that core's choice) and what it has left; a choice is a core that has a
// true literal in every model, which keeps the diagram narrow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "encodings/diagram_bound.h"
#include "maxsat/oll_phase.h"

class RelaxBound {
 public:
  RelaxBound(OLLPhase& engine, size_t node_limit) : engine(engine), node_limit(node_limit) {}

  // The bound in force replaced by the one at k (the cost less the weight
  // falsified for good); below zero, the empty clause.
  void replace(Weight k);
  // The bound at the engine's cost (less the weight falsified for good) in
  // place of the one in force; the first ends the lower-bound phase.
  void replace_at_cost();
  // The bound in force taken out.
  void remove();
  // Weighted: whether the bound at k fits a decision diagram (beyond the
  // node limit it would be an adder network, on which SAT calls crawl).
  bool fits(Weight k);
  // Told of each relaxation variable the engine makes (OLLPhase::on_relaxed).
  void on_relaxed(uint64_t c, uint64_t r);

  const OracleMirror::ClauseGroup& in_force() const { return constraint; }
  size_t adder_bounds() const { return adders; }

 private:
  void add(Weight k);
  void make_terms();
  DiagramBound& current_diagram();
  void drop_diagram();  // with its node clauses
  void extend_counter();

  OLLPhase& engine;
  const size_t node_limit;
  OracleMirror::ClauseGroup constraint;  // the bound in force
  // Unweighted: outputs of a counter over the first `counted` relaxation
  // variables; output i is true when more than i of them are.
  std::vector<int64_t> counter;
  size_t counted = 0;
  // Weighted: the terms (literal, weight, choice).
  std::vector<int64_t> term_lits;
  std::vector<Weight> term_weights;
  std::vector<int32_t> term_choice;
  std::unique_ptr<DiagramBound> diagram;
  OracleMirror::ClauseGroup diagram_nodes;  // its node clauses
  Weight overflow_k = WEIGHT_MAX;           // least bound whose diagram was too large
  size_t adders = 0;                        // bounds put in as adder networks
};
