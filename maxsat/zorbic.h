// The zorbic mode's solvers. ZorbicWeighted solves one level: every clause of
// a core gets a fresh relaxation variable, a clause heavier than the core's
// lightest is split first, at most one relaxation variable of each core may
// be true, and every SAT call runs on a solver made for it. ZorbicLex solves
// the levels in order, each on top of the previous ones hardened.
//
// The method is Fu and Malik's core relaxation, "On solving the partial
// MAX-SAT problem" (SAT 2006), with the splitting of weighted cores of WPM1,
// "Solving (weighted) partial MaxSAT through satisfiability testing" (SAT
// 2009); the levels are solved lexicographically, each optimum fixed
// before the next level is solved.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/weight.h"
#include "clauses/sat_types.h"

namespace Zorbic {

using Clauses = std::vector<sat::Clause>;
using WeightedClauses = std::vector<std::pair<Weight, sat::Clause>>;

class ZorbicWeighted {
 public:
  // Variables above num_vars are this solver's; weights must be positive.
  ZorbicWeighted(int num_vars, Clauses hard, WeightedClauses soft);

  // True with an optimal assignment, false when the hard clauses are
  // unsatisfiable.
  bool solve();
  // The values of variables 1..orig_vars (entry 0 undefined).
  void get_model_original(std::vector<sat::lbool>& values) const;

  int orig_vars;
  int num_vars;
  Clauses hard;
  WeightedClauses soft;
  std::vector<int> block_vars;
  std::unordered_map<int, uint64_t> block_index;
  Weight lb = 0;
  std::vector<sat::lbool> sat_model;

 private:
  void initialize();
  bool sat_call(std::vector<uint64_t>& core);
  int split_clause(uint64_t s, Weight m);
};

// Every soft clause of the solved level without its blocking literal (its
// relaxation literals stay), appended to out.
void copy_soft(const ZorbicWeighted& solver, Clauses& out);
void copy_to(const Clauses& from, Clauses& out);

}  // namespace Zorbic

class ZorbicLex {
 public:
  ZorbicLex(int orig_vars, const Zorbic::Clauses& hard,
            const std::vector<Zorbic::WeightedClauses>& soft);

  // True when every level was solved (the hard clauses are satisfiable).
  bool solve();

  int orig_vars;
  int num_vars;
  const Zorbic::Clauses& hard_input;
  const std::vector<Zorbic::WeightedClauses>& soft_input;
  bool has_solution = false;
  std::vector<bool> model;  // by variable id, orig_vars + 1 bits once a level is solved
  // Told the model after every level solved.
  std::function<void(const std::vector<bool>&)> on_level_solved;

 private:
  void take_model(const Zorbic::ZorbicWeighted& solver);
};
