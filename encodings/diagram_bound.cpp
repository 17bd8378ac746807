/*
 * Keeps one decision diagram for a weighted bound and hands out clauses only for nodes not yet
 * emitted. The constructor fixes the level order, add_front puts further levels on top, and extend
 * builds a bound's nodes and reports its root. The builder's node list and node_id run in
 * parallel, which is how extend knows where the new nodes start. Once the builder overflows, later
 * calls to fits and extend return false.
 */
#include "encodings/diagram_bound.h"

#include <algorithm>

#include "pbengine/diagram.h"
#include "pbengine/pb_solver.h"

DiagramBound::DiagramBound(const std::vector<int64_t>& lits, const std::vector<Weight>& weights,
                           const std::vector<int32_t>& choice, size_t node_limit) {
  // The translator's level order; its literals stand for positions here.
  pbengine::PbSolver::AtMost given, ordered;
  for (size_t i = 0; i < lits.size(); ++i) {
    given.lits.push_back(pbengine::mk_lit(static_cast<int32_t>(i)));
    given.coefs.push_back(weights[i]);
  }
  // The real bound comes later, with each extend, so the ordering is done under the largest one.
  given.bound = WEIGHT_MAX;
  given.choice = choice;
  std::vector<pbengine::Lit> heavy;
  pbengine::PbSolver::normalize(given, ordered, heavy);
  // Level 0 is the last literal in order, so add_front can append new front literals without
  // renumbering levels.
  for (size_t i = ordered.lits.size(); i-- > 0;)  // levels count from the end
    level_literal.push_back(lits[static_cast<size_t>(pbengine::var_of(ordered.lits[i]))]);
  monotone =
      std::none_of(ordered.choice.begin(), ordered.choice.end(), [](int32_t g) { return g >= 0; });
  builder = std::make_unique<pbengine::DiagramBuilder>(ordered.coefs, ordered.choice, node_limit);
}

DiagramBound::~DiagramBound() = default;

size_t DiagramBound::size() const { return builder->levels(); }

void DiagramBound::add_front(const std::vector<int64_t>& lits, const std::vector<Weight>& weights,
                             const std::vector<int32_t>& choice) {
  // Going backwards leaves lits[0] as the outermost level.
  for (size_t i = lits.size(); i-- > 0;) {
    builder->push_front(weights[i], choice[i]);
    level_literal.push_back(lits[i]);
    if (choice[i] >= 0) monotone = false;
  }
}

bool DiagramBound::fits(Weight k) {
  if (dead) return false;
  if (k >= 0) builder->build(k);
  dead = builder->overflow;
  return !dead;
}

bool DiagramBound::extend(IDManager& ids, Weight k, std::vector<std::vector<int64_t>>& out,
                          Root& root, int64_t& root_literal) {
  if (!fits(k)) return false;
  const pbengine::Interval top = builder->build(k);
  // Nodes that an earlier fits built are still without ids and are included: with 12 ids and 15
  // nodes, nodes 12 to 14 are emitted. All ids are made before any clause, since a clause may name
  // another new node.
  const size_t first = node_id.size();
  for (size_t n = first; n < builder->nodes.size(); ++n)
    node_id.push_back(static_cast<int64_t>(ids.new_id()));
  auto id_of = [&](int32_t node) { return node_id[static_cast<size_t>(node)]; };
  for (size_t n = first; n < builder->nodes.size(); ++n) {
    const pbengine::Node& node = builder->nodes[n];
    pbengine::node_clauses(
        node, node_id[n], level_literal[static_cast<size_t>(node.level)], monotone, id_of,
        [](int64_t l) { return -l; }, [&](std::vector<int64_t> c) { out.push_back(std::move(c)); });
  }
  if (top.node == pbengine::TRUE_NODE) {
    root = Root::always;
  } else if (top.node == pbengine::FALSE_NODE) {
    root = Root::never;
  } else {
    root = Root::literal;
    root_literal = id_of(top.node);
  }
  return true;
}
