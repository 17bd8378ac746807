// Weighted at-most constraints, sum of w_i * l_i <= k with positive weights,
// as hard clauses of a clause set.
#pragma once

#include <cstdint>
#include <vector>

#include "base/weight.h"
#include "clauses/clause_set.h"
#include "clauses/id_manager.h"

// Empties clauses, then fills it with the clauses of the constraint (fresh
// auxiliary variables from ids). A negative k gives the empty clause.
void encode_atmost_pb(IDManager& ids, BasicClauseSet& clauses, std::vector<long long>& lits,
                      std::vector<Weight>& weights, Weight k);
// The same for the assignments where each choice has a true literal:
// choice[i] >= 0 puts lits[i] in that choice, -1 in none. The clauses may
// refuse an assignment that leaves a choice without a true literal; a caller
// whose other clauses rule those out gets far smaller diagrams when the
// bound is near the sum of the choices' lightest weights. Past node_limit
// nodes, the decision diagram gives way to an adder network.
void encode_atmost_pb(IDManager& ids, BasicClauseSet& clauses, std::vector<long long>& lits,
                      std::vector<Weight>& weights, Weight k, const std::vector<int32_t>& choice,
                      size_t node_limit = 200000);
