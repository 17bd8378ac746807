// The entry point of the pseudo-Boolean encodings.
#include "encodings/pb_encodings.h"

#include <iostream>

#include "base/fatal_error.h"
#include "encodings/pbbdds.h"

int32_t currentEnc = 1;

void cnf_encode_atmostN(IDManager&, BasicClauseSet& clauses, std::vector<long long>& lits,
                        std::vector<long long>& weights, long long& k) {
  if (k < 0) {
    LitVector empty;
    clauses.create_clause(empty);
    return;
  }
  if (currentEnc == 1)
    PBBDDs::cnf_encode_atmostN(lits, weights, k);
  else {
    // an internal request that no encoding serves
    std::cout << "ERROR: Unimplemented CNF PB encoding option" << std::endl;
    throw FatalError(5);
  }
}

void encode_atmost_pb(IDManager& ids, BasicClauseSet& clauses, std::vector<long long>& lits,
                      std::vector<long long>& weights, long long k) {
  clauses.clear_direct();
  currentEnc = 1;
  PBBDDs::initialize();
  cnf_encode_atmostN(ids, clauses, lits, weights, k);
  if (currentEnc == 1) PBBDDs::finalize(ids, clauses);
}

void encode_atmost_pb(IDManager& ids, BasicClauseSet& clauses, std::vector<long long>& lits,
                      std::vector<long long>& weights, long long k,
                      const std::vector<int32_t>& choice) {
  clauses.clear_direct();
  currentEnc = 1;
  PBBDDs::initialize();
  if (k < 0) {
    LitVector empty;
    clauses.create_clause(empty);
  } else {
    PBBDDs::cnf_encode_atmost_choices(lits, weights, k, choice);
  }
  PBBDDs::finalize(ids, clauses);
}
