#include "maxsat/hitting_sets.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/rusage.h"

namespace {

// The packing "max sum u_i, for each row r the sum of u_i over the columns
// that hold r <= cap_r, u >= 0" as a dense simplex tableau with a slack per
// row: the slacks are the first basis, so every tableau is a feasible
// packing. Entering column by the most negative reduced cost, Bland's rule
// after a run of degenerate pivots so that the simplex cannot cycle.
class Packing {
 public:
  Packing(const std::vector<std::vector<uint32_t>>& columns, const std::vector<double>& caps)
      : rows(caps.size()), cols(columns.size()), width(cols + rows + 1) {
    table.assign(rows * width, 0.0);
    objective.assign(width, 0.0);
    basis.resize(rows);
    for (size_t c = 0; c < cols; ++c) {
      objective[c] = -1.0;
      for (uint32_t r : columns[c]) at(r, c) = 1.0;
    }
    for (size_t r = 0; r < rows; ++r) {
      at(r, cols + r) = 1.0;
      at(r, width - 1) = caps[r];
      basis[r] = cols + r;
    }
  }

  // Pivots until optimal (true) or until the pivot budget or the deadline
  // ends it (false); the tableau is a feasible packing either way.
  bool run(size_t max_pivots, double deadline) {
    size_t degenerate = 0;
    for (size_t pivots = 0; pivots < max_pivots; ++pivots) {
      if (deadline >= 0 && (pivots & 63) == 63 && RUSAGE::read_cpu_time() >= deadline) return false;
      const bool bland = degenerate > 2 * rows;
      const size_t enter = entering(bland);
      if (enter == kNone) return true;
      const size_t leave = leaving(enter);
      if (leave == kNone) return false;  // unbounded: a column without rows, never built
      degenerate = at(leave, width - 1) < kEps ? degenerate + 1 : 0;
      pivot(leave, enter);
    }
    return false;
  }

  // The packing: the value of each column.
  std::vector<double> packing() const {
    std::vector<double> u(cols, 0.0);
    for (size_t r = 0; r < rows; ++r)
      if (basis[r] < cols) u[basis[r]] = std::max(0.0, at(r, width - 1));
    return u;
  }
  // The relaxed hitting set: the value of each row (the dual of the
  // packing, read off the slacks' reduced costs).
  std::vector<double> cover() const {
    std::vector<double> y(rows);
    for (size_t r = 0; r < rows; ++r) y[r] = std::clamp(objective[cols + r], 0.0, 1.0);
    return y;
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr double kEps = 1e-9;

  double& at(size_t r, size_t c) { return table[r * width + c]; }
  double at(size_t r, size_t c) const { return table[r * width + c]; }

  size_t entering(bool bland) const {
    size_t best = kNone;
    for (size_t c = 0; c + 1 < width; ++c) {
      if (objective[c] >= -kEps) continue;
      if (bland) return c;
      if (best == kNone || objective[c] < objective[best]) best = c;
    }
    return best;
  }

  size_t leaving(size_t enter) const {
    size_t best = kNone;
    double ratio = 0;
    for (size_t r = 0; r < rows; ++r) {
      const double a = at(r, enter);
      if (a <= kEps) continue;
      const double q = at(r, width - 1) / a;
      if (best == kNone || q < ratio - kEps || (q <= ratio + kEps && basis[r] < basis[best])) {
        best = r;
        ratio = q;
      }
    }
    return best;
  }

  void pivot(size_t leave, size_t enter) {
    double* p = &table[leave * width];
    const double inv = 1.0 / p[enter];
    for (size_t c = 0; c < width; ++c) p[c] *= inv;
    p[enter] = 1.0;
    auto eliminate = [&](double* row) {
      const double f = row[enter];
      if (f == 0.0) return;
      for (size_t c = 0; c < width; ++c) row[c] -= f * p[c];
      row[enter] = 0.0;
    };
    for (size_t r = 0; r < rows; ++r)
      if (r != leave) eliminate(&table[r * width]);
    eliminate(objective.data());
    basis[leave] = enter;
  }

  size_t rows, cols, width;
  std::vector<double> table;
  std::vector<double> objective;
  std::vector<size_t> basis;
};

// The least integral cost that a bound x, computed in floating point, still
// ensures after a margin for rounding (x is not negative).
Weight ensured(long double x) {
  x -= 1e-7L * (1.0L + x);
  if (x <= 0) return 0;
  return static_cast<Weight>(std::ceil(x));
}

// Tableaux past this many entries are not built: the node is bounded by a
// greedy packing instead.
constexpr size_t kTableLimit = size_t{1} << 22;

// The elements of chosen that every set they meet is also met by another
// chosen element, dropped heaviest first.
void drop_redundant(const std::vector<std::vector<uint32_t>>& sets_of,
                    const std::vector<Weight>& weights, std::vector<uint32_t>& chosen,
                    std::vector<uint32_t>& hits) {
  std::sort(chosen.begin(), chosen.end(),
            [&](uint32_t a, uint32_t b) { return weights[a] > weights[b]; });
  std::vector<uint32_t> kept;
  for (uint32_t e : chosen) {
    bool needed = weights[e] == 0;
    for (uint32_t s : sets_of[e]) needed = needed || hits[s] == 1;
    if (needed) {
      kept.push_back(e);
      continue;
    }
    for (uint32_t s : sets_of[e]) --hits[s];
  }
  chosen = std::move(kept);
}

}  // namespace

HittingSets::HittingSets(std::vector<Weight> ws)
    : weights(std::move(ws)), sets_of(weights.size()) {}

Weight HittingSets::weight_of(const std::vector<uint32_t>& elements) const {
  Weight w = 0;
  for (uint32_t e : elements) w += weights[e];
  return w;
}

void HittingSets::add(std::vector<uint32_t> set) {
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  const auto index = static_cast<uint32_t>(sets.size());
  for (uint32_t e : set) sets_of[e].push_back(index);
  sets.push_back(std::move(set));
}

std::vector<uint32_t> HittingSets::greedy() const {
  std::vector<uint32_t> hits(sets.size(), 0), chosen;
  std::vector<bool> in(weights.size(), false);
  auto take = [&](uint32_t e) {
    in[e] = true;
    chosen.push_back(e);
    for (uint32_t s : sets_of[e]) ++hits[s];
  };
  for (uint32_t e = 0; e < weights.size(); ++e)
    if (weights[e] == 0 && !sets_of[e].empty()) take(e);
  size_t open = 0;
  for (uint32_t h : hits) open += h == 0;
  while (open > 0) {
    uint32_t best = 0;
    long double best_ratio = -1;
    for (uint32_t e = 0; e < weights.size(); ++e) {
      if (in[e]) continue;
      size_t meets = 0;
      for (uint32_t s : sets_of[e]) meets += hits[s] == 0;
      if (meets == 0) continue;
      const long double ratio = meets / static_cast<long double>(weights[e]);
      if (ratio > best_ratio) {
        best_ratio = ratio;
        best = e;
      }
    }
    for (uint32_t s : sets_of[best]) open -= hits[s] == 0;
    take(best);
  }
  drop_redundant(sets_of, weights, chosen, hits);
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

// One exact search: the elements' state along the current branch, undone
// through a trail on the way back.
struct HittingSets::Search {
  const HittingSets& hs;
  double deadline;
  Weight best;  // only hitting sets lighter than this are sought
  std::vector<uint32_t> best_set;
  bool found = false;
  bool stopped = false;
  size_t nodes = 0;

  enum : int8_t { kFree = -1, kOut = 0, kIn = 1 };
  std::vector<int8_t> state;    // by element
  std::vector<uint32_t> hits;   // by set: elements in
  std::vector<uint32_t> trail;  // elements fixed, in order
  Weight taken = 0;             // weight of the elements in

  Search(const HittingSets& h, Weight below, double dl)
      : hs(h), deadline(dl), best(below), state(h.weights.size(), kFree), hits(h.sets.size(), 0) {
    for (uint32_t e = 0; e < hs.weights.size(); ++e)
      if (hs.weights[e] == 0 && !hs.sets_of[e].empty()) fix(e, kIn);
  }

  void fix(uint32_t e, int8_t value) {
    state[e] = value;
    trail.push_back(e);
    if (value != kIn) return;
    taken += hs.weights[e];
    for (uint32_t s : hs.sets_of[e]) ++hits[s];
  }
  void undo_to(size_t mark) {
    while (trail.size() > mark) {
      const uint32_t e = trail.back();
      trail.pop_back();
      if (state[e] == kIn) {
        taken -= hs.weights[e];
        for (uint32_t s : hs.sets_of[e]) --hits[s];
      }
      state[e] = kFree;
    }
  }

  // A set with one free element left takes it. False when a set has none
  // left.
  bool propagate() {
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t s = 0; s < hs.sets.size(); ++s) {
        if (hits[s] != 0) continue;
        uint32_t last = 0, free = 0;
        for (uint32_t e : hs.sets[s])
          if (state[e] == kFree) {
            last = e;
            if (++free > 1) break;
          }
        if (free == 0) return false;
        if (free == 1) {
          fix(last, kIn);
          changed = true;
        }
      }
    }
    return true;
  }

  void offer(Weight cost, std::vector<uint32_t> chosen) {
    if (cost >= best) return;
    best = cost;
    best_set = std::move(chosen);
    found = true;
  }

  // The elements in along the branch, then the free ones in order until
  // every set is met, redundant ones dropped.
  void round(const std::vector<uint32_t>& order) {
    std::vector<uint32_t> chosen = elements_in(), h = hits;
    for (uint32_t e : order) {
      bool useful = false;
      for (uint32_t s : hs.sets_of[e]) useful = useful || h[s] == 0;
      if (!useful) continue;
      chosen.push_back(e);
      for (uint32_t s : hs.sets_of[e]) ++h[s];
    }
    for (uint32_t c : h)
      if (c == 0) return;
    drop_redundant(hs.sets_of, hs.weights, chosen, h);
    const Weight cost = hs.weight_of(chosen);
    offer(cost, std::move(chosen));
  }

  // The elements in along the branch.
  std::vector<uint32_t> elements_in() const {
    std::vector<uint32_t> in;
    for (uint32_t e : trail)
      if (state[e] == kIn) in.push_back(e);
    return in;
  }

  void node() {
    ++nodes;
    if (stopped || (deadline >= 0 && (nodes & 15) == 1 && RUSAGE::read_cpu_time() >= deadline)) {
      stopped = true;
      return;
    }
    const size_t mark = trail.size();
    explore();
    undo_to(mark);
  }

  // The relaxation of a node: over the sets not met and the free elements
  // in them (rows), each row's cap its weight over scale; the packing
  // scaled back into its constraints (load per row, over the factor), its
  // sound bound in weights, and the relaxed hitting set y when solved.
  struct Relaxation {
    std::vector<uint32_t> rows;
    std::vector<double> caps, y;
    std::vector<long double> load;
    long double scale = 0, over = 1, bound = 0;
    bool solved = false;
  };

  // False when every set is met.
  bool relax(Relaxation& x) const {
    std::vector<uint32_t> open;
    std::vector<int32_t> row_of(hs.weights.size(), -1);
    for (uint32_t s = 0; s < hs.sets.size(); ++s) {
      if (hits[s] != 0) continue;
      open.push_back(s);
      for (uint32_t e : hs.sets[s])
        if (state[e] == kFree && row_of[e] < 0) {
          row_of[e] = static_cast<int32_t>(x.rows.size());
          x.rows.push_back(e);
        }
    }
    if (open.empty()) return false;
    const std::vector<uint32_t>& rows = x.rows;
    for (uint32_t e : rows) x.scale = std::max(x.scale, static_cast<long double>(hs.weights[e]));
    for (uint32_t e : rows)
      x.caps.push_back(static_cast<double>(static_cast<long double>(hs.weights[e]) / x.scale));
    std::vector<std::vector<uint32_t>> columns(open.size());
    for (size_t c = 0; c < open.size(); ++c)
      for (uint32_t e : hs.sets[open[c]])
        if (state[e] == kFree) columns[c].push_back(static_cast<uint32_t>(row_of[e]));
    std::vector<double> u;
    if (rows.size() * (rows.size() + open.size()) <= kTableLimit) {
      Packing lp(columns, x.caps);
      x.solved = lp.run(50 * (rows.size() + open.size()) + 100, deadline);
      u = lp.packing();
      if (x.solved) x.y = lp.cover();
    } else {
      u = greedy_packing(columns, x.caps);
    }
    x.load.assign(rows.size(), 0);
    for (size_t c = 0; c < columns.size(); ++c)
      for (uint32_t r : columns[c]) x.load[r] += u[c];
    for (size_t r = 0; r < rows.size(); ++r) x.over = std::max(x.over, x.load[r] / x.caps[r]);
    for (double v : u) x.bound += v;
    x.bound = x.bound / x.over * x.scale;
    return true;
  }

  // The free elements by falling relaxed value, or lightest first.
  std::vector<uint32_t> rounding_order(const Relaxation& x) const {
    std::vector<uint32_t> order(x.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      if (x.solved && x.y[a] != x.y[b]) return x.y[a] > x.y[b];
      return hs.weights[x.rows[a]] < hs.weights[x.rows[b]];
    });
    for (uint32_t& r : order) r = x.rows[r];
    return order;
  }

  // Reduced cost fixing: an element whose slack would take the bound to
  // the incumbent stays out below this node. Whether one did.
  bool fix_by_reduced_costs(const Relaxation& x) {
    bool fixed = false;
    for (size_t r = 0; r < x.rows.size(); ++r) {
      const long double slack = (x.caps[r] - x.load[r] / x.over) * x.scale;
      if (slack > 0 && taken + ensured(x.bound + slack) >= best) {
        fix(x.rows[r], kOut);
        fixed = true;
      }
    }
    return fixed;
  }

  void explore() {
    for (int rounds = 0; rounds < 4; ++rounds) {
      if (!propagate() || taken >= best) return;
      Relaxation x;
      if (!relax(x)) {
        offer(taken, elements_in());
        return;
      }
      if (taken + ensured(x.bound) >= best) return;
      round(rounding_order(x));
      if (taken + ensured(x.bound) >= best) return;
      if (fix_by_reduced_costs(x)) continue;
      branch(x.rows, x.y, x.solved);
      return;
    }
    branch_plain();
  }

  // A greedy packing: each column as much as its rows have left.
  static std::vector<double> greedy_packing(const std::vector<std::vector<uint32_t>>& columns,
                                            std::vector<double> caps) {
    std::vector<double> u(columns.size(), 0.0);
    for (size_t c = 0; c < columns.size(); ++c) {
      double room = caps[columns[c][0]];
      for (uint32_t r : columns[c]) room = std::min(room, caps[r]);
      u[c] = room;
      for (uint32_t r : columns[c]) caps[r] -= room;
    }
    return u;
  }

  // On the element whose relaxed value is the most fractional (nearest
  // one half), in first; without a relaxed value, on the free element in
  // the most open sets.
  void branch(const std::vector<uint32_t>& rows, const std::vector<double>& y, bool solved) {
    int64_t pick = -1;
    if (solved)
      for (size_t r = 0; r < rows.size(); ++r)
        if (y[r] > 1e-6 && y[r] < 1 - 1e-6 &&
            (pick < 0 || std::abs(y[r] - 0.5) < std::abs(y[static_cast<size_t>(pick)] - 0.5)))
          pick = static_cast<int64_t>(r);
    if (pick < 0) {
      branch_plain();
      return;
    }
    split(rows[static_cast<size_t>(pick)]);
  }

  void branch_plain() {
    int64_t pick = -1;
    size_t most = 0;
    for (uint32_t e = 0; e < hs.weights.size(); ++e) {
      if (state[e] != kFree) continue;
      size_t open = 0;
      for (uint32_t s : hs.sets_of[e]) open += hits[s] == 0;
      if (open > most) {
        most = open;
        pick = e;
      }
    }
    if (pick >= 0) split(static_cast<uint32_t>(pick));
  }

  void split(uint32_t e) {
    const size_t mark = trail.size();
    fix(e, kIn);
    node();
    undo_to(mark);
    fix(e, kOut);
    node();
    undo_to(mark);
  }
};

HittingSets::Outcome HittingSets::optimum(Weight below, double deadline,
                                          std::vector<uint32_t>& chosen, Weight& cost) {
  Search search(*this, below, deadline);
  // the greedy cover first: often near, and a bound for the first nodes
  std::vector<uint32_t> start = greedy();
  search.offer(weight_of(start), start);
  search.node();
  nodes = search.nodes;
  if (search.stopped) return Outcome::undecided;
  if (!search.found) return Outcome::none_below;
  chosen = search.best_set;
  std::sort(chosen.begin(), chosen.end());
  cost = search.best;
  return Outcome::optimal;
}
