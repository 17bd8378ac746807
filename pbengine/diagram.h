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

#include "base/weight.h"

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
  Weight lo, hi;
  int32_t node;
};

// Levels are counted from the end: the last literal is level 0, and a node's
// level is that count. A literal put in front of the others takes the next
// level, and every node already built keeps its meaning (the literals from
// its level to the end are the same), so the diagram grows both with the
// bounds asked for and with literals added in front.
class DiagramBuilder {
 public:
  // The literals' weights in order (the first is the top of the diagram);
  // choice: empty, or the choice of each literal (-1: none), each choice's
  // literals together.
  DiagramBuilder(const std::vector<Weight>& level_coefs, const std::vector<int32_t>& choice,
                 size_t limit)
      : limit(limit) {
    for (size_t i = level_coefs.size(); i-- > 0;)
      push_front(level_coefs[i], choice.empty() ? -1 : choice[i]);
  }

  // A literal in front of the others. A choice's literals come one after
  // the other, and a choice already there gets no more.
  void push_front(Weight coef, int32_t choice) {
    const size_t r = coefs.size();  // its level
    coefs.push_back(coef);
    choices.push_back(choice);
    in_choice.push_back(choice >= 0);
    last.push_back(choice >= 0 && (r == 0 || choices[r - 1] != choice));
    // position p = r + 1: the literals from this one to the end
    rest.push_back(rest[r] + coef);
    Weight unmet, met;
    if (choice < 0) {
      unmet = met = need[2 * r];
    } else if (last[r]) {
      met = need[2 * r];
      unmet = coef + need[2 * r];
    } else {
      met = need[2 * r + 1];
      unmet = std::min(coef + need[2 * r + 1], need[2 * r]);
    }
    need.push_back(unmet);
    need.push_back(met);
    memo.resize(need.size());
  }

  size_t levels() const { return coefs.size(); }

  // The top node for "the literals weigh at most k" (and every choice is
  // met). Depth-first with a stack of its own: a constraint has thousands of
  // levels. At position p (the literals from level p - 1 to the end), met
  // says that a literal of that level's choice before it is true.
  Interval build(Weight k0) {
    struct Frame {
      size_t p;
      Weight k;
      bool met;
      int stage;  // 0 new, 1 high child pending, 2 low child pending
      Interval high;
    };
    std::vector<Frame> stack{{coefs.size(), k0, false, 0, {}}};
    Interval ret{};
    while (!stack.empty()) {
      Frame& f = stack.back();
      const size_t p = f.p, r = p - 1;
      const Weight k = f.k;
      if (f.stage == 0) {
        if (known(p, f.met, k, ret)) {
          stack.pop_back();
          continue;
        }
        if (nodes.size() >= limit) {
          overflow = true;
          return {k, k, FALSE_NODE};
        }
        f.stage = 1;
        stack.push_back({r, k - coefs[r], in_choice[r] && !last[r], 0, {}});
      } else if (f.stage == 1) {
        f.high = ret;
        f.stage = 2;
        if (last[r] && !f.met) {
          ret = {WEIGHT_MIN, WEIGHT_MAX, FALSE_NODE};  // the choice ends unmet
          continue;
        }
        stack.push_back({r, k, in_choice[r] && !last[r] && f.met, 0, {}});
      } else {
        const Interval high = f.high, low = ret;
        Interval result;
        result.lo = std::max(high.lo == WEIGHT_MIN ? WEIGHT_MIN : high.lo + coefs[r], low.lo);
        result.hi = std::min(high.hi == WEIGHT_MAX ? WEIGHT_MAX : high.hi + coefs[r], low.hi);
        if (high.node == low.node) {
          result.node = low.node;
        } else {
          result.node = static_cast<int32_t>(nodes.size());
          nodes.push_back({static_cast<int32_t>(r), high.node, low.node});
        }
        memo[2 * p + (f.met ? 1 : 0)].emplace(result.lo, result);
        ret = result;
        stack.pop_back();
      }
    }
    return ret;
  }

  // A terminal, or a node already built for a bound interval holding k.
  bool known(size_t p, bool met, Weight k, Interval& out) const {
    const Weight needed = need[2 * p + (met ? 1 : 0)];
    if (k < needed) {
      out = {WEIGHT_MIN, needed - 1, FALSE_NODE};
      return true;
    }
    if (needed == 0 && rest[p] <= k) {
      out = {rest[p], WEIGHT_MAX, TRUE_NODE};
      return true;
    }
    const std::map<Weight, Interval>& level = memo[2 * p + (met ? 1 : 0)];
    auto it = level.upper_bound(k);
    if (it == level.begin() || std::prev(it)->second.hi < k) return false;
    out = std::prev(it)->second;
    return true;
  }

  size_t limit;
  // by level (from the end)
  std::vector<Weight> coefs;
  std::vector<int32_t> choices;
  std::vector<bool> in_choice, last;
  // by position p: the weight of the literals from level p - 1 to the end,
  // and the least weight among them that meets the choices (2p + met)
  std::vector<Weight> rest{0};
  std::vector<Weight> need{0, 0};
  std::vector<std::map<Weight, Interval>> memo{{}, {}};  // 2p + met, by lo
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
