// The SAT oracle of a core-guided engine, kept in step with the engine's
// clause lists.
//
// The engine owns the lists: hard clauses, soft clauses (each ending with
// its blocking literal until relaxed, then with its relaxation literals
// after it), which soft clauses are still active, the relaxation variables.
// Between two SAT calls the lists only grow, but for two changes: a soft
// clause gains literals, and a group of removable hard clauses (a bound
// that a later bound replaces, the constraint of a cover that is merged)
// is taken out again.
//
// Invariant, after rebuild() and after every catch_up(): a SAT call on
// oracle() under assumptions() has, projected on the variables the lists
// use, exactly the models of
//   every hard clause in the list (removable ones included while their group
//   is in force), and every active soft clause with its blocking variable
//   false.
// catch_up() gets there by adding to the oracle instead of building it
// again: a soft clause that changed is added again under a fresh blocking
// variable (its old copy, no longer assumed, is met by the old one), and the
// clauses of a group are guarded by an activation variable, assumed while
// the group is in force and fixed false once the group is taken out.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "clauses/id_manager.h"
#include "clauses/sat_types.h"
#include "maxsat/oracle.h"

class OracleMirror {
 public:
  // Hard clauses that can be taken out again together.
  struct ClauseGroup {
    std::vector<sat::Clause*> clauses;
    uint64_t key = 0;  // 0 until the group holds clauses
  };

  // The engine's lists (see above). block_var_index maps every blocking
  // variable to its soft clause; catch_up adds the fresh ones it makes.
  struct Lists {
    IDManager& ids;
    sat::ClauseList& hard;
    const sat::ClauseList& soft;
    const std::vector<uint64_t>& block_vars;
    std::unordered_map<uint64_t, uint64_t>& block_var_index;
    const std::vector<bool>& active_soft;
    const std::vector<int64_t>& relax_vars;
  };

  // rel_polar: relaxation variables are tried true first.
  OracleMirror(const Lists& lists, bool rel_polar);

  // A new oracle from the lists.
  void rebuild();
  // The oracle brought up to date with the lists.
  void catch_up();
  // What a SAT call assumes: the oracle's blocking variable of every active
  // soft clause false, the activation of every group in force true.
  std::vector<sat::Lit> assumptions() const;

  // Appends clauses to the hard list as members of group (made a group of
  // its own when it has none yet).
  void add_removable(const std::vector<sat::Clause*>& clauses, ClauseGroup& group);
  // Takes the group's clauses out of the hard list (the others keep their
  // order) and deletes them; the oracle forgets them at once.
  void remove_group(ClauseGroup& group);
  bool removable(const sat::Clause* c) const { return !group_of.empty() && group_of.count(c) != 0; }

  // The blocking variable the oracle assumes for soft clause i (0: none yet).
  uint64_t oracle_block(size_t i) const { return i < block.size() ? block[i] : 0; }

  sat::Oracle& oracle() { return *oracle_; }
  const sat::Oracle& oracle() const { return *oracle_; }

 private:
  void add_to_oracle(const sat::Clause& c);

  Lists lists;
  bool rel_polar;
  std::unique_ptr<sat::Oracle> oracle_;
  // What the current oracle holds: the blocking variable it assumes for each
  // soft clause, the clause size it saw, and how many hard clauses and
  // relaxation variables it has taken.
  std::vector<uint64_t> block;
  std::vector<size_t> size_seen;
  size_t hard_taken = 0;
  size_t relax_taken = 0;
  // The group of each removable clause in force, and the current oracle's
  // activation variable of each group it holds clauses of.
  std::unordered_map<const sat::Clause*, uint64_t> group_of;
  std::map<uint64_t, uint64_t> group_guard;
  uint64_t last_group = 0;
};
