// Cores that the hard clauses show without a SAT call. With unit soft clauses
// (each "this literal true"), a hard clause all of whose literals are false at
// the root or falsify a unit soft clause says that those soft clauses cannot
// all hold: a core. One step further, a literal that falsifies none can still
// imply, through another hard clause with its negation, literals that all do.
//
// A pure function of the clauses and the root values, so the engine (msu1)
// takes the cores afterwards, in the order found.
#pragma once

#include <cstdint>
#include <vector>

#include "clauses/sat_types.h"

namespace clause_cores {

// No unit soft clause at this position.
constexpr sat::Lit kNoUnit{~uint64_t{0}};

// clauses[h] for h in readable (in that order) are read; unit_of[i] is the
// literal of soft clause i if it is a unit soft clause that may join a core,
// else kNoUnit; root_false holds, by literal code, the literals false at the
// root (its size bounds the literal codes considered). Returns disjoint
// cores of at least two soft clauses, as soft clause positions, in the order
// found: first in clause order, then in passes over the clauses that hold
// the negation of a literal of a core just found, until a pass finds none.
std::vector<std::vector<uint64_t>> find(const sat::ClauseList& clauses,
                                        const std::vector<uint32_t>& readable,
                                        const std::vector<sat::Lit>& unit_of,
                                        const std::vector<bool>& root_false);

}  // namespace clause_cores
