/*
 * Runs the loop that core-guided engines share: ask the solver for a model under the assumptions,
 * turn a failed call into soft clause indices, let the engine's hooks process that core, raise the
 * cost and ask again. The clause lists and the arrays parallel to soft_clauses are the state that
 * the steps share. The solver works on a mirrored copy, so clauses put in the lists count only
 * after next_oracle or reinitialize_oracle. A level ends with a model, with an empty core, or
 * undecided.
 */
#include "maxsat/wms_base.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "base/process.h"
#include "base/rusage.h"
#include "clauses/clause_set.h"
#include "maxsat/clause_cores.h"
#include "maxsat/outside_tool.h"
#include "maxsat/subset_sums.h"

namespace {

int decimal_digits(Weight v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}
}  // namespace

// The clause lists hold pointers, so the blocking literal appended below also lands in the
// caller's own soft clauses.
WMSAlgo::WMSAlgo(const EngineArgs& a)
    : orig_top(static_cast<int64_t>(a.ids.top_id)),
      id_manager(a.ids),
      hard_clauses(a.hard),
      soft_clauses(a.soft),
      weights(a.weights),
      active_soft(a.soft.size(), true),
      calc_lb(a.calc_lb),
      rel_polar(a.rel_polar),
      verbose(a.verbose),
      timeout(a.timeout) {
  // One more than falsifying everything costs, so it can serve as an upper bound before any model
  // is known.
  top_weight = 1;
  for (Weight w : weights) top_weight += w;
  // With weights of at least 1, the sum equals the count only when all are 1: weights 1, 1, 1 give
  // 4 = 3 + 1, while 1, 2, 1 give 5.
  weighted = top_weight != static_cast<Weight>(soft_clauses.size()) + 1;
  start_time = RUSAGE::read_cpu_time();
  block_vars.reserve(soft_clauses.size());
  for (size_t i = 0; i < soft_clauses.size(); ++i) {
    uint64_t b = id_manager.new_id();
    soft_clauses[i]->push_back(sat::mkLit(b));
    block_vars.push_back(b);
    block_var_index[b] = i;
  }
  mirror = std::make_unique<OracleMirror>(
      OracleMirror::Lists{id_manager, hard_clauses, soft_clauses, block_vars, block_var_index,
                          active_soft, relax_vars},
      rel_polar);
  if (verbose) cost_width = decimal_digits(top_weight) + 1;
}

WMSAlgo::~WMSAlgo() = default;

sat::lbool WMSAlgo::ask_sat_oracle(const std::vector<sat::Lit>& active) {
  ++sat_calls;
  oracle_result = sat::l_Undef;
  sat::Oracle* o = &oracle();
  if (timeout == -1.0) {
    oracle_result = o->solve(active);  // no budget: nothing stops the call
    return oracle_result;
  }
  // The budget runs from construction and is shared by all calls; it does not start afresh for
  // each.
  auto spent = [this] { return timeout - DBL_EPSILON <= RUSAGE::read_cpu_time() - start_time; };
  // A budget spent before the call stops it before it starts: a short call
  // could otherwise end before the solver first looks at the clock.
  if (spent()) {
    print_out("c interrupted!\n");
    return oracle_result;
  }
  // The solver checks the deadline itself as it searches: no second thread.
  o->set_deadline(start_time + timeout - DBL_EPSILON);
  oracle_result = o->solve(active);
  // Takes the deadline off, so that it cannot cut short a later call made directly on the solver.
  o->set_deadline(-1);
  if (oracle_result == sat::l_Undef) print_out("c interrupted!\n");
  return oracle_result;
}

// With calc_lb, cores are first relaxed without bounds until a model appears. Bounds over all of
// them are then built and the oracle is rebuilt, and the second loop goes on from the cost already
// reached.
sat::lbool WMSAlgo::solve() {
  if (calc_lb) {
    core_loop(false, weighted);
    if (oracle_result != sat::l_True) return oracle_result;
    bound_unsat_cores(false);
    reinitialize_oracle();
  }
  core_loop(true, weighted);
  return oracle_result;
}

// With weighted_cores a core adds the minimum weight of the (split) core to
// the cost, else 1.
void WMSAlgo::core_loop(bool bound, bool weighted_cores) {
  for (;;) {
    ask_sat_oracle();
    if (oracle_result == sat::l_True && on_model(bound)) {
      next_oracle();
      continue;
    }
    // Reached with a final model or with a spent budget; oracle_result tells the two apart.
    if (oracle_result != sat::l_False) {
      print_loop_finished();
      return;
    }
    if (weighted_cores) {
      cost += calc_unsat_core_w();
    } else {
      calc_unsat_core();
      cost += 1;
    }
    // Noted now, because the scans below overwrite unsat_core.
    const bool unit = unsat_core.size() == 1;
    // In the base this means an empty core: oracle_result stays l_False, which solve returns as
    // unsatisfiable hard clauses.
    if (!process_unsat_core(bound)) return;
    if (gave_up()) {
      oracle_result = sat::l_Undef;
      return;
    }
    if (unit && plain_unit_cores()) cost += take_falsified_at_root(weighted_cores);
    print_core_progress();
    // a scan costs a few SAT calls: another only after one that paid
    if (unit && plain_unit_cores() && !weighted_cores && clause_cores_left)
      clause_cores_left = take_clause_cores(bound) >= 2;
    next_oracle();
  }
}

void WMSAlgo::add_removable(const BasicClauseSet& set, ClauseGroup& group) {
  const size_t first = hard_clauses.size();
  add_hard_clauses(set);
  std::vector<sat::Clause*> added(hard_clauses.begin() + static_cast<std::ptrdiff_t>(first),
                                  hard_clauses.end());
  // Only the pointers are dropped from the list; the clauses live on in added and are listed again
  // as a removable group.
  hard_clauses.resize(first);
  add_removable(added, group);
}

void WMSAlgo::print_loop_finished() const {
  if (verbose) print_out("c solving loop finished; current cost: " + weight_text(cost) + "\n");
}

void WMSAlgo::print_core_progress() const {
  if (!verbose) return;
  std::ostringstream line;
  line << "c current cost: " << std::left << std::setw(cost_width) << weight_text(cost)
       << "; core size: " << unsat_core.size() << "\n";
  print_out(line.str());
}

// The failed assumptions name soft clauses by their blocking variables; the
// activation variable of a bound is no soft clause.
void WMSAlgo::calc_unsat_core() {
  // Reset first, so that a conflict without assumptions leaves an empty core rather than the
  // previous one.
  unsat_core.clear();
  core_uses_bounds = false;
  for (sat::Lit l : oracle().conflict) {
    auto index = block_var_index.find(sat::var(l));
    if (index != block_var_index.end())
      unsat_core.push_back(index->second);
    else
      core_uses_bounds = true;
  }
}

// For a core with weights 5, 3 and 8 the minimum is 3. The split hook gets it by reference and may
// change it, so the value returned is the one after the split.
Weight WMSAlgo::calc_unsat_core_w() {
  calc_unsat_core();
  if (unsat_core.empty()) return 0;
  Weight minimum = WEIGHT_MAX;
  for (uint64_t index : unsat_core) minimum = std::min(minimum, weights[index]);
  split_unsat_core(minimum);
  return minimum;
}

// A unit core is taken as the engine takes it (take_unit_core); any other is
// relaxed, and bounded when bound is set.
bool WMSAlgo::process_unsat_core(bool bound) {
  if (unsat_core.empty()) return false;
  if (take_unit_core()) return true;
  ++core_count;
  relax_unsat_core();
  if (bound) bound_unsat_cores(true);
  return true;
}

bool WMSAlgo::take_unit_core() {
  if (unsat_core.size() != 1) return false;
  remove_unit_core();
  return true;
}

Weight WMSAlgo::take_falsified_at_root(bool weighted_cores) {
  Weight added = 0;
  for (size_t i = 0; i < soft_clauses.size(); ++i) {
    if (!active_soft[i]) continue;
    bool falsified = true;
    for (sat::Lit l : *soft_clauses[i]) {
      const uint64_t v = sat::var(l);
      // Blocking literals are skipped, as they are not part of the original clause. Relaxation
      // literals are not: a relaxed clause counts only if those are false at the root too.
      if (v == block_vars[i] || v == mirror->oracle_block(i)) continue;
      if (!oracle().false_at_root(l)) {
        falsified = false;
        break;
      }
    }
    if (!falsified) continue;
    // remove_unit_core takes its clause from unsat_core. It also makes the clause inactive, so no
    // later scan charges for it again.
    unsat_core.assign(1, i);
    remove_unit_core();
    added += weighted_cores ? weights[i] : 1;
  }
  return added;
}

int64_t WMSAlgo::take_clause_cores(bool bound) {
  // the active unrelaxed unit soft clauses may join a core
  std::vector<sat::Lit> unit_of(soft_clauses.size(), clause_cores::kNoUnit);
  size_t units = 0;
  for (size_t i = 0; i < soft_clauses.size(); ++i) {
    // Size 2 means one literal of its own plus the blocking one.
    if (!active_soft[i] || soft_clauses[i]->size() != 2 || !unrelaxed(i)) continue;
    unit_of[i] = (*soft_clauses[i])[0];
    ++units;
  }
  if (units < 2) return 0;
  // the hard clauses of two literals or more, but the removable ones
  // (bounds and networks)
  std::vector<uint32_t> readable;
  for (size_t h = 0; h < hard_clauses.size(); ++h) {
    const sat::Clause& c = *hard_clauses[h];
    if (c.size() < 2 || mirror->removable(&c)) continue;
    readable.push_back(static_cast<uint32_t>(h));
  }
  const std::vector<std::vector<uint64_t>> cores =
      clause_cores::find(hard_clauses, readable, unit_of, oracle().false_at_root());
  for (const std::vector<uint64_t>& core : cores) {
    unsat_core = core;
    // Raised before processing, as in core_loop, so that a bound built there sees the new cost.
    ++cost;
    process_unsat_core(bound);
    print_core_progress();
  }
  return static_cast<int64_t>(cores.size());
}

// The index is read before the lists grow, and all of them must grow together. top_weight and
// weighted keep their values from construction.
size_t WMSAlgo::add_soft_clause(sat::Clause* clause, uint64_t block, Weight weight) {
  const size_t index = soft_clauses.size();
  block_vars.push_back(block);
  block_var_index[block] = index;
  soft_clauses.push_back(clause);
  weights.push_back(weight);
  active_soft.push_back(true);
  return index;
}

void WMSAlgo::remove_unit_core() {
  uint64_t s = unsat_core[0];
  // Must go with the new hard clauses: giving up {x, b} adds ~x and ~b, which would contradict the
  // clause if it stayed in force.
  active_soft[s] = false;
  for (sat::Lit l : *soft_clauses[s]) hard_clauses.push_back(new sat::Clause{~l});
}

// Without its blocking literal a soft clause can no longer be switched off; relaxed ones keep
// their relaxation literals. Clauses given up are covered by the negated literals in hard_clauses.
void WMSAlgo::append_level_as_hard(sat::ClauseList& out) {
  for (size_t i = 0; i < soft_clauses.size(); ++i)
    if (active_soft[i])
      out.push_back(new sat::Clause(sat::without_var(*soft_clauses[i], block_vars[i])));
  out.insert(out.end(), hard_clauses.begin(), hard_clauses.end());
}

// For weights 2 and 5 the sums are 0, 2, 5 and 7, so from lb = 2 the next cost is 5, skipping 3
// and 4.
Weight WMSAlgo::refine_lower_bound(const std::vector<Weight>& ws, Weight lb) const {
  if (!weighted) return lb + 1;
  return subset_sums.smallest_above(ws, lb);
}

// The literals are copied into new clauses, so the caller may clear the set afterwards.
void WMSAlgo::add_hard_clauses(const BasicClauseSet& set) {
  std::vector<BasicClause*> clauses(set.clauses.begin(), set.clauses.end());
  std::sort(clauses.begin(), clauses.end(), ClIDLess());
  for (const BasicClause* c : clauses)
    hard_clauses.push_back(new sat::Clause(sat::clause_from_signed(c->literals)));
}

// Keeps the order given, with no sorting.
void WMSAlgo::add_hard_clauses(const std::vector<LitVector>& clauses) {
  for (const LitVector& c : clauses)
    hard_clauses.push_back(new sat::Clause(sat::clause_from_signed(c)));
}
