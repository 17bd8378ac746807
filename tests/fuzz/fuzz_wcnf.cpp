// libFuzzer target: tavok2's (weighted) CNF reader on any bytes, and, for a
// file it accepts, the first correction sets of the formula, each checked
// to be a set of soft clauses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tavok/mcs.h"
#include "tavok/wcnf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  tavok::Formula formula;
  std::string error;
  if (!tavok::read_wcnf(in, formula, error)) {
    if (error.rfind("line ", 0) != 0) std::abort();  // every message names its line
    return 0;
  }
  tavok::McsEnumerator enumerator(formula);
  std::vector<uint64_t> set;
  for (int i = 0; i < 8; ++i) {
    if (enumerator.next(set) != tavok::McsEnumerator::Result::FOUND) break;
    for (uint64_t s : set)
      if (s >= formula.soft.size()) std::abort();
  }
  return 0;
}
