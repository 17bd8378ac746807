// The pseudo-Boolean translation engine: linear constraints over its own
// variables, turned into clauses through reduced ordered decision diagrams
// (Een and Sorensson, "Translating Pseudo-Boolean Constraints into SAT",
// JSAT 2006), with the clauses and the literals fixed at the top level handed
// out at the end.
//
// Literals follow the classic SAT-solver convention: 2 * variable + sign,
// sign 1 for the negation.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/weight.h"

namespace pbengine {

using Lit = int32_t;
inline Lit mk_lit(int32_t var, bool negated = false) { return 2 * var + (negated ? 1 : 0); }
inline int32_t var_of(Lit l) { return l >> 1; }
inline bool negated(Lit l) { return (l & 1) != 0; }

// The clauses the translation produced, and the top-level facts.
class ClauseStore {
 public:
  void add_clause(std::vector<Lit> clause);
  // Removes clauses satisfied by the units and false literals from the rest,
  // to a fixed point (new units are propagated in turn).
  void simplifyDB();
  void exportClauses(std::vector<std::vector<Lit>>& clauses, std::vector<Lit>& units) const;
  bool inconsistent() const { return conflict; }

 private:
  std::vector<std::vector<Lit>> clauses;
  std::vector<Lit> units;
  std::unordered_map<int32_t, bool> fixed;  // variable -> value forced at the top level
  bool conflict = false;
};

enum ConvertT { CONVERT_BDD = 2 };

class PbSolver {
 public:
  // Diagrams larger than this many nodes are not built: the constraint is
  // translated by an adder network of polynomial size instead.
  size_t node_limit = 200000;

  int32_t getVar(const char* name);
  // sum(coefs[i] * lits[i]) relation rhs; relation -2 <, -1 <=, 0 =, 1 >=, 2 >.
  void addConstr(const std::vector<Lit>& lits, const std::vector<Weight>& coefs, Weight rhs,
                 int relation);
  // sum(coefs[i] * lits[i]) <= rhs for the assignments where every choice
  // has a true literal: choice[i] >= 0 puts lits[i] in that choice, -1 in
  // none. Assignments that leave a choice without a true literal are not
  // spoken for (the clauses may refuse them); a caller whose other clauses
  // already rule them out gets a diagram whose width is the bound less the
  // choices' lightest weights, rather than the bound itself. Literals must be
  // positive and of distinct variables.
  void addAtMostChoices(const std::vector<Lit>& lits, const std::vector<Weight>& coefs, Weight rhs,
                        const std::vector<int32_t>& choice);
  // Every recorded constraint becomes clauses in sat(); true unless a
  // constraint can never hold.
  bool transform(ConvertT method);
  ClauseStore& sat() { return store; }

  // sum(coefs[i] * lits[i]) <= bound, coefficients positive, one literal per
  // variable.
  struct AtMost {
    std::vector<Lit> lits;
    std::vector<Weight> coefs;
    Weight bound;
    std::vector<int32_t> choice;  // empty, or parallel to lits (see addAtMostChoices)
  };
  static bool normalize(const AtMost& given, AtMost& c, std::vector<Lit>& heavy);

 private:
  void add_at_most(std::vector<Lit> lits, std::vector<Weight> coefs, Weight bound);
  void translate(const AtMost& c);
  bool translate_bdd(const AtMost& c);
  void translate_counter(const AtMost& c);
  int32_t new_var() { return next_var++; }

  std::map<std::string, int32_t> names;
  int32_t next_var = 0;
  std::vector<AtMost> constraints;
  ClauseStore store;
  bool unsatisfiable = false;
};

}  // namespace pbengine
