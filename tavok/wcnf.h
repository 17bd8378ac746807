// Reading a CNF or weighted CNF file: "p cnf VARS CLAUSES" (every clause
// hard) or "p wcnf VARS CLAUSES [TOP]" (a clause of weight TOP or more is
// hard, the others soft with their weights; TOP and the weights may pass 64
// bits), "c" comment lines, and clauses of
// literals ended by 0, a weight first in a wcnf file.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "base/weight.h"
#include "clauses/sat_types.h"

namespace tavok {

// The variables are renumbered 1..vars in the order they first appear.
struct Formula {
  uint64_t vars = 0;
  std::vector<sat::Clause> hard;
  std::vector<sat::Clause> soft;
  std::vector<Weight> weights;          // by soft index
  std::vector<uint64_t> hard_position;  // 1-based position in the file, by hard index
  std::vector<uint64_t> soft_position;  // likewise for the soft clauses
};

// False with a message naming the line when the file is malformed.
bool read_wcnf(std::istream& in, Formula& formula, std::string& error);

}  // namespace tavok
