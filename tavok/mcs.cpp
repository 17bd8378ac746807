#include "tavok/mcs.h"

#include <algorithm>

namespace tavok {

namespace {
sat::Lit selector(const Formula& f, uint64_t soft) { return sat::mkLit(f.vars + 1 + soft); }
}  // namespace

McsEnumerator::McsEnumerator(const Formula& f) : formula(f) {
  oracle.new_vars(f.vars + f.soft.size());
  for (uint64_t v = 1; v <= f.vars; ++v) oracle.set_polarity(v, true);
  for (const sat::Clause& c : f.hard) oracle.add_clause(c);
  for (uint64_t i = 0; i < f.soft.size(); ++i) {
    sat::Clause c = f.soft[i];
    c.push_back(~selector(f, i));  // the selector true: the clause holds
    oracle.add_clause(c);
    oracle.set_polarity(sat::var(selector(f, i)), false);
  }
  order.resize(f.soft.size());
  for (uint64_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint64_t a, uint64_t b) { return f.weights[a] > f.weights[b]; });
}

bool McsEnumerator::satisfied(uint64_t soft, const std::vector<sat::lbool>& model) const {
  for (sat::Lit l : formula.soft[soft]) {
    const uint64_t v = sat::var(l);
    if (v < model.size() && (model[v] == sat::l_True) != sat::sign(l)) return true;
  }
  return false;
}

sat::lbool McsEnumerator::ask(const std::vector<sat::Lit>& assumptions) {
  const sat::lbool answer = oracle.solve(assumptions);
  if (answer == sat::l_Undef) stopped = true;
  return answer;
}

McsEnumerator::Result McsEnumerator::next(std::vector<uint64_t>& set) {
  set.clear();
  if (stopped) return Result::STOPPED;
  const sat::lbool first = ask({});
  if (first == sat::l_Undef) return Result::STOPPED;
  if (first == sat::l_False) return found_any ? Result::DONE : Result::UNSATISFIABLE;
  const uint64_t n = formula.soft.size();
  std::vector<char> in(n, 0), out(n, 0);  // satisfied set / corrected
  std::vector<sat::Lit> assumptions;
  for (size_t k = 0; k < order.size(); ++k) {
    const uint64_t c = order[k];
    if (in[c] || out[c]) continue;
    assumptions.push_back(selector(formula, c));
    const sat::lbool answer = ask(assumptions);
    if (answer == sat::l_Undef) return Result::STOPPED;
    if (answer == sat::l_False) {
      assumptions.pop_back();
      out[c] = 1;
      continue;
    }
    in[c] = 1;
    // Clauses the model also satisfies join, unless lighter than the next
    // clause to test: a light clause taken early could shut out a heavier one.
    Weight threshold = WEIGHT_MIN;
    for (size_t j = k + 1; j < order.size(); ++j)
      if (!in[order[j]] && !out[order[j]]) {
        threshold = formula.weights[order[j]];
        break;
      }
    for (uint64_t j = 0; j < n; ++j) {
      if (in[j] || out[j] || formula.weights[j] < threshold) continue;
      if (satisfied(j, oracle.model)) {
        in[j] = 1;
        assumptions.push_back(selector(formula, j));
      }
    }
  }
  sat::Clause block;
  for (uint64_t i = 0; i < n; ++i)
    if (!in[i]) {
      set.push_back(i);
      block.push_back(selector(formula, i));
    }
  // Another set must satisfy one of these clauses. An empty set (every soft
  // clause satisfiable with the hard ones) is the only one.
  oracle.add_clause(block);
  found_any = true;
  return Result::FOUND;
}

}  // namespace tavok
