// Weighted at-most constraints through decision diagrams: the constraint goes
// to the translation engine, which turns it into clauses over its own
// variables; its clauses come back into a clause set with the constraint's
// variables renamed to the caller's and every auxiliary variable given a
// fresh id from the caller's allocator. The translation by reduced decision
// diagrams of Eén and Sörensson, "Translating pseudo-Boolean constraints
// into SAT" (JSAT 2006); each node's clauses give one direction of its
// meaning, which is all an upper bound needs (see "A new look at BDDs for
// pseudo-Boolean constraints", JAIR 2012).
#pragma once

#include <map>
#include <vector>

#include "clauses/clause_set.h"
#include "clauses/id_manager.h"
#include "pbengine/pb_solver.h"

enum pb_inequality { PB_LT = 0, PB_LE = 1, PB_EQ = 2, PB_GE = 3, PB_GT = 4 };

class PbCons {
 public:
  void add_pb_constraint(std::vector<long long>& lits, std::vector<Weight>& weights, Weight rhs,
                         pb_inequality relation);
  // sum <= rhs where each choice has a true literal (see
  // pbengine::PbSolver::addAtMostChoices); negative or repeated literals
  // make it a plain constraint.
  void add_pb_choices(std::vector<long long>& lits, std::vector<Weight>& weights, Weight rhs,
                      const std::vector<int32_t>& choice);
  bool transform_pb_constraints(IDManager& ids, BasicClauseSet& clauses, pbengine::ConvertT method);
  void add_clauses(IDManager& ids, BasicClauseSet& clauses);
  // Appends the caller's literal for an engine literal.
  void add_literal(IDManager& ids, pbengine::Lit engine_literal, std::vector<long long>& out);
  // A clause that holds whatever the assignment (a literal and its negation)
  // is left out.
  void add_clause(BasicClauseSet& clauses, std::vector<long long>& literals, long long weight);
  // Drops repeated literals of a sorted clause; false when a literal and its
  // negation are both there.
  static bool remove_duplicates(std::vector<long long>& literals);

  pbengine::PbSolver engine;
  std::map<int32_t, long long> var_map;  // engine variable -> the caller's positive literal
};
