// The interface between the encoder and every solver: hard clauses, soft
// clauses with a lexicographic level (0 most important) and a weight, solving,
// and the model read back (entry v is v when variable v is true, -v if false).
#pragma once

#include <cstdint>
#include <ostream>

#include "clauses/basic_clause.h"

template <typename ClauseHandle>
class SolverWrapper {
 public:
  virtual ~SolverWrapper() = default;

  virtual void set_level_count(uint64_t n) = 0;
  virtual void init() = 0;
  virtual void set_top(int64_t top) = 0;
  virtual int64_t get_top() = 0;
  virtual void output_clause(LitVector& literals) = 0;  // normalises in place
  virtual ClauseHandle record_clause(LitVector& literals) = 0;
  virtual void output_binary_clause(int64_t a, int64_t b) = 0;
  virtual void output_unary_clause(int64_t a) = 0;
  virtual void output_weighted_clause(LitVector& literals, uint64_t level, int64_t weight) = 0;
  virtual void output_unary_weighted_clause(int64_t a, uint64_t level, int64_t weight) = 0;
  virtual void output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                             int64_t weight) = 0;
  virtual void increase_weight(ClauseHandle clause, int64_t delta) = 0;
  virtual bool solve() = 0;
  virtual const LitVector& get_model() = 0;
  virtual bool has_solution() = 0;
  // Both of the above from one consistent state: true and the model, or
  // false and an empty model.
  virtual bool snapshot_solution(LitVector& model) = 0;
  virtual int get_verbosity() { return 2; }
  virtual int64_t register_weight(int64_t weight) = 0;
  virtual int get_clause_count() = 0;
  virtual int64_t get_soft_clauses_weight() = 0;
  virtual int64_t get_min_unsat_cost() = 0;
  virtual void dump(std::ostream& out) = 0;

 protected:
  virtual void _output_clause(const LitVector& literals) = 0;
  virtual ClauseHandle _record_clause(const LitVector& literals) = 0;
  virtual void _output_binary_clause(int64_t a, int64_t b) = 0;
  virtual void _output_unary_clause(int64_t a) = 0;
  virtual void _output_weighted_clause(const LitVector& literals, uint64_t level,
                                       int64_t weight) = 0;
  virtual void _output_unary_weighted_clause(int64_t a, uint64_t level, int64_t weight) = 0;
  virtual void _output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                              int64_t weight) = 0;
  virtual void _increase_weight(ClauseHandle clause, int64_t delta) = 0;
};

// Normalises clauses, counts them and their soft weight, and forwards each to
// the hook of the implementation.
template <typename ClauseHandle>
class SolverWrapperBase : public SolverWrapper<ClauseHandle> {
 public:
  void output_clause(LitVector& literals) override {
    normalise_literals(literals);
    ++clause_count;
    this->_output_clause(literals);
  }
  ClauseHandle record_clause(LitVector& literals) override {
    normalise_literals(literals);
    return this->_record_clause(literals);
  }
  void output_weighted_clause(LitVector& literals, uint64_t level, int64_t weight) override {
    normalise_literals(literals);
    soft_clauses_weight += weight;
    ++clause_count;
    this->_output_weighted_clause(literals, level, weight);
  }
  void output_unary_clause(int64_t a) override {
    ++clause_count;
    this->_output_unary_clause(a);
  }
  void output_unary_weighted_clause(int64_t a, uint64_t level, int64_t weight) override {
    soft_clauses_weight += weight;
    ++clause_count;
    this->_output_unary_weighted_clause(a, level, weight);
  }
  void output_binary_clause(int64_t a, int64_t b) override {
    if (a == b) return output_unary_clause(a);
    ++clause_count;
    this->_output_binary_clause(a, b);
  }
  void output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level,
                                     int64_t weight) override {
    if (a == b) return output_unary_weighted_clause(a, level, weight);
    soft_clauses_weight += weight;
    ++clause_count;
    this->_output_binary_weighted_clause(a, b, level, weight);
  }
  int get_clause_count() override { return clause_count; }
  int64_t get_soft_clauses_weight() override { return soft_clauses_weight; }

 protected:
  int64_t soft_clauses_weight = 0;
  int clause_count = 0;
};
