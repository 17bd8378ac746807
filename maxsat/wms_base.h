// The common base of the core-guided MaxSAT engines. One engine solves one
// level: hard clauses, soft clauses and weights in, the minimum total weight
// of falsified soft clauses and a model out.
//
// Each soft clause gets a blocking variable, assumed false in every SAT call;
// an unsatisfiable call names a core of soft clauses through the failed
// assumptions, which the subclass relaxes and bounds. After a core the oracle
// is brought up to date with the clause lists (next_oracle). Under a
// processor-time budget each SAT call stops on its own once the budget is
// spent (the solver checks the clock as it searches); every call runs on the
// calling thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "clauses/basic_clause.h"
#include "clauses/id_manager.h"
#include "clauses/sat_types.h"
#include "maxsat/engine_args.h"
#include "maxsat/oracle.h"
#include "maxsat/oracle_mirror.h"
#include "maxsat/subset_sums.h"

class WMSAlgo {
 public:
  using ClauseGroup = OracleMirror::ClauseGroup;

  explicit WMSAlgo(const EngineArgs& args);
  virtual ~WMSAlgo();
  WMSAlgo(const WMSAlgo&) = delete;
  WMSAlgo& operator=(const WMSAlgo&) = delete;

  // l_True: optimum found, cost is its weight, the model is in the oracle;
  // l_False: the hard clauses are unsatisfiable; l_Undef: budget spent.
  virtual sat::lbool solve();

  // The next possible cost above lb: the smallest subset sum of the weights
  // greater than lb (lb + 1 when unweighted).
  Weight refine_lower_bound(const std::vector<Weight>& ws, Weight lb) const;
  // What a SAT call assumes: every active soft clause satisfied, the bound
  // in force active.
  std::vector<sat::Lit> oracle_assumptions() const { return mirror->assumptions(); }
  // The model of the last satisfiable call (truth values by variable).
  const std::vector<sat::lbool>& model() const { return oracle().model; }
  sat::Oracle& oracle() { return mirror->oracle(); }
  const sat::Oracle& oracle() const { return mirror->oracle(); }

  // After solve: the cost reached (the optimum after l_True), and the
  // level as hard clauses that keep it: the engine's hard clauses and its
  // active soft clauses without their blocking literals.
  Weight cost_reached() const { return cost; }
  virtual void append_level_as_hard(sat::ClauseList& out);
  // The highest variable the engine has made, and the highest of the
  // problem it was given.
  uint64_t top_id() const { return id_manager.top_id; }
  int64_t problem_top() const { return orig_top; }
  bool weighted_level() const { return weighted; }
  // After solve returned l_Undef: the engine stopped on its own, not for the
  // budget (EngineArgs::give_up_on_growth).
  virtual bool gave_up() const { return false; }

 protected:
  friend class RelaxBound;  // the bound of msu3 and binc adds and takes out its clauses

  // One SAT call under oracle_assumptions(), within the budget; its answer
  // is also kept in oracle_result.
  sat::lbool ask_sat_oracle() { return ask_sat_oracle(oracle_assumptions()); }
  // The same under assumptions of the engine's own.
  sat::lbool ask_sat_oracle(const std::vector<sat::Lit>& assumptions);

  sat::lbool oracle_result = sat::l_Undef;
  int64_t orig_top;
  IDManager id_manager;
  std::vector<uint64_t> block_vars;
  std::unordered_map<uint64_t, uint64_t> block_var_index;
  std::vector<int64_t> relax_vars;
  sat::ClauseList hard_clauses;
  sat::ClauseList soft_clauses;
  std::vector<Weight> weights;
  std::vector<bool> active_soft;
  Weight top_weight;
  int cost_width = 1;
  std::vector<uint64_t> unsat_core;
  bool core_uses_bounds = false;  // the last core needed a removable group in force
  Weight cost = 0;
  int64_t core_count = 0;
  int64_t sat_calls = 0;
  bool calc_lb;
  bool rel_polar;
  bool verbose;
  bool weighted;
  double start_time;
  double timeout;  // processor seconds from start_time; -1.0: none

  virtual bool process_unsat_core(bool bound);
  // A core of one soft clause falsified for good (remove_unit_core); false
  // when the engine relaxes the core instead.
  virtual bool take_unit_core();
  virtual void relax_unsat_core() = 0;
  virtual void bound_unsat_cores(bool last_only) = 0;
  virtual void calc_unsat_core();
  // After a model: whether the loop goes on (the engine changed the
  // formula; the oracle is brought up to date). The base stops there.
  virtual bool on_model(bool /*bound*/) { return false; }
  virtual Weight calc_unsat_core_w();
  virtual void split_unsat_core(Weight& minimum) = 0;

  void remove_unit_core();
  // A soft clause added during the run: clause ends with the literal of its
  // own blocking variable block, which every SAT call assumes false from
  // then on. Returns its index.
  size_t add_soft_clause(sat::Clause* clause, uint64_t block, Weight weight);
  // Every active soft clause whose literals the oracle knows false at the
  // root is a core of its own: each is given up at once, without a SAT call
  // of its own. Returns what they add to the cost (1 each, or their weights).
  Weight take_falsified_at_root(bool weighted_cores);
  // Cores read off the hard clauses: a clause whose every literal the oracle
  // knows false at the root, or is the negation of an active unit soft
  // clause not yet relaxed, cannot hold together with those soft clauses (a
  // package needed in one of two versions, each a change). A literal that is
  // neither may count too when another hard clause with its negation has
  // only such literals besides (a package needed by each version of one that
  // is needed). Disjoint such cores of two or more soft clauses are
  // processed at once, without a SAT call each, in passes until one finds
  // none; unweighted levels only. Returns how many (1 each to the cost); a
  // level scans again only after a scan that found two or more.
  int64_t take_clause_cores(bool bound);
  bool clause_cores_left = true;
  // Whether the engine's unit cores are those of remove_unit_core.
  virtual bool plain_unit_cores() const { return false; }
  // With verbose: "c current cost: " and the core size, after a core.
  void print_core_progress() const;
  // With verbosity, the line that ends a level's loop, with its cost.
  void print_loop_finished() const;
  // Whether soft clause c still ends with its blocking literal (no relaxation
  // variable yet).
  bool unrelaxed(uint64_t c) const { return sat::var(soft_clauses[c]->back()) == block_vars[c]; }
  void core_loop(bool bound, bool weighted_cores);
  // Brings the oracle up to date with the clause lists after a core.
  void next_oracle() { mirror->catch_up(); }
  // A new oracle from the clause lists.
  void reinitialize_oracle() { mirror->rebuild(); }
  // Adds the clauses of a scratch set to the hard list, in creation order
  // (the set's own order would follow the clauses' addresses).
  void add_hard_clauses(const class BasicClauseSet& set);
  // Adds clauses of signed literals (+v / -v) to the hard list.
  void add_hard_clauses(const std::vector<LitVector>& clauses);

  // Hard clauses that may be taken out again as a group (see OracleMirror).
  void add_removable(const class BasicClauseSet& set, ClauseGroup& group);
  void add_removable(const std::vector<sat::Clause*>& clauses, ClauseGroup& group) {
    mirror->add_removable(clauses, group);
  }
  void remove_clauses(ClauseGroup& group) { mirror->remove_group(group); }

 private:
  mutable SubsetSums subset_sums;  // the sums refine_lower_bound has computed
  std::unique_ptr<OracleMirror> mirror;
};
