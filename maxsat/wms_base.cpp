#include "maxsat/wms_base.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

#include "clauses/clause_set.h"
#include "driver/process.h"

namespace {
double cpu_seconds() { return static_cast<double>(std::clock()) / 1000000.0; }

int decimal_digits(int64_t v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}
}  // namespace

WMSAlgo::WMSAlgo(sat::ClauseList& hard, sat::ClauseList& soft, std::vector<int64_t>& ws,
                 IDManager& ids, double timeout, bool calc_lb, bool determ, bool rel_polar,
                 bool verbose)
    : orig_top(static_cast<int64_t>(ids.top_id)),
      id_manager(ids),
      hard_clauses(hard),
      soft_clauses(soft),
      weights(ws),
      active_soft(soft.size(), true),
      calc_lb(calc_lb),
      determ(determ),
      rel_polar(rel_polar),
      verbose(verbose),
      timeout(timeout) {
  top_weight = 1;
  for (int64_t w : weights) top_weight += w;
  weighted = top_weight != static_cast<int64_t>(soft_clauses.size()) + 1;
  start_time = cpu_seconds();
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
  for (const sat::Clause* c : hard_clauses) oracle->add_clause(*c);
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
  oracle_result = sat::l_Undef;
  oracle->arm();
  sat::Oracle* o = oracle.get();
  // The oracle's own blocking variable of each active soft clause (see
  // next_oracle); a given-up clause is no longer assumed.
  std::vector<sat::Lit> active;
  active.reserve(assumptions.size());
  for (size_t i = 0; i < assumptions.size(); ++i)
    if (active_soft[i]) active.push_back(sat::mkLit(oracle_block[i], true));
  std::thread worker([this, o, &active] { oracle_result = o->solve(active); });
  if (timeout != -1.0) {
    while (oracle_result == sat::l_Undef) {
      double elapsed = cpu_seconds() - start_time;
      if (timeout - DBL_EPSILON > elapsed) {
        timespec pause{0, 5000};
        nanosleep(&pause, nullptr);
        continue;
      }
      if (oracle_result == sat::l_Undef) {
        o->interrupt();
        print_out("c interrupted!\n");
      }
      break;
    }
  }
  worker.join();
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
      if (verbose) print_out("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
      return;
    }
    if (weighted_cores) {
      cost += calc_unsat_core_w();
    } else {
      calc_unsat_core();
      cost += 1;
    }
    if (!process_unsat_core(bound)) return;
    if (verbose) {
      std::ostringstream line;
      line << "c current cost: " << std::left << std::setw(cost_width) << cost
           << "; core size: " << unsat_core.size() << "\n";
      print_out(line.str());
    }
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
    oracle->add_clause(c);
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
    sat::Clause copy;
    copy.reserve(soft.size());
    for (sat::Lit l : soft)
      if (sat::var(l) != block_vars[i]) copy.push_back(l);
    copy.push_back(sat::mkLit(b));
    oracle->add_clause(copy);
    oracle_block[i] = b;
    oracle_size[i] = soft.size();
  }
}

void WMSAlgo::calc_unsat_core() {
  unsat_core.clear();
  for (sat::Lit l : oracle->conflict) unsat_core.push_back(block_var_index.at(sat::var(l)));
}

int64_t WMSAlgo::calc_unsat_core_w() {
  unsat_core.clear();
  if (oracle->conflict.empty()) return 0;
  int64_t minimum = INT64_MAX;
  for (sat::Lit l : oracle->conflict) {
    uint64_t index = block_var_index.at(sat::var(l));
    unsat_core.push_back(index);
    minimum = std::min(minimum, weights[index]);
  }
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

void WMSAlgo::remove_unit_core() {
  uint64_t s = unsat_core[0];
  active_soft[s] = false;
  for (sat::Lit l : *soft_clauses[s]) hard_clauses.push_back(new sat::Clause{~l});
}

int64_t WMSAlgo::refine_lower_bound(const std::vector<int64_t>& ws, int64_t lb) const {
  if (!weighted) return lb + 1;
  // The sums reachable by subsets of the weights: a table of total + 1 flags,
  // so only for totals that make a small table; lb + 1 is a bound too.
  constexpr int64_t table_limit = int64_t(1) << 26;
  int64_t total = 0;
  for (int64_t w : ws)
    if (__builtin_add_overflow(total, w, &total) || total > table_limit) return lb + 1;
  std::vector<bool> reachable(static_cast<size_t>(total) + 1, false);
  reachable[0] = true;
  int64_t best = total + 1;
  for (int64_t w : ws) {
    for (int64_t k = total; k >= w; --k) {
      if (reachable[static_cast<size_t>(k - w)]) reachable[static_cast<size_t>(k)] = true;
      if (reachable[static_cast<size_t>(k)] && k > lb && k < best) best = k;
    }
  }
  return best;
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

void WMSAlgo::dump_clause(std::ostream& out, const sat::Clause* clause, uint64_t skip,
                          int64_t weight) {
  if (top_weight != 1) out << weight << " ";
  for (sat::Lit l : *clause) {
    if (sat::var(l) == skip) continue;
    if (sat::sign(l)) out << "-";
    out << sat::var(l) << " ";
  }
  out << "0" << std::endl;
}

void WMSAlgo::dump_formula(std::ostream& out) {
  out << (top_weight == 1 ? "p cnf " : "p wcnf ") << id_manager.top_id << " "
      << hard_clauses.size() + soft_clauses.size();
  if (top_weight != 1) out << " " << top_weight;
  out << "\n";
  for (const sat::Clause* c : hard_clauses) dump_clause(out, c, 2147483647, top_weight);
  for (size_t i = 0; i < soft_clauses.size(); ++i)
    dump_clause(out, soft_clauses[i], block_vars[i], weights[i]);
}
