// Boolean multilevel optimisation by the outside Sat4j pseudo-Boolean solver:
// each level is written as an OPB file (the level's soft clauses widened by
// relaxation variables whose weighted sum is minimised, every earlier level's
// sum fixed at its optimum), solved by a java process, and its model read.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "maxsat/bmo_ext.h"
#include "maxsat/outside_tool.h"

class BMOSat4j : public BMOSolv {
 public:
  // The outcomes of a level's run besides its cost.
  static constexpr Weight NO_ANSWER = WEIGHT_MAX;
  static constexpr Weight UNSATISFIABLE = WEIGHT_MIN;

  BMOSat4j(IDManager& ids, sat::ClauseList& hard, std::vector<sat::ClauseList>& soft,
           std::vector<std::vector<Weight>>& weights, LevelSettings& settings);

  bool solve() override;
  void dump_clause(std::ostream&, const sat::Clause*, Weight, Weight) override {}
  bool dump_formula(uint64_t level, const std::string& path) override;
  // A level at or beyond the last one: the hard clauses alone.
  void dump_formula(uint64_t level, std::ostream& out);
  void dump_clause(std::ostream& out, const sat::Clause* clause, int64_t relax);
  void dump_constraint(std::ostream& out, uint64_t level);

  // The level's outcome from the solver's output file: its cost under the
  // model read (then level_optimal tells whether the solver proved it), or
  // NO_ANSWER, or UNSATISFIABLE.
  Weight get_sat4j_result(const std::string& out_path, uint64_t level);
  // The literals of a "v " line (without those two characters) on variables up
  // to orig_top; false for a malformed line.
  bool parse_sat4j_model(const std::string& text, std::vector<int64_t>& literals) const;
  // The level's cost once model has taken the literals.
  Weight calc_sat4j_optimum(uint64_t level, const std::vector<int64_t>& literals);
  // The command that runs Sat4j on in_path into out_path, with a time limit
  // in seconds unless seconds is 0 (the solver then stops after a few hundred
  // conflicts, with the best model it has).
  static std::string command(const std::string& in_path, const std::string& out_path, int seconds);

  std::vector<std::vector<int64_t>> relax_vars;
  std::vector<Weight> level_results;
  bool time_up = false;
  bool level_optimal = false;
  bool missing = false;  // java or Sat4j is not there
  size_t hard_count;

 private:
  Weight run_sat4j(uint64_t level);
  bool sat4j_present();
  void evaluate_from(uint64_t level);

  std::unique_ptr<outside_tool::FilePair> files;
};
