/*
 * Solves weighted levels in order, raising a lower bound core by core until a SAT call succeeds.
 * ZorbicWeighted assumes all blocking variables, maps a failed call back to soft clauses, then
 * splits and relaxes those and adds a bound to hard. ZorbicLex hands each level the clauses left
 * by the one before, with the soft ones made hard, and reports the model after each.
 */
#include "maxsat/zorbic.h"

#include <algorithm>
#include <iostream>

#include "base/rusage.h"
#include "encodings/bitwise.h"
#include "maxsat/oracle.h"

namespace Zorbic {

ZorbicWeighted::ZorbicWeighted(int num_vars, Clauses hard, WeightedClauses soft)
    : orig_vars(num_vars), num_vars(num_vars), hard(std::move(hard)), soft(std::move(soft)) {
  initialize();
}

// Soft clause i holds while its blocking variable is assumed true.
void ZorbicWeighted::initialize() {
  num_vars = orig_vars;
  block_vars.resize(soft.size());
  for (size_t i = 0; i < soft.size(); ++i) {
    const int v = ++num_vars;
    soft[i].second.push_back(sat::mkLit(static_cast<uint64_t>(v), true));
    block_vars[i] = v;
    block_index[v] = i;
  }
}

bool ZorbicWeighted::sat_call(std::vector<uint64_t>& core) {
  // A new oracle takes in the clauses as they now stand, since split_clause edits soft in place.
  sat::Oracle oracle;
  oracle.new_vars(static_cast<uint64_t>(num_vars));
  for (const auto& s : soft) oracle.add_clause(s.second);
  for (const sat::Clause& c : hard) oracle.add_clause(c);
  std::vector<sat::Lit> assumptions;
  assumptions.reserve(block_vars.size());
  for (int v : block_vars) assumptions.push_back(sat::mkLit(static_cast<uint64_t>(v)));
  if (oracle.solve(assumptions) == sat::l_True) {
    sat_model = std::move(oracle.model);
    return true;
  }
  for (sat::Lit l : oracle.conflict) {
    auto it = block_index.find(static_cast<int>(sat::var(l)));
    if (it != block_index.end()) core.push_back(it->second);
  }
  return false;
}

// Cuts soft clause s down to weight m and returns its new relaxation variable. A clause of weight
// 7 with m = 3 stays as 3, and a copy of weight 4 is appended under its own blocking variable.
int ZorbicWeighted::split_clause(uint64_t s, Weight m) {
  const int r = ++num_vars;
  const Weight w = soft[s].first;
  if (w != m) {
    const int b2 = ++num_vars;
    const uint64_t block = static_cast<uint64_t>(block_vars[s]);
    // Copied before r is added, so the remainder is not relaxed by this core; relaxation literals
    // from earlier cores come along.
    sat::Clause copy = soft[s].second;
    for (sat::Lit& l : copy)
      if (sat::var(l) == block) l = sat::mkLit(static_cast<uint64_t>(b2), true);
    block_index[b2] = soft.size();
    block_vars.push_back(b2);
    soft.emplace_back(w - m, std::move(copy));
  }
  soft[s].first = m;
  // Indexes soft again because emplace_back may have moved its elements.
  soft[s].second.push_back(sat::mkLit(static_cast<uint64_t>(r)));
  return r;
}

bool ZorbicWeighted::solve() {
  lb = 0;
  std::vector<uint64_t> core;
  for (;;) {
    core.clear();
    if (sat_call(core)) {
      std::cerr << "c SAT found"
                << ", ts: " << RUSAGE::read_cpu_time() << std::endl;
      return true;
    }
    // No soft clause took part, so the hard clauses alone are unsatisfiable.
    if (core.empty()) return false;
    Weight m = soft[core[0]].first;
    for (uint64_t i : core) m = std::min(m, soft[i].first);
    lb += m;
    std::vector<sat::Lit> relaxed;
    relaxed.reserve(core.size());
    for (uint64_t i : core)
      relaxed.push_back(sat::mkLit(static_cast<uint64_t>(split_clause(i, m))));
    // Adding m to lb pays for one false clause of the core, so at most one relaxation variable may
    // be true.
    BitWise::encode_atmost1(hard, relaxed, num_vars);
    std::cerr << "c Min unsat cost LB: " << weight_text(lb) << ", ts: " << RUSAGE::read_cpu_time()
              << ", CS: " << core.size() << std::endl;
  }
}

void ZorbicWeighted::get_model_original(std::vector<sat::lbool>& values) const {
  values.resize(static_cast<size_t>(orig_vars) + 1, sat::l_Undef);
  for (size_t v = 1; v <= static_cast<size_t>(orig_vars); ++v)
    values[v] = v < sat_model.size() ? sat_model[v] : sat::l_Undef;
}

void copy_soft(const ZorbicWeighted& solver, Clauses& out) {
  for (size_t i = 0; i < solver.soft.size(); ++i) {
    const uint64_t block = static_cast<uint64_t>(solver.block_vars[i]);
    // Without its blocking literal the clause is hard; its relaxation literals, limited by the
    // bounds in hard, allow only what lb has paid for.
    out.push_back(sat::without_var(solver.soft[i].second, block));
  }
}

void copy_to(const Clauses& from, Clauses& out) { out.insert(out.end(), from.begin(), from.end()); }

}  // namespace Zorbic

ZorbicLex::ZorbicLex(int orig_vars, const Zorbic::Clauses& hard,
                     const std::vector<Zorbic::WeightedClauses>& soft)
    : orig_vars(orig_vars), num_vars(orig_vars), hard_input(hard), soft_input(soft) {}

void ZorbicLex::take_model(const Zorbic::ZorbicWeighted& solver) {
  std::vector<sat::lbool> values;
  solver.get_model_original(values);
  // From the second level on, the solver's orig_vars also covers variables added by earlier
  // levels, so the model is cut to this class's orig_vars.
  model = sat::true_bits(values, static_cast<size_t>(orig_vars));
  has_solution = true;
  if (on_level_solved) on_level_solved(model);
}

bool ZorbicLex::solve() {
  Zorbic::Clauses working(hard_input);
  if (soft_input.empty()) {
    Zorbic::ZorbicWeighted solver(num_vars, std::move(working), {});
    if (!solver.solve()) return false;
    take_model(solver);
    return true;
  }
  for (const Zorbic::WeightedClauses& level : soft_input) {
    Zorbic::ZorbicWeighted solver(num_vars, std::move(working), level);
    if (!solver.solve()) return false;
    take_model(solver);
    working.clear();
    Zorbic::copy_soft(solver, working);
    Zorbic::copy_to(solver.hard, working);
    // The next level numbers its variables from here, clear of the relaxation variables in the
    // clauses passed on.
    num_vars = solver.num_vars;
  }
  return true;
}
