// What the wrappers of every mode share: soft clauses and weights kept per
// level in the engines' clause form, and the model handed out, also to the
// signal reaction while solve() runs: it then gets the assignment of the last
// level solved (or none), frozen at the moment it asked.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "clauses/sat_types.h"
#include "maxsat/oracle.h"
#include "wrappers/solver_wrapper.h"

// A clause of the encoder (+v / -v) in the engines' form.
sat::Clause to_engine_clause(const int64_t* first, const int64_t* last);
inline sat::Clause to_engine_clause(const LitVector& literals) {
  return to_engine_clause(literals.data(), literals.data() + literals.size());
}
// An assignment as bits by variable id as the model vector: entry v is v or -v.
LitVector model_from_bits(const std::vector<bool>& bits);

class LevelWrapper : public SolverWrapperBase {
 public:
  void set_level_count(uint64_t n) override;
  const LitVector& get_model() override;
  bool has_solution() override;
  bool snapshot_solution(LitVector& out) override;
  std::string unproven_lines() override;
  bool conflicting_guards(const std::vector<int64_t>& guards, std::vector<size_t>& conflict,
                          std::vector<std::vector<bool>>& witnesses,
                          const LitVector& also = {}) override;
  bool guards_can_hold(const std::vector<int64_t>& guards, const std::vector<size_t>& on,
                       bool& known) override;

  uint64_t level_count = 0;
  LitVector model;
  std::vector<sat::ClauseList> soft_clauses;
  std::vector<std::vector<Weight>> soft_weights;

 protected:
  void _output_weighted_clause(const LitVector& literals, uint64_t level, Weight weight) override;
  void _output_unary_weighted_clause(int64_t a, uint64_t level, Weight weight) override;
  void _output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level, Weight weight) override;

  // Around the solver's run: from begin_solving() on, the signal reaction
  // gets the assignment of the last level_solved(); end_solving() gives the
  // final answer (bits empty: none).
  // Every hard clause into oracle, but the unit clauses on the literals of skipped.
  virtual void add_hard_clauses(sat::Oracle& oracle,
                                const std::unordered_set<int64_t>& skipped) = 0;

  void begin_solving();
  void level_solved(const std::vector<bool>& bits);
  // Before the first level_solved: a first model, and the lines that say
  // what it is worth (unproven_lines).
  void first_model(const std::vector<bool>& bits, const std::string& lines);
  void end_solving(const std::vector<bool>& bits);

 private:
  void add_soft(sat::Clause* clause, uint64_t level, Weight weight);

  std::unique_ptr<sat::Oracle> explain_oracle;  // the hard clauses without the guards' units
  std::vector<int64_t> explain_guards;          // the guards it was made for
  sat::Oracle& oracle_for(const std::vector<int64_t>& guards);
  std::mutex snapshot_mutex;
  bool solving = false;
  bool frozen = false;   // a snapshot has been handed out
  LitVector snapshot;    // model of the last level solved, or the first model
  std::string unproven;  // the first model's status lines, until a level is solved
};
