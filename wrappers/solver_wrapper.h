// The interface between the encoder and every solver: hard clauses, soft
// clauses with a lexicographic level (0 most important) and a weight, solving,
// and the model read back (entry v is v when variable v is true, -v if false).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "clauses/basic_clause.h"
#include "maxsat/level_settings.h"

// Thrown (as an input error) when the values of one criterion would pass
// what 64 bits hold: the values printed for that level would be wrong.
[[noreturn]] inline void weight_overflow(uint64_t level) {
  throw input_error("Invalid size sum: the costs of criterion " + std::to_string(level + 1) +
                    " do not fit in 64 bits");
}

class SolverWrapper {
 public:
  virtual ~SolverWrapper() = default;

  virtual void set_level_count(uint64_t n) = 0;
  virtual void output_clause(LitVector& literals) = 0;  // normalises in place
  virtual void output_binary_clause(int64_t a, int64_t b) = 0;
  virtual void output_unary_clause(int64_t a) = 0;
  virtual void output_weighted_clause(LitVector& literals, uint64_t level, Weight weight) = 0;
  virtual void output_unary_weighted_clause(int64_t a, uint64_t level, Weight weight) = 0;
  virtual void output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                             Weight weight) = 0;
  // What a level's cost means as its criterion's value, for the result lines.
  virtual void set_level_value(uint64_t /*level*/, const LevelValue& /*value*/) {}
  // The total weight of the level's soft clauses so far.
  virtual Weight level_weight(uint64_t /*level*/) const { return 0; }
  virtual bool solve() = 0;
  virtual const LitVector& get_model() = 0;
  virtual bool has_solution() = 0;
  // Both of the above from one consistent state: true and the model, or
  // false and an empty model.
  virtual bool snapshot_solution(LitVector& model) = 0;
  // While solving: the status lines that say the snapshot is not proven
  // optimal (a first model of the hard clauses, before any level is solved);
  // empty otherwise.
  virtual std::string unproven_lines() { return ""; }
  virtual int get_verbosity() { return 2; }
  // The hard clauses without the unit clauses on guards, with every guard
  // and every literal of also true: when they are unsatisfiable, conflict
  // gets a smallest set of positions (guards first, then also) that is so
  // too (dropping any one makes it satisfiable), and witnesses, one per
  // position of conflict, the truth values (by variable) of a model with
  // the others true. False when they are satisfiable or that cannot be
  // told. Calls with the same guards share one oracle.
  virtual bool conflicting_guards(const std::vector<int64_t>& /*guards*/,
                                  std::vector<size_t>& /*conflict*/,
                                  std::vector<std::vector<bool>>& /*witnesses*/,
                                  const LitVector& /*also*/ = {}) {
    return false;
  }
  // With the same hard clauses as conflicting_guards (and its oracle): true
  // when they can hold with the guards at the positions of on true (the
  // other guards free); false when not or when that cannot be told (known
  // then says which).
  virtual bool guards_can_hold(const std::vector<int64_t>& /*guards*/,
                               const std::vector<size_t>& /*on*/, bool& known) {
    known = false;
    return false;
  }
  // After a solution: each level's cost under it (empty when that cannot be
  // told), and the lexicographic optimum of the same levels with every
  // literal of units true as well, solved afresh and silently within
  // cpu_seconds of processor time, and (when model is given) its truth
  // values by variable. False when that cannot be told (or did not finish,
  // or there is no such solution).
  virtual std::vector<Weight> level_costs() { return {}; }
  virtual bool optimum_with(const LitVector& /*units*/, double /*cpu_seconds*/,
                            std::vector<Weight>& /*costs*/,
                            std::vector<bool>* /*model*/ = nullptr) {
    return false;
  }

 protected:
  virtual void _output_clause(const LitVector& literals) = 0;
  virtual void _output_binary_clause(int64_t a, int64_t b) = 0;
  virtual void _output_unary_clause(int64_t a) = 0;
  virtual void _output_weighted_clause(const LitVector& literals, uint64_t level,
                                       Weight weight) = 0;
  virtual void _output_unary_weighted_clause(int64_t a, uint64_t level, Weight weight) = 0;
  virtual void _output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                              Weight weight) = 0;
};

// Normalises clauses, counts them and their soft weight, and forwards each to
// the hook of the implementation.
class SolverWrapperBase : public SolverWrapper {
 public:
  void output_clause(LitVector& literals) override {
    normalise_literals(literals);
    ++clause_count;
    this->_output_clause(literals);
  }
  void output_weighted_clause(LitVector& literals, uint64_t level, Weight weight) override {
    normalise_literals(literals);
    count_weight(level, weight);
    ++clause_count;
    this->_output_weighted_clause(literals, level, weight);
  }
  void output_unary_clause(int64_t a) override {
    ++clause_count;
    this->_output_unary_clause(a);
  }
  void output_unary_weighted_clause(int64_t a, uint64_t level, Weight weight) override {
    count_weight(level, weight);
    ++clause_count;
    this->_output_unary_weighted_clause(a, level, weight);
  }
  void output_binary_clause(int64_t a, int64_t b) override {
    if (a == b) return output_unary_clause(a);
    ++clause_count;
    this->_output_binary_clause(a, b);
  }
  void output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level, Weight weight) override {
    if (a == b) return output_unary_weighted_clause(a, level, weight);
    count_weight(level, weight);
    ++clause_count;
    this->_output_binary_weighted_clause(a, b, level, weight);
  }
  Weight level_weight(uint64_t level) const override {
    return level < level_weights.size() ? level_weights[level] : 0;
  }

 protected:
  // A level's total is kept in 128 bits: no run of 64-bit weights passes it.
  void count_weight(uint64_t level, Weight weight) {
    if (level >= level_weights.size()) level_weights.resize(level + 1, 0);
    if (weight < 0) weight_overflow(level);
    level_weights[level] += weight;
  }

  std::vector<Weight> level_weights;
  int clause_count = 0;
};
