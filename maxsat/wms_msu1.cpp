/*
 * Splits, relaxes and bounds unsatisfiable cores. Splitting has to come before relaxing, or a
 * clone would carry the core's new relaxation variable. Relaxing closes a slice of relax_vars in
 * core_ends, which bounding turns into an at-most-one constraint.
 */
#include "maxsat/wms_msu1.h"

#include "clauses/clause_set.h"
#include "encodings/card_encodings.h"

void WMSU1::split_unsat_core(Weight& minimum) {
  for (uint64_t c : unsat_core) {
    if (weights[c] <= minimum) continue;
    ++splits;
    uint64_t e = id_manager.new_id();
    // The clone keeps earlier relaxation literals but gets its own blocking variable: at minimum
    // 3, a weight of 5 becomes 3 and 2.
    auto* clone = new sat::Clause(*soft_clauses[c]);
    for (sat::Lit& l : *clone)
      if (sat::var(l) == block_vars[c]) l = sat::mkLit(e);
    add_soft_clause(clone, e, weights[c] - minimum);
    weights[c] = minimum;
  }
}

void WMSU1::relax_unsat_core() {
  for (uint64_t c : unsat_core) {
    uint64_t r = id_manager.new_id();
    relax_vars.push_back(static_cast<int64_t>(r));
    soft_clauses[c]->push_back(sat::mkLit(r));
  }
  core_ends.push_back(static_cast<int>(relax_vars.size()));
}

void WMSU1::bound_unsat_cores(bool last_only) {
  // Ends {0, 2, 5} give core 2 the entries 2 to 4.
  auto core_vars = [this](size_t j) {
    return LitVector(relax_vars.begin() + core_ends[j - 1], relax_vars.begin() + core_ends[j]);
  };
  if (last_only) {
    bound_unsat_core(core_vars(core_ends.size() - 1));
  } else {
    for (size_t j = static_cast<size_t>(last_bounded) + 1; j < core_ends.size(); ++j)
      bound_unsat_core(core_vars(j));
  }
  last_bounded = static_cast<int>(core_ends.size()) - 1;
}

void WMSU1::bound_unsat_core(const LitVector& lits) {
  BasicClauseSet scratch;
  CardinalityNetworks::encode_atmostN(id_manager, scratch, lits, 1);
  add_hard_clauses(scratch);
  scratch.clear_direct();
}
