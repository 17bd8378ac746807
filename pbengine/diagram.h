// Reduced ordered decision diagrams of weighted at-most constraints: a
// node per level of the constraint's literals, shared by every bound of the
// interval it stands for. Built depth-first with a stack of its own; nodes
// already built serve every later bound too, so one builder can grow a
// diagram for a bound that moves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace pbengine {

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
  DiagramBuilder(std::vector<int64_t> level_coefs, const std::vector<int32_t>& choice,
                 size_t limit)
      : coefs(std::move(level_coefs)), limit(limit) {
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
        memo[2 * i + (f.met ? 1 : 0)].emplace(result.lo, result);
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
    const std::map<int64_t, Interval>& level = memo[2 * i + (met ? 1 : 0)];
    auto it = level.upper_bound(k);
    if (it == level.begin() || std::prev(it)->second.hi < k) return false;
    out = std::prev(it)->second;
    return true;
  }

  std::vector<int64_t> coefs;
  size_t limit;
  std::vector<bool> in_choice, last;
  std::vector<int64_t> rest;  // weight of the literals from each level on
  // the least weight from level i on that meets the choices, met or not (2i + met)
  std::vector<int64_t> need;
  std::vector<std::map<int64_t, Interval>> memo;  // per level and met, by lo
  std::vector<Node> nodes;
  bool overflow = false;
};

// The clauses that make a node imply its function: its level's literal x
// true leads to the high child, false to the low one. Without choices the
// low side holds wherever the high side does, so a node implies its low
// child outright; a choice can make the low side fail where the high side
// holds. node_lit gives a node's literal, neg negates, emit takes a clause.
template <class L, class NodeLit, class Neg, class Emit>
void node_clauses(const Node& node, L self, L x, bool monotone, NodeLit node_lit, Neg neg,
                  Emit emit) {
  const L not_self = neg(self);
  if (node.high == FALSE_NODE)
    emit(std::vector<L>{not_self, neg(x)});
  else if (node.high != TRUE_NODE)
    emit(std::vector<L>{not_self, neg(x), node_lit(node.high)});
  if (node.low == FALSE_NODE)
    emit(std::vector<L>{not_self, x});
  else if (node.low != TRUE_NODE && monotone)
    emit(std::vector<L>{not_self, node_lit(node.low)});
  else if (node.low != TRUE_NODE)
    emit(std::vector<L>{not_self, x, node_lit(node.low)});
}

}  // namespace pbengine
