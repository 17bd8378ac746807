// Reading a whole CUDF document into an action object.
#pragma once

#include <istream>

#include "cudf/parser.h"

// Tokenizes in with the criteria's property names registered (of_names as
// size properties, attr_names as string properties, in index order) and runs
// the grammar with builder as the action object. An invalid number reported by
// an action ends the read with "Error in parsing the input file:" and
// "Terminating." on standard error. Returns the grammar's result (0 accepted),
// or -1 after such an error.
int read_document(std::istream& in, Parser& builder);
