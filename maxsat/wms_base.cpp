#include "maxsat/wms_base.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "clauses/clause_set.h"
#include "maxsat/clause_cores.h"
#include "maxsat/subset_sums.h"
#include "base/process.h"
#include "base/rusage.h"
#include "maxsat/outside_tool.h"

namespace {

int decimal_digits(int64_t v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}
}  // namespace

WMSAlgo::WMSAlgo(const EngineArgs& a)
    : orig_top(static_cast<int64_t>(a.ids.top_id)),
      id_manager(a.ids),
      hard_clauses(a.hard),
      soft_clauses(a.soft),
      weights(a.weights),
      active_soft(a.soft.size(), true),
      calc_lb(a.calc_lb),
      determ(a.determ),
      rel_polar(a.rel_polar),
      verbose(a.verbose),
      timeout(a.timeout) {
  top_weight = 1;
  for (int64_t w : weights) top_weight += w;
  weighted = top_weight != static_cast<int64_t>(soft_clauses.size()) + 1;
  start_time = RUSAGE::read_cpu_time();
  block_vars.reserve(soft_clauses.size());
  assumptions.reserve(soft_clauses.size());
  for (size_t i = 0; i < soft_clauses.size(); ++i) {
    uint64_t b = id_manager.new_id();
    soft_clauses[i]->push_back(sat::mkLit(b));
    assumptions.push_back(sat::mkLit(b, true));
    block_vars.push_back(b);
    block_var_index[b] = i;
  }
  initialize_oracle();
  if (verbose) cost_width = decimal_digits(top_weight) + 1;
}

WMSAlgo::~WMSAlgo() = default;

void WMSAlgo::initialize_oracle() {
  oracle = std::make_unique<sat::Oracle>();
  oracle->new_vars(id_manager.top_id);
  if (rel_polar)
    for (int64_t v : relax_vars) oracle->set_polarity(static_cast<uint64_t>(v), true);
  group_guard.clear();
  for (const sat::Clause* c : hard_clauses) add_to_oracle(*c);
  for (size_t i = 0; i < soft_clauses.size(); ++i)
    if (active_soft[i]) oracle->add_clause(*soft_clauses[i]);
  oracle_block = block_vars;
  oracle_size.resize(soft_clauses.size());
  for (size_t i = 0; i < soft_clauses.size(); ++i) oracle_size[i] = soft_clauses[i]->size();
  oracle_hard = hard_clauses.size();
  oracle_relax = relax_vars.size();
}

void WMSAlgo::reinitialize_oracle() {
  oracle.reset();
  initialize_oracle();
}

void WMSAlgo::sat_call() {
  ++sat_calls;
  oracle_result = sat::l_Undef;
  oracle->arm();
  sat::Oracle* o = oracle.get();
  std::vector<sat::Lit> active = oracle_assumptions();
  if (timeout == -1.0) {
    oracle_result = o->solve(active);  // no budget: nothing stops the call
    return;
  }
  auto spent = [this] { return timeout - DBL_EPSILON <= RUSAGE::read_cpu_time() - start_time; };
  // A budget spent before the call stops it before it starts: a short call
  // could otherwise end before the solver first looks at the clock.
  if (spent()) {
    print_out("c interrupted!\n");
    return;
  }
  // The solver checks the deadline itself as it searches: no second thread.
  o->set_deadline(start_time + timeout - DBL_EPSILON);
  oracle_result = o->solve(active);
  o->set_deadline(-1);
  if (oracle_result == sat::l_Undef) print_out("c interrupted!\n");
}

// The oracle's own blocking variable of each active soft clause (see
// next_oracle), a given-up clause no longer assumed, and the activation of
// the bound in force.
std::vector<sat::Lit> WMSAlgo::oracle_assumptions() const {
  std::vector<sat::Lit> active;
  active.reserve(assumptions.size() + 1);
  for (size_t i = 0; i < assumptions.size(); ++i)
    if (active_soft[i]) active.push_back(sat::mkLit(oracle_block[i], true));
  for (const auto& entry : group_guard) active.push_back(sat::mkLit(entry.second));
  return active;
}

sat::lbool WMSAlgo::ask_sat_oracle() {
  sat_call();
  return oracle_result;
}

sat::lbool WMSAlgo::solve() {
  if (!calc_lb) {
    if (weighted)
      solve_loop_w(true);
    else
      solve_loop(true);
    return oracle_result;
  }
  if (weighted)
    solve_loop_w(false);
  else
    solve_loop(false);
  if (oracle_result != sat::l_True) return oracle_result;
  bound_unsat_cores(false);
  reinitialize_oracle();
  if (weighted)
    solve_loop_w(true);
  else
    solve_loop(true);
  return oracle_result;
}

void WMSAlgo::solve_loop(bool bound) { core_loop(bound, false); }

void WMSAlgo::solve_loop_w(bool bound) { core_loop(bound, true); }

// The two loops differ only in what a core adds to the cost: 1, or the
// minimum weight of the (split) core.
void WMSAlgo::core_loop(bool bound, bool weighted_cores) {
  for (;;) {
    sat_call();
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
    const bool unit = unsat_core.size() == 1;
    if (!process_unsat_core(bound)) return;
    if (unit && plain_unit_cores()) cost += take_falsified_at_root(weighted_cores);
    print_core_progress();
    // a scan costs a few SAT calls: another only after one that paid
    if (unit && plain_unit_cores() && !weighted_cores && clause_cores_left)
      clause_cores_left = take_clause_cores(bound) >= 2;
    next_oracle();
  }
}

// The oracle is brought up to date instead of rebuilt: the formula only
// grew by hard clauses, soft clauses that gained relaxation literals, and
// clones. A changed soft clause is added again under a fresh blocking
// variable, and its old copy, no longer assumed, is met by its old blocking
// variable; a given-up clause is no longer assumed either, so the unit that
// fixes its blocking variable false is left out. The result has the same
// models on every other variable as an oracle rebuilt from the lists.
void WMSAlgo::next_oracle() {
  oracle->new_vars(id_manager.top_id);
  if (rel_polar)
    for (; oracle_relax < relax_vars.size(); ++oracle_relax)
      oracle->set_polarity(static_cast<uint64_t>(relax_vars[oracle_relax]), true);
  for (; oracle_hard < hard_clauses.size(); ++oracle_hard) {
    const sat::Clause& c = *hard_clauses[oracle_hard];
    if (c.size() == 1 && sat::sign(c[0])) {
      auto owner = block_var_index.find(sat::var(c[0]));
      if (owner != block_var_index.end() && !active_soft[owner->second]) continue;
    }
    add_to_oracle(c);
  }
  oracle_block.resize(soft_clauses.size(), 0);
  oracle_size.resize(soft_clauses.size(), 0);
  for (size_t i = 0; i < soft_clauses.size(); ++i) {
    const sat::Clause& soft = *soft_clauses[i];
    if (!active_soft[i] || soft.size() == oracle_size[i]) continue;
    uint64_t b = block_vars[i];  // a clone enters with its own
    if (oracle_block[i] != 0) {
      b = id_manager.new_id();
      block_var_index[b] = i;
      oracle->new_vars(b);
    }
    sat::Clause copy = sat::without_var(soft, block_vars[i]);
    copy.push_back(sat::mkLit(b));
    oracle->add_clause(copy);
    oracle_block[i] = b;
    oracle_size[i] = soft.size();
  }
}

// A removable clause enters the oracle guarded by its group's activation
// variable; any other as it is.
void WMSAlgo::add_to_oracle(const sat::Clause& c) {
  auto group = group_of.find(&c);
  if (group == group_of.end()) {
    oracle->add_clause(c);
    return;
  }
  uint64_t& guard = group_guard[group->second];
  if (guard == 0) {
    guard = id_manager.new_id();
    oracle->new_vars(guard);
  }
  sat::Clause guarded(c);
  guarded.push_back(sat::mkLit(guard, true));
  oracle->add_clause(guarded);
}

void WMSAlgo::add_removable(const BasicClauseSet& set, ClauseGroup& group) {
  const size_t first = hard_clauses.size();
  add_hard_clauses(set);
  std::vector<sat::Clause*> added(hard_clauses.begin() + static_cast<std::ptrdiff_t>(first),
                                  hard_clauses.end());
  hard_clauses.resize(first);
  add_removable(added, group);
}

void WMSAlgo::add_removable(const std::vector<sat::Clause*>& clauses, ClauseGroup& group) {
  if (group.key == 0) group.key = ++last_group;
  for (sat::Clause* c : clauses) {
    hard_clauses.push_back(c);
    group.clauses.push_back(c);
    group_of[c] = group.key;
  }
}

void WMSAlgo::remove_clauses(ClauseGroup& group) {
  if (!group.clauses.empty()) {
    // Out of the list, the order of the others kept; the oracle's count of
    // the clauses it has taken shrinks by those it had.
    size_t kept = 0, taken_before = 0;
    for (size_t i = 0; i < hard_clauses.size(); ++i) {
      auto g = group_of.find(hard_clauses[i]);
      if (g != group_of.end() && g->second == group.key) {
        if (i < oracle_hard) ++taken_before;
        continue;
      }
      hard_clauses[kept++] = hard_clauses[i];
    }
    hard_clauses.resize(kept);
    oracle_hard -= taken_before;
    for (sat::Clause* c : group.clauses) {
      group_of.erase(c);
      delete c;  // nothing else refers to them
    }
  }
  auto guard = group_guard.find(group.key);
  if (guard != group_guard.end()) {
    oracle->add_clause(sat::Clause{sat::mkLit(guard->second, true)});
    group_guard.erase(guard);
  }
  group.clauses.clear();
  group.key = 0;
}

// The failed assumptions name soft clauses by their blocking variables; the
// activation variable of a bound is no soft clause.
void WMSAlgo::print_loop_finished() const {
  if (verbose) print_out("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}

void WMSAlgo::print_core_progress() const {
  if (!verbose) return;
  std::ostringstream line;
  line << "c current cost: " << std::left << std::setw(cost_width) << cost
       << "; core size: " << unsat_core.size() << "\n";
  print_out(line.str());
}

void WMSAlgo::calc_unsat_core() {
  unsat_core.clear();
  core_uses_bounds = false;
  for (sat::Lit l : oracle->conflict) {
    auto index = block_var_index.find(sat::var(l));
    if (index != block_var_index.end())
      unsat_core.push_back(index->second);
    else
      core_uses_bounds = true;
  }
}

int64_t WMSAlgo::calc_unsat_core_w() {
  calc_unsat_core();
  if (unsat_core.empty()) return 0;
  int64_t minimum = INT64_MAX;
  for (uint64_t index : unsat_core) minimum = std::min(minimum, weights[index]);
  split_unsat_core(minimum);
  return minimum;
}

bool WMSAlgo::process_unsat_core(bool bound) {
  if (unsat_core.empty()) return false;
  if (unsat_core.size() == 1) {
    remove_unit_core();
    return true;
  }
  ++core_count;
  relax_unsat_core();
  if (bound) bound_unsat_cores(true);
  return true;
}

int64_t WMSAlgo::take_falsified_at_root(bool weighted_cores) {
  int64_t added = 0;
  for (size_t i = 0; i < soft_clauses.size(); ++i) {
    if (!active_soft[i]) continue;
    bool falsified = true;
    for (sat::Lit l : *soft_clauses[i]) {
      const uint64_t v = sat::var(l);
      if (v == block_vars[i] || (i < oracle_block.size() && v == oracle_block[i])) continue;
      if (!oracle->false_at_root(l)) {
        falsified = false;
        break;
      }
    }
    if (!falsified) continue;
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
    if (c.size() < 2 || (!group_of.empty() && group_of.count(&c) != 0)) continue;
    readable.push_back(static_cast<uint32_t>(h));
  }
  const std::vector<std::vector<uint64_t>> cores =
      clause_cores::find(hard_clauses, readable, unit_of, oracle->false_at_root());
  for (const std::vector<uint64_t>& core : cores) {
    unsat_core = core;
    ++cost;
    process_unsat_core(bound);
    print_core_progress();
  }
  return static_cast<int64_t>(cores.size());
}

size_t WMSAlgo::add_soft_clause(sat::Clause* clause, uint64_t block, int64_t weight) {
  const size_t index = soft_clauses.size();
  block_vars.push_back(block);
  block_var_index[block] = index;
  soft_clauses.push_back(clause);
  weights.push_back(weight);
  active_soft.push_back(true);
  assumptions.push_back(sat::mkLit(block, true));
  return index;
}

void WMSAlgo::remove_unit_core() {
  uint64_t s = unsat_core[0];
  active_soft[s] = false;
  for (sat::Lit l : *soft_clauses[s]) hard_clauses.push_back(new sat::Clause{~l});
}

int64_t WMSAlgo::refine_lower_bound(const std::vector<int64_t>& ws, int64_t lb) const {
  if (!weighted) return lb + 1;
  return subset_sums.smallest_above(ws, lb);
}

void WMSAlgo::add_hard_clause(const BasicClause& clause) {
  auto* c = new sat::Clause;
  c->reserve(clause.literals.size());
  for (int64_t l : clause.literals) c->push_back(sat::from_signed(l));
  hard_clauses.push_back(c);
}

void WMSAlgo::add_hard_clauses(const BasicClauseSet& set) {
  std::vector<BasicClause*> clauses(set.clauses.begin(), set.clauses.end());
  if (determ) std::sort(clauses.begin(), clauses.end(), ClIDLess());
  for (const BasicClause* c : clauses) add_hard_clause(*c);
}

