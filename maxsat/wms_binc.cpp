#include "maxsat/wms_binc.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "base/process.h"

// Weighted levels always start with the cores found without a bound: their
// shares bring lb near the optimum, and the model that ends the phase is a
// first ub, before any bound has to be built.
sat::lbool WBinC::solve() {
  if (calc_lb || weighted) {
    cores_without_bound();
    if (oracle_result != sat::l_True) return oracle_result;
    lb = std::max(cost, shared_lb) - 1;  // the shares: at least that much is falsified
    if (weighted && close_at_lower_bound(take_model())) return oracle_result;
  }
  bisect();
  return oracle_result;
}

// Strictly between the bounds.
Weight WBinC::get_updated_midcost() const {
  const Weight gap = ub - lb;
  Weight step;
  if (biased) {
    const long double ratio = static_cast<long double>(unsat_count) / (unsat_count + sat_count);
    step = static_cast<Weight>(static_cast<long double>(gap) * ratio);
  } else {
    step = gap / 2;
  }
  if (step < 1) step = 1;
  if (step > gap - 1) step = gap - 1;
  return lb + step;
}

Weight WBinC::get_assignment_cost() const {
  Weight sum = removed_cost;
  const std::vector<sat::lbool>& values = oracle().model;
  for (size_t i = 0; i < relax_vars.size(); ++i) {
    const auto v = static_cast<size_t>(relax_vars[i]);
    if (v < values.size() && values[v] == sat::l_True) sum += relaxed_weights[i];
  }
  return sum;
}

bool WBinC::relax_unsat_core_() {
  const size_t before = relax_vars.size();
  relax_unsat_core();
  return relax_vars.size() > before;
}

// As in MSU3, an unweighted core of one unrelaxed clause that did not need the
// bound is falsified for good; its cost counts in every model from then on.
bool WBinC::process_unsat_core(bool) {
  if (unsat_core.empty()) return false;
  if (take_unit_core()) {
    lb = std::max(lb, shared_lb - 1);  // every model pays for these
    relaxed_new = true;                // the formula changed: mid is tried again
    return true;
  }
  ++core_count;
  relaxed_new = relax_unsat_core_();
  return true;
}

void WBinC::bisect() {
  while (lb + 1 < ub) {
    Weight mid = get_updated_midcost();
    // A bound too wide for a decision diagram becomes an adder network, on
    // which the SAT calls crawl. The diagram narrows as the cost nears the
    // shared cores' bound, and any cost strictly between lb and ub keeps
    // the bisection sound: halve the step until the diagram fits.
    // A probe that does not fit builds nodes up to the limit for nothing:
    // the step starts from twice the last one that fitted.
    if (weighted) {
      if (mid - lb > fit_step) mid = lb + fit_step;
      while (mid > lb + 1 && !relax_bound.fits(mid - removed_cost)) mid = lb + (mid - lb) / 2;
      fit_step = std::max<Weight>(2 * (mid - lb), 2);
    }
    cost = mid;
    bound_unsat_cores(true);
    std::ostringstream line;
    if (verbose)
      line << "c current cost: " << std::left << std::setw(cost_width) << weight_text(mid) << ";";
    next_oracle();
    if (ask_sat_oracle() == sat::l_Undef) {
      if (verbose) print_out(line.str());  // the step stays unfinished
      return;
    }
    if (oracle_result == sat::l_False) {
      calc_unsat_core();
      if (!process_unsat_core(false)) return;  // the hard clauses alone
      // Nothing new to relax: no assignment costs mid or less. The optimum is
      // a sum of the level's weights, so it is at least the smallest such sum
      // above mid.
      if (!relaxed_new) lb = std::max(lb, refine_lower_bound(original_weights(), mid) - 1);
      lb = std::max(lb, shared_lb - 1);
      ++unsat_count;
      if (verbose)
        line << " LB: " << weight_text(lb) << "; core size: " << unsat_core.size() << "\n";
    } else {
      take_model();
      ++sat_count;
      if (verbose) line << " UB: " << weight_text(ub) << "\n";
    }
    if (verbose) print_out(line.str());
  }
  if (saved_model.empty()) {
    // The bounds met before any model: one of cost ub exists (lb < optimum).
    cost = ub;
    bound_unsat_cores(true);
    next_oracle();
    if (ask_sat_oracle() != sat::l_True) return;
    take_model();
  }
  restore_sat_state();
  oracle_result = sat::l_True;
  print_loop_finished();
}

// The oracle's model is the best one known: ub is its cost, and on
// weighted levels the clauses no better model falsifies become hard.
// Returns the model's cost by the clauses' own literals (weighted; 0
// otherwise).
Weight WBinC::take_model() {
  ub = get_assignment_cost();
  save_sat_state();
  if (!weighted) return 0;
  const Weight cost_of_model = model_cost();
  harden(cost_of_model);
  return cost_of_model;
}

void WBinC::save_sat_state() { saved_model = oracle().model; }

// The bound put back is the one at the optimum itself, not the one the best
// model was found under (at most mid, which may be more): the levels after
// this one must keep its optimum.
void WBinC::restore_sat_state() {
  cost = ub;
  relax_bound.replace(cost - removed_cost);
  oracle().model = saved_model;
}
