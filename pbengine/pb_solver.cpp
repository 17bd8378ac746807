// Decision diagrams for weighted at-most constraints, their clauses, and an
// adder-network translation for the diagrams that would grow too large.
#include "pbengine/pb_solver.h"

#include <algorithm>
#include <numeric>
#include <set>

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

void PbSolver::addConstr(const std::vector<Lit>& lits, const std::vector<int64_t>& coefs,
                         int64_t rhs, int relation) {
  if (relation > 2) relation = 2;
  // sum <= rhs as it stands; sum >= rhs as sum of the negations <= total - rhs
  auto at_most = [&](int64_t bound) { add_at_most(lits, coefs, bound); };
  auto at_least = [&](int64_t bound) {
    std::vector<Lit> flipped;
    int64_t total = 0;
    for (size_t i = 0; i < lits.size(); ++i) {
      flipped.push_back(lits[i] ^ 1);
      total += coefs[i];
    }
    add_at_most(flipped, coefs, total - bound);
  };
  switch (relation) {
    case -2: at_most(rhs - 1); break;
    case -1: at_most(rhs); break;
    case 0: at_most(rhs); at_least(rhs); break;
    case 1: at_least(rhs); break;
    default: at_least(rhs + 1); break;
  }
}

// Normal form: one positive coefficient per variable. A literal and its
// negation merge (c x + d not x = (c - d) x + d); a negative coefficient
// flips the literal; a zero one goes.
void PbSolver::add_at_most(std::vector<Lit> lits, std::vector<int64_t> coefs, int64_t bound) {
  std::map<int32_t, int64_t> by_var;  // coefficient of the positive literal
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

namespace {

constexpr int32_t TRUE_NODE = -1;
constexpr int32_t FALSE_NODE = -2;

struct Node {
  int32_t level;
  int32_t high;  // the literal of the level true
  int32_t low;   // false
};

// A node and the bounds it stands for: every bound in [lo, hi] gives the same
// function of the literals from its level on.
struct Interval {
  int64_t lo, hi;
  int32_t node;
};

class DiagramBuilder {
 public:
  // choice: empty, or the choice of each level (-1: none), each choice's
  // levels together.
  DiagramBuilder(const std::vector<int64_t>& coefs, const std::vector<int32_t>& choice,
                 size_t limit)
      : coefs(coefs), limit(limit) {
    const size_t n = coefs.size();
    in_choice.assign(n, false);
    last.assign(n, false);
    for (size_t i = 0; i < choice.size(); ++i) {
      in_choice[i] = choice[i] >= 0;
      last[i] = in_choice[i] && (i + 1 == n || choice[i + 1] != choice[i]);
    }
    rest.assign(n + 1, 0);
    need.assign(2 * (n + 1), 0);
    for (size_t i = n; i-- > 0;) {
      rest[i] = rest[i + 1] + coefs[i];
      if (!in_choice[i]) {
        need[2 * i] = need[2 * i + 1] = need[2 * (i + 1)];
      } else if (last[i]) {
        need[2 * i + 1] = need[2 * (i + 1)];
        need[2 * i] = coefs[i] + need[2 * (i + 1)];
      } else {
        need[2 * i + 1] = need[2 * (i + 1) + 1];
        need[2 * i] = std::min(coefs[i] + need[2 * (i + 1) + 1], need[2 * (i + 1)]);
      }
    }
    memo.resize(2 * n);
  }

  // The node for "the literals from level i on weigh at most k" (and every
  // choice from there on is met; met: a literal of level i's choice before
  // i is true). Depth-first with a stack of its own: a constraint has
  // thousands of levels.
  Interval build(size_t i0, int64_t k0) {
    struct Frame {
      size_t i;
      int64_t k;
      bool met;
      int stage;  // 0 new, 1 high child pending, 2 low child pending
      Interval high;
    };
    std::vector<Frame> stack{{i0, k0, false, 0, {}}};
    Interval ret{};
    while (!stack.empty()) {
      Frame& f = stack.back();
      const size_t i = f.i;
      const int64_t k = f.k;
      if (f.stage == 0) {
        if (known(i, f.met, k, ret)) {
          stack.pop_back();
          continue;
        }
        if (nodes.size() >= limit) {
          overflow = true;
          return {k, k, FALSE_NODE};
        }
        f.stage = 1;
        stack.push_back({i + 1, k - coefs[i], in_choice[i] && !last[i], 0, {}});
      } else if (f.stage == 1) {
        f.high = ret;
        f.stage = 2;
        if (last[i] && !f.met) {
          ret = {INT64_MIN, INT64_MAX, FALSE_NODE};  // the choice ends unmet
          continue;
        }
        stack.push_back({i + 1, k, in_choice[i] && !last[i] && f.met, 0, {}});
      } else {
        const Interval high = f.high, low = ret;
        Interval result;
        result.lo = std::max(high.lo == INT64_MIN ? INT64_MIN : high.lo + coefs[i], low.lo);
        result.hi = std::min(high.hi == INT64_MAX ? INT64_MAX : high.hi + coefs[i], low.hi);
        if (high.node == low.node) {
          result.node = low.node;
        } else {
          result.node = static_cast<int32_t>(nodes.size());
          nodes.push_back({static_cast<int32_t>(i), high.node, low.node});
        }
        std::vector<Interval>& level = memo[2 * i + (f.met ? 1 : 0)];
        level.insert(std::upper_bound(level.begin(), level.end(), result.lo, starts_after), result);
        ret = result;
        stack.pop_back();
      }
    }
    return ret;
  }

  // A terminal, or a node already built for a bound interval holding k.
  bool known(size_t i, bool met, int64_t k, Interval& out) const {
    const int64_t needed = need[2 * i + (met ? 1 : 0)];
    if (k < needed) {
      out = {INT64_MIN, needed - 1, FALSE_NODE};
      return true;
    }
    if (needed == 0 && rest[i] <= k) {
      out = {rest[i], INT64_MAX, TRUE_NODE};
      return true;
    }
    const std::vector<Interval>& level = memo[2 * i + (met ? 1 : 0)];
    auto it = std::upper_bound(level.begin(), level.end(), k, starts_after);
    if (it == level.begin() || std::prev(it)->hi < k) return false;
    out = *std::prev(it);
    return true;
  }

  static bool starts_after(int64_t value, const Interval& iv) { return value < iv.lo; }

  const std::vector<int64_t>& coefs;
  size_t limit;
  std::vector<bool> in_choice, last;
  std::vector<int64_t> rest;  // weight of the literals from each level on
  // the least weight from level i on that meets the choices, met or not (2i + met)
  std::vector<int64_t> need;
  std::vector<std::vector<Interval>> memo;  // per level and met, sorted by lo
  std::vector<Node> nodes;
  bool overflow = false;
};

}  // namespace

// A literal that weighs nothing meets its choice for free: that choice asks
// nothing.
static std::vector<int32_t> effective_choices(const std::vector<int64_t>& coefs,
                                              std::vector<int32_t> choice) {
  std::set<int32_t> free_choices;
  for (size_t i = 0; i < coefs.size(); ++i)
    if (coefs[i] <= 0 && choice[i] >= 0) free_choices.insert(choice[i]);
  for (int32_t& g : choice)
    if (free_choices.count(g) != 0) g = -1;
  return choice;
}

void PbSolver::addAtMostChoices(const std::vector<Lit>& lits, const std::vector<int64_t>& coefs,
                                int64_t rhs, const std::vector<int32_t>& choice) {
  constraints.push_back({lits, coefs, rhs, effective_choices(coefs, choice)});
}

bool PbSolver::diagramFits(const std::vector<Lit>& lits, const std::vector<int64_t>& coefs,
                           int64_t rhs, const std::vector<int32_t>& choice) const {
  if (rhs < 0) return true;
  AtMost c;
  std::vector<Lit> heavy;
  if (!normalize({lits, coefs, rhs, effective_choices(coefs, choice)}, c, heavy)) return true;
  DiagramBuilder builder(c.coefs, c.choice, node_limit);
  builder.build(0, c.bound);
  return !builder.overflow;
}

// The literals heavier than the bound go to heavy (they are false). The rest
// is ordered for the diagram: heaviest first, except that the literals of a
// choice stay together (the choices in the order they come, before the other
// literals). False when the rest can never weigh more than the bound.
bool PbSolver::normalize(const AtMost& given, AtMost& c, std::vector<Lit>& heavy) {
  const bool chosen = !given.choice.empty();
  std::map<int32_t, size_t> rank;
  std::vector<size_t> order;
  int64_t total = 0;
  for (size_t i = 0; i < given.lits.size(); ++i) {
    if (given.coefs[i] > given.bound) {
      heavy.push_back(given.lits[i]);
      continue;
    }
    if (given.coefs[i] <= 0) continue;
    order.push_back(i);
    total += given.coefs[i];
    if (chosen && given.choice[i] >= 0) rank.emplace(given.choice[i], rank.size());
  }
  if (total <= given.bound) return false;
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
  return true;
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
  const Interval root = builder.build(0, c.bound);
  if (builder.overflow) return false;
  if (root.node == TRUE_NODE) return true;
  if (root.node == FALSE_NODE) {
    store.add_clause({});
    return true;
  }
  // node n holds: its level's literal true leads to high, false to low.
  // Without choices, whatever holds on the high side holds on the low side
  // too, so a node implies its low child outright; a choice can make the low
  // side fail where the high side holds.
  const bool monotone =
      std::none_of(c.choice.begin(), c.choice.end(), [](int32_t g) { return g >= 0; });
  std::vector<int32_t> var(builder.nodes.size());
  for (int32_t& v : var) v = new_var();
  store.add_clause({mk_lit(var[static_cast<size_t>(root.node)])});
  for (size_t n = 0; n < builder.nodes.size(); ++n) {
    const Node& node = builder.nodes[n];
    const Lit self = mk_lit(var[n], true);
    const Lit x = c.lits[static_cast<size_t>(node.level)];
    if (node.high == FALSE_NODE)
      store.add_clause({self, x ^ 1});
    else if (node.high != TRUE_NODE)
      store.add_clause({self, x ^ 1, mk_lit(var[static_cast<size_t>(node.high)])});
    if (node.low == FALSE_NODE)
      store.add_clause({self, x});
    else if (node.low != TRUE_NODE && monotone)
      store.add_clause({self, mk_lit(var[static_cast<size_t>(node.low)])});
    else if (node.low != TRUE_NODE)
      store.add_clause({self, x, mk_lit(var[static_cast<size_t>(node.low)])});
  }
  return true;
}

// The weighted sum in binary through full and half adders (every output
// defined both ways), then "sum <= bound" on its bits.
void PbSolver::translate_counter(const AtMost& c) {
  std::vector<std::vector<Lit>> buckets;
  for (size_t i = 0; i < c.lits.size(); ++i)
    for (int bit = 0; bit < 63; ++bit)
      if ((c.coefs[i] >> bit) & 1) {
        if (buckets.size() <= static_cast<size_t>(bit)) buckets.resize(static_cast<size_t>(bit) + 1);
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
          store.add_clause({x ^ (a ? 1 : 0), y ^ (bb ? 1 : 0), z ^ (cc ? 1 : 0), s ^ (odd ? 0 : 1)});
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
    for (size_t i = j + 1; i < std::max<size_t>(sum_bits.size(), 63); ++i) {
      const bool bound_bit = i < 63 && ((c.bound >> i) & 1);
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
