// libFuzzer target: the parser of user-defined criteria lists on any text.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/common_types.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::cerr.rdbuf(nullptr);  // the caret diagnostics are not what is under test
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;  // a command-line word has none
  std::vector<Objective> criteria;
  PropertyNames properties;
  if (make_criteria(text, criteria, properties)) {
    std::ostringstream out;
    print(criteria, properties, out);
  }
  return 0;
}
