// Clause ids, the registry and clause sets.
#include <algorithm>

#include "clauses/basic_clause.h"
#include "clauses/cl_registry.h"
#include "clauses/clause_set.h"

void normalise_literals(LitVector& literals) {
  std::sort(literals.begin(), literals.end(), AbsLitLess());
  ClauseRegistry::remove_duplicates(literals);
}

ClauseIdManager* ClauseIdManager::instance = nullptr;

// The id is taken at construction, so asking the registry for a clause it already has uses up no
// id. The id manager is created by the first clause.
BasicClause::BasicClause(LitVector normalised) : literals(std::move(normalised)) {
  if (ClauseIdManager::instance == nullptr) ClauseIdManager::instance = new ClauseIdManager();
  id = ClauseIdManager::instance->next();
}

// Every BasicClauseSet copies this pointer when constructed, so a set must not be constructed
// before this initialiser has run.
ClauseRegistry* ClauseRegistry::clreg_instance = new ClauseRegistry();

void ClauseRegistry::remove_duplicates(LitVector& literals) {
  literals.erase(std::unique(literals.begin(), literals.end()), literals.end());
}

// Normalises first, because the lookup compares literals by position. A clause that is found comes
// back with its holder count unchanged.
BasicClause* ClauseRegistry::create_clause(LitVector& literals) {
  normalise_literals(literals);
  if (BasicClause* found = lookup_vect(literals)) return found;
  BasicClause* clause = new BasicClause(literals);
  register_clause(clause);
  return clause;
}

BasicClause* ClauseRegistry::create_clause(size_t count, const int64_t* literals) {
  // The other overload reorders its argument, so it gets a copy and the caller's array stays as it
  // is.
  LitVector v(literals, literals + count);
  return create_clause(v);
}

BasicClause* ClauseRegistry::lookup_vect(const LitVector& normalised) const {
  auto it = by_literals.find(&normalised);
  return it != by_literals.end() ? it->second : nullptr;
}

void ClauseRegistry::register_clause(BasicClause* clause) {
  // The key is the address of the clause's own literals. They must not change while the clause is
  // registered, or its hash would no longer match its bucket.
  by_literals.emplace(&clause->literals, clause);
  // A new clause has no holder until insert_clause puts it into a set.
  refs.emplace(clause, 0);
}

void ClauseRegistry::decr_cl_refs(BasicClause* clause) {
  int64_t& count = refs[clause];
  if (--count == 0) {
    // The entry goes before the clause does, since its key points into the clause and erasing
    // reads the literals.
    by_literals.erase(&clause->literals);
    delete clause;
  }
}

BasicClauseSet::BasicClauseSet() : registry(ClauseRegistry::clreg_instance) {}

BasicClause* BasicClauseSet::create_clause(LitVector& literals) {
  return insert_clause(registry->create_clause(literals));
}

BasicClause* BasicClauseSet::create_clause(size_t count, const int64_t* literals) {
  return insert_clause(registry->create_clause(count, literals));
}

BasicClause* BasicClauseSet::create_unit_clause(int64_t a) {
  LitVector v{a};
  return create_clause(v);
}

BasicClause* BasicClauseSet::create_binary_clause(int64_t a, int64_t b) {
  LitVector v{a, b};
  return create_clause(v);
}

BasicClause* BasicClauseSet::create_ternary_clause(int64_t a, int64_t b, int64_t c) {
  LitVector v{a, b, c};
  return create_clause(v);
}

BasicClause* BasicClauseSet::insert_clause(BasicClause* clause) {
  // Inserting a clause the set already holds changes neither its holder count nor its weight, so
  // one set counts as one holder.
  if (clauses.insert(clause).second) {
    registry->incr_cl_refs(clause);
    set_def_cltype(clause);
  }
  return clause;
}

void BasicClauseSet::set_def_cltype(BasicClause* clause) {
  switch (default_type) {
    case CL_HARD:
      clause->weight = hard_weight;
      break;
    case CL_UNWEIGHTED:
      // This is the smaller of 1 and hard_weight: a hard_weight of 0 gives 0, one of 7 gives 1.
      clause->weight = hard_weight <= 0 ? hard_weight : 1;
      break;
    case CL_WEIGHTED:
      clause->weight = std::min(default_weight, hard_weight);
      break;
  }
}

void BasicClauseSet::clear_direct() {
  // Clauses held by no other set are deleted here. The set then drops only pointers, which it
  // hashes by address without looking at the clauses.
  for (BasicClause* c : clauses) registry->decr_cl_refs(c);
  clauses.clear();
}
