// Every counted criterion, on every package set, with sizes of either sign,
// minimised and maximised, through the real binary in the given modes
// (by name; "approx": the approximation of the last criterion): the answer must be
// valid, its value the optimum found by trying every installation of the
// tiny document, and each "o" line the value of its criterion on the answer.
#pragma once

#include <string>
#include <vector>

void check_modes(const std::vector<std::string>& modes, int documents_per_case);
