// A weighted at-most bound over a fixed list of distinct positive literals,
// whose bound moves: the decision diagram is kept, so a new bound adds only
// the nodes that the earlier ones did not build. A node's clauses only say
// what the node stands for ("node implies ..."), so they can stay among the
// hard clauses for good; what puts a bound in force is the unit on its root.
// Same choices as encode_atmost_pb: on every assignment where each choice
// has a true literal, the root can be true exactly when the weights of the
// true literals sum to at most the bound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/weight.h"
#include "clauses/id_manager.h"

namespace pbengine {
class DiagramBuilder;
}

class DiagramBound {
 public:
  DiagramBound(const std::vector<int64_t>& lits, const std::vector<Weight>& weights,
               const std::vector<int32_t>& choice, size_t node_limit = 200000);
  ~DiagramBound();
  DiagramBound(const DiagramBound&) = delete;
  DiagramBound& operator=(const DiagramBound&) = delete;

  enum class Root { always, never, literal };
  // Bound k: the clauses of the nodes it adds go to out (signed literals,
  // fresh ids from ids), and root says how it is put in force (the literal
  // in root_literal). False, with nothing added, when the diagram would grow
  // past the node limit; the object is of no further use then.
  bool extend(IDManager& ids, Weight k, std::vector<std::vector<int64_t>>& out, Root& root,
              int64_t& root_literal);
  // Whether the diagram of bound k stays within the node limit; its nodes
  // are built (the next extend hands out their clauses). When it does not,
  // the object is of no further use.
  bool fits(Weight k);
  // Literals put in front of the others (choices as for the constructor,
  // with choices of their own). The nodes built so far keep their meaning
  // and their clauses.
  void add_front(const std::vector<int64_t>& lits, const std::vector<Weight>& weights,
                 const std::vector<int32_t>& choice);
  // How many literals the bound is over.
  size_t size() const;

 private:
  std::vector<int64_t> level_literal;  // the literal of each level (from the end)
  std::unique_ptr<pbengine::DiagramBuilder> builder;
  std::vector<int64_t> node_id;  // the caller's variable of each node emitted
  bool monotone;
  bool dead = false;
};
