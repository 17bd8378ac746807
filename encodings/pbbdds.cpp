// The decision-diagram encoding of weighted at-most constraints.
#include "encodings/pbbdds.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

void PbCons::add_pb_constraint(std::vector<long long>& lits, std::vector<Weight>& weights,
                               Weight rhs, pb_inequality relation) {
  // A variable and its negation are one engine variable, so that the engine
  // sees "x and not x" for what it is.
  std::vector<pbengine::Lit> engine_lits;
  for (long long l : lits) {
    const long long v = std::llabs(l);
    const int32_t e = engine.getVar(("x" + std::to_string(v)).c_str());
    // This is the way back from the engine's variable to the caller's; the sign travels in the
    // engine literal, so 5 and -5 share one entry.
    var_map[e] = v;
    engine_lits.push_back(pbengine::mk_lit(e, l < 0));
  }
  // The relation serves as an index into the codes, with values above PB_GT held to the last one.
  static const int codes[] = {-2, -1, 0, 1, 2};
  engine.addConstr(engine_lits, weights, rhs, codes[relation <= PB_GT ? relation : PB_GT]);
}

void PbCons::add_pb_choices(std::vector<long long>& lits, std::vector<Weight>& weights, Weight rhs,
                            const std::vector<int32_t>& choice) {
  // The choice form is used only for distinct positive literals. The check runs before the engine
  // is touched, so the fallback starts clean; it ignores the choices and encodes the plain bound.
  std::set<long long> seen;
  for (long long l : lits)
    if (l <= 0 || !seen.insert(l).second) {
      add_pb_constraint(lits, weights, rhs, PB_LE);
      return;
    }
  std::vector<pbengine::Lit> engine_lits;
  for (long long l : lits) {
    const int32_t e = engine.getVar(("x" + std::to_string(l)).c_str());
    var_map[e] = l;
    engine_lits.push_back(pbengine::mk_lit(e));
  }
  engine.addAtMostChoices(engine_lits, weights, rhs, choice);
}

bool PbCons::transform_pb_constraints(IDManager& ids, BasicClauseSet& clauses,
                                      pbengine::ConvertT method) {
  const bool result = engine.transform(method);
  add_clauses(ids, clauses);
  // The map must last until the clauses are exported, because add_literal translates through it.
  // Clearing it afterwards keeps one constraint's variables out of the next.
  var_map.clear();
  return result;
}

void PbCons::add_literal(IDManager& ids, pbengine::Lit engine_literal,
                         std::vector<long long>& out) {
  const int32_t v = pbengine::var_of(engine_literal);
  auto found = var_map.find(v);
  long long d;
  if (found != var_map.end()) {
    d = found->second;
  } else {
    // A variable without an entry was made by the engine. Its new id is stored so that every later
    // clause uses the same one: if it gets 42, its negation becomes -42.
    d = static_cast<long long>(ids.new_id());
    var_map[v] = d;
  }
  out.push_back(pbengine::negated(engine_literal) ? -d : d);
}

void PbCons::add_clauses(IDManager& ids, BasicClauseSet& clauses) {
  pbengine::ClauseStore& sat = engine.sat();
  sat.simplifyDB();
  std::vector<std::vector<pbengine::Lit>> exported;
  std::vector<pbengine::Lit> units;
  sat.exportClauses(exported, units);
  // Units are exported apart from the other clauses, and leaving them out would lose literals the
  // engine has already fixed.
  for (pbengine::Lit u : units) {
    std::vector<long long> literals;
    add_literal(ids, u, literals);
    add_clause(clauses, literals, clauses.hard_weight);
  }
  for (const std::vector<pbengine::Lit>& c : exported) {
    std::vector<long long> literals;
    for (pbengine::Lit l : c) add_literal(ids, l, literals);
    add_clause(clauses, literals, clauses.hard_weight);
  }
}

// Needs literals sorted by absolute value, which puts equal and opposite ones side by side. (3, 3,
// -5, 5) shrinks to (3, -5, 5), then returns false because 5 follows -5.
bool PbCons::remove_duplicates(std::vector<long long>& literals) {
  literals.erase(std::unique(literals.begin(), literals.end()), literals.end());
  for (size_t i = 1; i < literals.size(); ++i)
    if (literals[i] == -literals[i - 1]) return false;
  return true;
}

void PbCons::add_clause(BasicClauseSet& clauses, std::vector<long long>& literals, long long) {
  LitVector v(literals.begin(), literals.end());
  std::sort(v.begin(), v.end(), AbsLitLess());
  std::vector<long long> sorted(v.begin(), v.end());
  // A clause with a literal and its negation always holds, so dropping it loses nothing.
  if (!remove_duplicates(sorted)) return;
  LitVector clause(sorted.begin(), sorted.end());
  clauses.set_cl_hard(clauses.create_clause(clause));
}
