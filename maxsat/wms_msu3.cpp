#include "maxsat/wms_msu3.h"

#include "clauses/clause_set.h"
#include "driver/process.h"
#include "encodings/pb_encodings.h"

int64_t WMSU3::calc_unsat_core_w() {
  calc_unsat_core();
  return 0;
}

// Every core is relaxed and bounded, a core of one clause too.
// An unweighted core of one unrelaxed clause that did not need the bound: the
// clause is false in every model, so it is falsified for good (as the base
// does) and its cost kept apart, instead of being relaxed into the counter.
bool WMSU3::take_unit_core() {
  if (weighted || unsat_core.size() != 1 || core_uses_bounds || !unrelaxed(unsat_core[0]))
    return false;
  remove_unit_core();
  ++removed_cost;
  return true;
}

bool WMSU3::process_unsat_core(bool bound) {
  if (unsat_core.empty()) return false;
  if (take_unit_core()) return true;
  ++core_count;
  relax_unsat_core();
  if (bound) bound_unsat_cores(true);
  return true;
}

void WMSU3::relax_unsat_core() {
  for (uint64_t c : unsat_core) {
    if (!unrelaxed(c)) continue;  // relaxed by an earlier core
    const uint64_t r = id_manager.new_id();
    soft_clauses[c]->push_back(sat::mkLit(r));
    relax_vars.push_back(static_cast<int64_t>(r));
    relaxed_weights.push_back(weights[c]);
  }
}

void WMSU3::bound_unsat_cores(bool) {
  remove_clauses(prev_constraint);
  add_relax_constraint();
}

void WMSU3::add_relax_constraint() {
  if (!weighted) {
    extend_counter();
    // At most k true, k the cost less that of the clauses falsified for good:
    // the counter's output "at least k + 1" is false.
    const int64_t k = cost - removed_cost;
    if (k >= 0 && static_cast<size_t>(k) < counter.size())
      add_removable(std::vector<sat::Clause*>{new sat::Clause{
                        sat::mkLit(static_cast<uint64_t>(counter[static_cast<size_t>(k)]), true)}},
                    prev_constraint);
    else if (k < 0)
      add_removable(std::vector<sat::Clause*>{new sat::Clause{}}, prev_constraint);
    return;
  }
  BasicClauseSet scratch;
  std::vector<long long> lits(relax_vars.begin(), relax_vars.end());
  std::vector<long long> ws(relaxed_weights.begin(), relaxed_weights.end());
  encode_atmost_pb(id_manager, scratch, lits, ws, cost);
  add_removable(scratch, prev_constraint);
  scratch.clear_direct();
}

// Output i of a counter over some variables is forced true when more than i
// of them are; the clauses only go that way, which is all "at most" needs.
std::vector<int64_t> WMSU3::count(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  std::vector<int64_t> out(a.size() + b.size());
  for (int64_t& o : out) o = static_cast<int64_t>(id_manager.new_id());
  for (size_t i = 0; i <= a.size(); ++i) {
    for (size_t j = 0; j <= b.size(); ++j) {
      if (i + j == 0) continue;
      auto* c = new sat::Clause;
      if (i > 0) c->push_back(sat::mkLit(static_cast<uint64_t>(a[i - 1]), true));
      if (j > 0) c->push_back(sat::mkLit(static_cast<uint64_t>(b[j - 1]), true));
      c->push_back(sat::mkLit(static_cast<uint64_t>(out[i + j - 1])));
      hard_clauses.push_back(c);
    }
  }
  return out;
}

std::vector<int64_t> WMSU3::count_range(size_t from, size_t to) {
  if (to - from == 1) return {relax_vars[from]};
  const size_t middle = from + (to - from) / 2;
  return count(count_range(from, middle), count_range(middle, to));
}

// The counter grows with the relaxation variables instead of being built
// again: the new ones get a counter of their own, merged with the old one.
// Its clauses stay for good; only the bound on its outputs is replaced.
void WMSU3::extend_counter() {
  if (counted == relax_vars.size()) return;
  std::vector<int64_t> fresh = count_range(counted, relax_vars.size());
  counter = counter.empty() ? std::move(fresh) : count(counter, fresh);
  counted = relax_vars.size();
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
    print_core_progress();
    next_oracle();
  }
  if (verbose)
    print_out("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}
