// Unary counting by a totalizer with the upward clauses only ("Efficient CNF
// encoding of Boolean cardinality constraints", CP 2003). Output i of a count is forced true when
// more than i of its inputs are; nothing forces an output false, which is all an "at most" bound on
// the outputs needs. Fresh variables come from the allocator and the clauses go to the list in the
// order made, each as (not a, not b, output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clauses/basic_clause.h"
#include "clauses/id_manager.h"

namespace Totalizer {

// The count of the inputs behind two counts a and b (a[i]: more than i of
// its inputs true), with at most cap outputs (the last then stands for any
// count from cap on).
LitVector merge(IDManager& ids, std::vector<LitVector>& clauses, const LitVector& a,
                const LitVector& b, size_t cap);

// The count of the variables in[from .. to), from >= to - 1, as a balanced
// tree of merges.
LitVector count(IDManager& ids, std::vector<LitVector>& clauses, const LitVector& in, size_t from,
                size_t to, size_t cap);

}  // namespace Totalizer
