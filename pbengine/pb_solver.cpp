// Decision diagrams for weighted at-most constraints, their clauses, and an
// adder-network translation for the diagrams that would grow too large.
#include "pbengine/pb_solver.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "pbengine/diagram.h"

namespace pbengine {

void ClauseStore::add_clause(std::vector<Lit> clause) {
  std::sort(clause.begin(), clause.end());
  clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
  for (size_t i = 1; i < clause.size(); ++i)
    if (var_of(clause[i]) == var_of(clause[i - 1])) return;  // x or not x: always true
  if (clause.empty()) conflict = true;
  clauses.push_back(std::move(clause));
}

// Unit propagation over occurrence lists: each clause is looked at again only
// when one of its variables gets fixed.
void ClauseStore::simplifyDB() {
  if (conflict) return;
  std::unordered_map<int32_t, std::vector<size_t>> occurrences;
  for (size_t ci = 0; ci < clauses.size(); ++ci)
    for (Lit l : clauses[ci]) occurrences[var_of(l)].push_back(ci);
  std::vector<bool> done(clauses.size(), false);
  std::vector<int32_t> queue;
  auto fix = [&](Lit l) {
    if (fixed.emplace(var_of(l), !negated(l)).second) {
      units.push_back(l);
      queue.push_back(var_of(l));
    }
  };
  // a clause satisfied, false, a unit, or still open
  auto visit = [&](size_t ci) {
    if (done[ci]) return;
    Lit open = -1;
    int unfixed = 0;
    for (Lit l : clauses[ci]) {
      auto f = fixed.find(var_of(l));
      if (f == fixed.end()) {
        ++unfixed;
        open = l;
      } else if (f->second != negated(l)) {
        done[ci] = true;
        return;
      }
    }
    if (unfixed == 0) {
      conflict = true;
    } else if (unfixed == 1) {
      done[ci] = true;
      fix(open);
    }
  };
  for (auto& [v, value] : fixed) queue.push_back(v);
  for (size_t ci = 0; ci < clauses.size() && !conflict; ++ci)
    if (clauses[ci].size() <= 1) visit(ci);
  while (!queue.empty() && !conflict) {
    const int32_t v = queue.back();
    queue.pop_back();
    auto occ = occurrences.find(v);
    if (occ == occurrences.end()) continue;
    for (size_t ci : occ->second) {
      visit(ci);
      if (conflict) break;
    }
  }
  if (conflict) {
    clauses.assign(1, std::vector<Lit>());
    return;
  }
  // what is left: the open clauses without their false literals
  size_t kept = 0;
  for (size_t ci = 0; ci < clauses.size(); ++ci) {
    if (done[ci]) continue;
    std::vector<Lit>& c = clauses[ci];
    size_t w = 0;
    bool satisfied = false;
    for (Lit l : c) {
      auto f = fixed.find(var_of(l));
      if (f == fixed.end())
        c[w++] = l;
      else if (f->second != negated(l))
        satisfied = true;
    }
    if (satisfied) continue;
    c.resize(w);
    if (kept != ci) clauses[kept] = std::move(c);
    ++kept;
  }
  clauses.resize(kept);
}

void ClauseStore::exportClauses(std::vector<std::vector<Lit>>& out,
                                std::vector<Lit>& out_units) const {
  out = clauses;
  out_units = units;
}

int32_t PbSolver::getVar(const char* name) {
  auto found = names.find(name);
  if (found != names.end()) return found->second;
  const int32_t v = new_var();
  names.emplace(name, v);
  return v;
}

void PbSolver::addConstr(const std::vector<Lit>& lits, const std::vector<Weight>& coefs, Weight rhs,
                         int relation) {
  if (relation > 2) relation = 2;
  // sum <= rhs as it stands; sum >= rhs as sum of the negations <= total - rhs
  auto at_most = [&](Weight bound) { add_at_most(lits, coefs, bound); };
  auto at_least = [&](Weight bound) {
    std::vector<Lit> flipped;
    Weight total = 0;
    for (size_t i = 0; i < lits.size(); ++i) {
      flipped.push_back(lits[i] ^ 1);
      total += coefs[i];
    }
    add_at_most(flipped, coefs, total - bound);
  };
  switch (relation) {
    case -2:
      at_most(rhs - 1);
      break;
    case -1:
      at_most(rhs);
      break;
    case 0:
      at_most(rhs);
      at_least(rhs);
      break;
    case 1:
      at_least(rhs);
      break;
    default:
      at_least(rhs + 1);
      break;
  }
}

// Normal form: one positive coefficient per variable. A literal and its
// negation merge (c x + d not x = (c - d) x + d); a negative coefficient
// flips the literal; a zero one goes.
void PbSolver::add_at_most(std::vector<Lit> lits, std::vector<Weight> coefs, Weight bound) {
  std::map<int32_t, Weight> by_var;  // coefficient of the positive literal
  for (size_t i = 0; i < lits.size(); ++i) {
    if (negated(lits[i])) {
      by_var[var_of(lits[i])] -= coefs[i];
      bound -= coefs[i];
    } else {
      by_var[var_of(lits[i])] += coefs[i];
    }
  }
  AtMost c;
  c.bound = bound;
  for (const auto& [v, coef] : by_var) {
    if (coef > 0) {
      c.lits.push_back(mk_lit(v));
      c.coefs.push_back(coef);
    } else if (coef < 0) {
      c.lits.push_back(mk_lit(v, true));
      c.coefs.push_back(-coef);
      c.bound -= coef;
    }
  }
  constraints.push_back(std::move(c));
}

bool PbSolver::transform(ConvertT) {
  for (const AtMost& c : constraints) translate(c);
  constraints.clear();
  return !unsatisfiable && !store.inconsistent();
}

// A literal that weighs nothing meets its choice for free: that choice asks
// nothing.
static std::vector<int32_t> effective_choices(const std::vector<Weight>& coefs,
                                              std::vector<int32_t> choice) {
  std::set<int32_t> free_choices;
  for (size_t i = 0; i < coefs.size(); ++i)
    if (coefs[i] <= 0 && choice[i] >= 0) free_choices.insert(choice[i]);
  for (int32_t& g : choice)
    if (free_choices.count(g) != 0) g = -1;
  return choice;
}

void PbSolver::addAtMostChoices(const std::vector<Lit>& lits, const std::vector<Weight>& coefs,
                                Weight rhs, const std::vector<int32_t>& choice) {
  constraints.push_back({lits, coefs, rhs, effective_choices(coefs, choice)});
}

// The literals heavier than the bound go to heavy (they are false). The rest
// is ordered for the diagram: heaviest first, except that the literals of a
// choice stay together (the choices in the order they come, before the other
// literals). False when the rest can never weigh more than the bound.
// A bound of WEIGHT_MAX gives the order of every literal.
bool PbSolver::normalize(const AtMost& given, AtMost& c, std::vector<Lit>& heavy) {
  const bool chosen = !given.choice.empty();
  std::map<int32_t, size_t> rank;
  std::vector<size_t> order;
  Weight total = 0;
  for (size_t i = 0; i < given.lits.size(); ++i) {
    if (given.coefs[i] > given.bound) {
      heavy.push_back(given.lits[i]);
      continue;
    }
    order.push_back(i);  // a literal weighing nothing makes nodes that merge
    total += given.coefs[i];
    if (chosen && given.choice[i] >= 0) rank.emplace(given.choice[i], rank.size());
  }
  auto group = [&](size_t i) {
    return chosen && given.choice[i] >= 0 ? rank[given.choice[i]] : rank.size();
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const size_t ga = group(a), gb = group(b);
    return ga != gb ? ga < gb : given.coefs[a] > given.coefs[b];
  });
  c.bound = given.bound;
  for (size_t i : order) {
    c.lits.push_back(given.lits[i]);
    c.coefs.push_back(given.coefs[i]);
    if (chosen) c.choice.push_back(group(i) < rank.size() ? static_cast<int32_t>(group(i)) : -1);
  }
  return total > given.bound;
}

void PbSolver::translate(const AtMost& given) {
  if (given.bound < 0) {
    unsatisfiable = true;
    store.add_clause({});
    return;
  }
  AtMost c;
  std::vector<Lit> heavy;
  const bool needed = normalize(given, c, heavy);
  for (Lit l : heavy) store.add_clause({l ^ 1});
  if (!needed) return;
  if (!translate_bdd(c)) translate_counter(c);
}

bool PbSolver::translate_bdd(const AtMost& c) {
  DiagramBuilder builder(c.coefs, c.choice, node_limit);
  const Interval root = builder.build(c.bound);
  if (builder.overflow) return false;
  if (root.node == TRUE_NODE) return true;
  if (root.node == FALSE_NODE) {
    store.add_clause({});
    return true;
  }
  const bool monotone =
      std::none_of(c.choice.begin(), c.choice.end(), [](int32_t g) { return g >= 0; });
  std::vector<int32_t> var(builder.nodes.size());
  for (int32_t& v : var) v = new_var();
  auto node_lit = [&](int32_t node) { return mk_lit(var[static_cast<size_t>(node)]); };
  store.add_clause({node_lit(root.node)});
  for (size_t n = 0; n < builder.nodes.size(); ++n) {
    const Node& node = builder.nodes[n];
    node_clauses(
        node, mk_lit(var[n]), c.lits[c.lits.size() - 1 - static_cast<size_t>(node.level)], monotone,
        node_lit, [](Lit l) { return l ^ 1; },
        [&](std::vector<Lit> clause) { store.add_clause(std::move(clause)); });
  }
  return true;
}

// The weighted sum in binary through full and half adders (every output
// defined both ways), then "sum <= bound" on its bits.
void PbSolver::translate_counter(const AtMost& c) {
  std::vector<std::vector<Lit>> buckets;
  for (size_t i = 0; i < c.lits.size(); ++i)
    for (int bit = 0; bit < 127; ++bit)
      if ((c.coefs[i] >> bit) & 1) {
        if (buckets.size() <= static_cast<size_t>(bit))
          buckets.resize(static_cast<size_t>(bit) + 1);
        buckets[static_cast<size_t>(bit)].push_back(c.lits[i]);
      }
  std::vector<Lit> sum_bits;  // -1: the constant false
  for (size_t bit = 0; bit < buckets.size(); ++bit) {
    // room for the carries, before b is taken
    if (buckets[bit].size() >= 2 && buckets.size() < bit + 2) buckets.resize(bit + 2);
    std::vector<Lit>& b = buckets[bit];
    size_t next = 0;
    while (b.size() - next >= 2) {
      const Lit x = b[next], y = b[next + 1];
      const bool full = b.size() - next >= 3;
      const Lit z = full ? b[next + 2] : 0;
      next += full ? 3 : 2;
      const Lit s = mk_lit(new_var()), carry = mk_lit(new_var());
      if (full) {
        // s = x xor y xor z
        for (int m = 0; m < 8; ++m) {
          const bool a = m & 1, bb = m & 2, cc = m & 4;
          const bool odd = (a != bb) != cc;
          store.add_clause(
              {x ^ (a ? 1 : 0), y ^ (bb ? 1 : 0), z ^ (cc ? 1 : 0), s ^ (odd ? 0 : 1)});
        }
        // carry = at least two of x, y, z
        store.add_clause({x ^ 1, y ^ 1, carry});
        store.add_clause({x ^ 1, z ^ 1, carry});
        store.add_clause({y ^ 1, z ^ 1, carry});
        store.add_clause({x, y, carry ^ 1});
        store.add_clause({x, z, carry ^ 1});
        store.add_clause({y, z, carry ^ 1});
      } else {
        store.add_clause({x, y, s ^ 1});
        store.add_clause({x ^ 1, y ^ 1, s ^ 1});
        store.add_clause({x, y ^ 1, s});
        store.add_clause({x ^ 1, y, s});
        store.add_clause({x ^ 1, y ^ 1, carry});
        store.add_clause({x, carry ^ 1});
        store.add_clause({y, carry ^ 1});
      }
      b.push_back(s);
      buckets[bit + 1].push_back(carry);
    }
    sum_bits.push_back(b.size() > next ? b[next] : -1);
  }
  // The sum exceeds the bound when, at the highest bit where they differ, the
  // sum has 1 and the bound 0: rule out every such bit.
  for (size_t j = 0; j < sum_bits.size(); ++j) {
    if ((c.bound >> j) & 1 || sum_bits[j] < 0) continue;
    std::vector<Lit> clause{sum_bits[j] ^ 1};
    bool possible = true;
    for (size_t i = j + 1; i < std::max<size_t>(sum_bits.size(), 127); ++i) {
      const bool bound_bit = i < 127 && ((c.bound >> i) & 1);
      const Lit s = i < sum_bits.size() ? sum_bits[i] : -1;
      if (s < 0) {
        if (bound_bit) possible = false;  // bit i of the sum is 0 < 1: never "equal above j"
        continue;
      }
      clause.push_back(bound_bit ? s ^ 1 : s);
    }
    if (possible) store.add_clause(clause);
  }
}

}  // namespace pbengine
