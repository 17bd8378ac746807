#include "maxsat/wms_ihs.h"

#include <algorithm>
#include <sstream>

#include "base/process.h"
#include "base/rusage.h"
#include "clauses/clause_set.h"
#include "encodings/pb_encodings.h"

namespace {
// The SAT calls that shrink one core: each at most this many CPU seconds,
// all of them at most kShrinkBudget.
constexpr double kShrinkCall = 0.02;
constexpr double kShrinkBudget = 0.2;
}  // namespace

// The search tries first what keeps each soft clause of one literal: the
// models the SAT calls give, which only falsify clauses of the hitting set
// they assume around, then falsify no more of them than they must, and ub
// falls faster.
WIHS::WIHS(const EngineArgs& a)
    : WMSAlgo(a), hitting_sets(a.weights), level_followed(a.level_followed) {
  for (size_t i = 0; i < soft_clauses.size(); ++i)
    if (soft_clauses[i]->size() == 2)  // its literal and the blocking one
      oracle().set_polarity(sat::var((*soft_clauses[i])[0]), sat::sign((*soft_clauses[i])[0]));
}

sat::lbool WIHS::solve() {
  std::vector<uint32_t> chosen;  // the hitting set the next calls assume around
  bool lightest = true;          // chosen is a lightest hitting set (lb its weight)
  for (;;) {
    const size_t first_new = hitting_sets.set_count();
    switch (find_cores(chosen)) {
      case Calls::stopped:
        return oracle_result = sat::l_Undef;
      case Calls::unsatisfiable:
        return oracle_result = sat::l_False;
      case Calls::model:
        // the model falsifies only clauses of chosen: when chosen is a
        // lightest hitting set, it costs the optimum
        if (lightest) lb = ub;
        break;
      case Calls::cores: {
        // a cheap hitting set first, while it still finds cores: the one
        // before with the lightest clause of each new core
        if (ub <= lb) break;
        for (size_t s = first_new; s < hitting_sets.set_count(); ++s) {
          const std::vector<uint32_t>& core = hitting_sets.set(s);
          chosen.push_back(*std::min_element(
              core.begin(), core.end(),
              [this](uint32_t a, uint32_t b) { return weights[a] < weights[b]; }));
        }
        lightest = false;
        if (hitting_sets.weight_of(chosen) < ub) continue;
        break;
      }
    }
    if (ub <= lb) break;
    Weight weight = 0;
    switch (hitting_sets.optimum(ub, deadline(), chosen, weight)) {
      case HittingSets::Outcome::undecided:
        return oracle_result = sat::l_Undef;
      case HittingSets::Outcome::none_below:
        lb = ub;
        break;
      case HittingSets::Outcome::optimal:
        lb = weight;
        lightest = true;
        break;
    }
    print_bounds("hitting set");
    if (ub <= lb) break;
  }
  cost = ub;
  oracle().model = best_model;
  print_loop_finished();
  return oracle_result = sat::l_True;
}

WIHS::Calls WIHS::find_cores(const std::vector<uint32_t>& chosen) {
  std::vector<bool> assumed(soft_clauses.size(), true);
  for (uint32_t e : chosen) assumed[e] = false;
  bool found = false;
  for (;;) {
    std::vector<sat::Lit> assumptions;
    for (size_t i = 0; i < soft_clauses.size(); ++i)
      if (assumed[i]) assumptions.push_back(sat::mkLit(block_vars[i], true));
    const sat::lbool answer = ask_sat_oracle(assumptions);
    if (answer == sat::l_Undef) return Calls::stopped;
    if (answer == sat::l_True) {
      take_model();
      return found ? Calls::cores : Calls::model;
    }
    calc_unsat_core();
    if (unsat_core.empty()) return Calls::unsatisfiable;  // the hard clauses alone
    std::vector<uint32_t> core(unsat_core.begin(), unsat_core.end());
    shrink_core(core);
    for (uint32_t e : core) assumed[e] = false;
    unsat_core.assign(core.begin(), core.end());
    ++core_count;
    print_core_progress();
    hitting_sets.add(std::move(core));
    found = true;
  }
}

// Deletion: each clause left out in turn, heaviest first (a core of light
// clauses raises the bound less but is met more cheaply, so the heavy ones
// are the ones worth losing); a call that still fails gives its own,
// perhaps smaller, core.
void WIHS::shrink_core(std::vector<uint32_t>& core) {
  if (core.size() <= 1) return;
  std::sort(core.begin(), core.end(), [this](uint32_t a, uint32_t b) {
    return weights[a] != weights[b] ? weights[a] > weights[b] : a < b;
  });
  const double begin = RUSAGE::read_cpu_time();
  const double end =
      deadline() < 0 ? begin + kShrinkBudget : std::min(begin + kShrinkBudget, deadline());
  sat::Oracle& o = oracle();
  for (size_t i = 0; i < core.size() && core.size() > 1;) {
    const double now = RUSAGE::read_cpu_time();
    if (now >= end) break;
    std::vector<sat::Lit> assumptions;
    for (size_t j = 0; j < core.size(); ++j)
      if (j != i) assumptions.push_back(sat::mkLit(block_vars[core[j]], true));
    o.set_deadline(std::min(now + kShrinkCall, end));
    const sat::lbool answer = o.solve(assumptions);
    ++sat_calls;
    if (answer != sat::l_False) {
      ++i;  // needed (or not settled in time): kept
      continue;
    }
    // the clauses the call's conflict names, in the core's order
    calc_unsat_core();
    std::sort(unsat_core.begin(), unsat_core.end());
    auto in_conflict = [&](uint32_t c) {
      return std::binary_search(unsat_core.begin(), unsat_core.end(), c);
    };
    std::vector<uint32_t> kept;
    for (size_t j = 0; j < core.size(); ++j)
      if (j != i && in_conflict(core[j])) kept.push_back(core[j]);
    // the clauses before i were needed in a larger core: they stay tried
    const auto before = static_cast<size_t>(
        std::count_if(core.begin(), core.begin() + static_cast<ptrdiff_t>(i), in_conflict));
    core = std::move(kept);
    i = before;
  }
  o.set_deadline(-1);
}

Weight WIHS::model_cost() const {
  return sat::falsified_weight(soft_clauses, weights,
                               sat::true_bits(oracle().model, static_cast<size_t>(orig_top)));
}

void WIHS::take_model() {
  const Weight c = model_cost();
  if (c >= ub) return;
  ub = c;
  best_model = oracle().model;
  print_bounds("model");
}

void WIHS::print_bounds(const char* what) const {
  if (!verbose) return;
  std::ostringstream line;
  line << "c " << what << ": LB: " << weight_text(lb) << "; UB: " << weight_text(ub)
       << "; cores: " << hitting_sets.set_count() << "; nodes: " << hitting_sets.last_nodes()
       << "\n";
  print_out(line.str());
}

void WIHS::append_level_as_hard(sat::ClauseList& out) {
  if (!level_bounded) {
    level_bounded = true;
    std::vector<long long> lits;
    std::vector<Weight> ws;
    for (size_t i = 0; i < soft_clauses.size(); ++i) {
      if (!active_soft[i]) continue;
      active_soft[i] = false;
      hard_clauses.push_back(new sat::Clause(*soft_clauses[i]));  // with its blocking literal
      if (weights[i] > cost) {
        hard_clauses.push_back(new sat::Clause{sat::mkLit(block_vars[i], true)});
        continue;
      }
      lits.push_back(static_cast<long long>(block_vars[i]));
      ws.push_back(weights[i]);
    }
    if (!lits.empty() && level_followed) {
      BasicClauseSet scratch;
      encode_atmost_pb(id_manager, scratch, lits, ws, cost, std::vector<int32_t>(lits.size(), -1));
      add_hard_clauses(scratch);
      scratch.clear_direct();
    }
  }
  WMSAlgo::append_level_as_hard(out);
}
