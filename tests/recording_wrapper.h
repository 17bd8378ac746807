// A solver wrapper for tests: records every clause with its level and weight,
// and answers solve() with a model given by the test.
#pragma once

#include <string>
#include <vector>

#include "wrappers/solver_wrapper.h"

class RecordingWrapper : public SolverWrapperBase {
 public:
  struct Clause {
    LitVector literals;
    bool soft = false;
    uint64_t level = 0;
    Weight weight = 0;
  };

  void set_level_count(uint64_t n) override { level_count = n; }
  bool solve() override {
    ++solve_calls;
    solved = answer_has_solution;
    return solved;
  }
  const LitVector& get_model() override { return solved ? answer_model : empty; }
  bool has_solution() override { return solved; }
  bool snapshot_solution(LitVector& out) override {
    out = get_model();
    return solved;
  }
  int get_verbosity() override { return verbosity; }

  // The hard clauses as texts "a b c", in emission order.
  std::vector<std::string> hard_texts() const;

  std::vector<Clause> clauses;
  uint64_t level_count = 0;
  int solve_calls = 0;
  int verbosity = 2;
  bool answer_has_solution = false;
  LitVector answer_model;

 protected:
  void _output_clause(const LitVector& l) override { clauses.push_back({l, false, 0, 0}); }
  void _output_binary_clause(int64_t a, int64_t b) override {
    clauses.push_back({{a, b}, false, 0, 0});
  }
  void _output_unary_clause(int64_t a) override { clauses.push_back({{a}, false, 0, 0}); }
  void _output_weighted_clause(const LitVector& l, uint64_t level, Weight w) override {
    clauses.push_back({l, true, level, w});
  }
  void _output_unary_weighted_clause(int64_t a, uint64_t level, Weight w) override {
    clauses.push_back({{a}, true, level, w});
  }
  void _output_binary_weighted_clause(int64_t a, int64_t b, uint64_t level, Weight w) override {
    clauses.push_back({{a, b}, true, level, w});
  }

 private:
  bool solved = false;
  LitVector empty;
};
