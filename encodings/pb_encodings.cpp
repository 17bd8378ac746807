// The entry point of the pseudo-Boolean encodings: decision diagrams, one
// translator per constraint.
#include "encodings/pb_encodings.h"

#include "encodings/pbbdds.h"

namespace {

// The translator's clauses for the constraint it holds, or the empty clause
// for a bound below zero (the constraint never holds).
void translate(IDManager& ids, BasicClauseSet& clauses, PbCons& translator, Weight k) {
  if (k < 0) {
    LitVector empty;
    clauses.create_clause(empty);
    return;
  }
  translator.transform_pb_constraints(ids, clauses, pbengine::CONVERT_BDD);
}

}  // namespace

void encode_atmost_pb(IDManager& ids, BasicClauseSet& clauses, std::vector<long long>& lits,
                      std::vector<Weight>& weights, Weight k) {
  clauses.clear_direct();
  PbCons translator;
  if (k >= 0) translator.add_pb_constraint(lits, weights, k, PB_LE);
  translate(ids, clauses, translator, k);
}

void encode_atmost_pb(IDManager& ids, BasicClauseSet& clauses, std::vector<long long>& lits,
                      std::vector<Weight>& weights, Weight k, const std::vector<int32_t>& choice,
                      size_t node_limit) {
  clauses.clear_direct();
  PbCons translator;
  translator.engine.node_limit = node_limit;
  if (k >= 0) translator.add_pb_choices(lits, weights, k, choice);
  translate(ids, clauses, translator, k);
}
