// The solver wrapper of the core-guided modes: hard clauses deduplicated in a
// clause set, soft clauses and weights kept per level, and the levels handed
// to the lexicographic driver on solve().
//
// The signal reaction may ask for the solution while solve() runs; it then
// gets the assignment of the last level solved exactly (or none), frozen at
// the moment it asked.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "clauses/clause_set.h"
#include "clauses/id_manager.h"
#include "driver/options.h"
#include "maxsat/bmo_ext.h"
#include "maxsat/sat_types.h"
#include "wrappers/solver_wrapper.h"

class BMOWrapper : public SolverWrapperBase<void*> {
 public:
  BMOWrapper(IDManager& ids, Options& options) : id_manager(ids), options(options) {}
  ~BMOWrapper() override;

  void set_level_count(uint64_t n) override;
  void init() override {}
  void set_top(int64_t) override {}
  int64_t get_top() override { return -1; }
  void* record_clause(LitVector&) override { return nullptr; }
  void increase_weight(void*, int64_t) override {}
  bool solve() override;
  const LitVector& get_model() override;
  bool has_solution() override;
  bool snapshot_solution(LitVector& out) override;
  int get_verbosity() override { return options.verbosity; }
  int64_t register_weight(int64_t) override { return 0; }
  int64_t get_min_unsat_cost() override { return 0; }
  void dump(std::ostream&) override {}

  IDManager& id_manager;
  Options& options;
  uint64_t level_count = 0;
  LitVector model;
  BasicClauseSet hard_set;
  sat::ClauseList hard_clauses;
  std::vector<sat::ClauseList> soft_clauses;
  std::vector<std::vector<int64_t>> soft_weights;
  std::unique_ptr<BMOSolv> driver;

 protected:
  void _output_clause(const LitVector& literals) override;
  void* _record_clause(const LitVector&) override { return nullptr; }
  void _output_binary_clause(int64_t a, int64_t b) override;
  void _output_unary_clause(int64_t a) override;
  void _output_weighted_clause(const LitVector& literals, uint64_t level,
                               int64_t weight) override;
  void _output_unary_weighted_clause(int64_t a, uint64_t level, int64_t weight) override;
  void _output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                      int64_t weight) override;
  void _increase_weight(void*, int64_t) override {}

 private:
  void prepare_hard_clauses();
  void add_soft(sat::Clause* clause, uint64_t level, int64_t weight);

  std::mutex snapshot_mutex;
  bool solving = false;
  bool frozen = false;  // a snapshot has been handed out
  LitVector snapshot;   // model of the last level solved exactly
};
