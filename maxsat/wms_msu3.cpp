#include "maxsat/wms_msu3.h"

#include <iomanip>
#include <sstream>

#include "clauses/clause_set.h"
#include "driver/process.h"
#include "encodings/card_encodings.h"
#include "encodings/pb_encodings.h"

int64_t WMSU3::calc_unsat_core_w() {
  calc_unsat_core();
  return 0;
}

// Every core is relaxed and bounded, a core of one clause too.
bool WMSU3::process_unsat_core(bool bound) {
  if (unsat_core.empty()) return false;
  ++core_count;
  relax_unsat_core();
  if (bound) bound_unsat_cores(true);
  return true;
}

void WMSU3::relax_unsat_core() {
  for (uint64_t c : unsat_core) {
    sat::Clause& soft = *soft_clauses[c];
    if (sat::var(soft.back()) != block_vars[c]) continue;  // relaxed by an earlier core
    const uint64_t r = id_manager.new_id();
    soft.push_back(sat::mkLit(r));
    relax_vars.push_back(static_cast<int64_t>(r));
    relaxed_weights.push_back(weights[c]);
  }
}

void WMSU3::bound_unsat_cores(bool) {
  remove_clauses(prev_constraint);
  add_relax_constraint();
}

void WMSU3::add_relax_constraint() {
  BasicClauseSet scratch;
  if (weighted) {
    std::vector<long long> lits(relax_vars.begin(), relax_vars.end());
    std::vector<long long> ws(relaxed_weights.begin(), relaxed_weights.end());
    encode_atmost_pb(id_manager, scratch, lits, ws, cost);
  } else {
    CardinalityNetworks::encode_atmostN(id_manager, scratch, relax_vars,
                                        static_cast<uint64_t>(cost));
  }
  add_removable(scratch, prev_constraint);
  scratch.clear_direct();
}

void WMSU3::solve_loop_w(bool bound) {
  while (ask_sat_oracle() == sat::l_False) {
    calc_unsat_core_w();
    if (unsat_core.empty()) return;  // the hard clauses alone
    ++core_count;
    // The next cost is a sum of weights that the relaxed clauses can reach,
    // those of this core included.
    relax_unsat_core();
    cost = refine_lower_bound(relaxed_weights, cost);
    if (bound) bound_unsat_cores(true);
    if (verbose) {
      std::ostringstream line;
      line << "c current cost: " << std::left << std::setw(cost_width) << cost
           << "; core size: " << unsat_core.size() << "\n";
      print_out(line.str());
    }
    next_oracle();
  }
  if (verbose)
    print_out("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}
