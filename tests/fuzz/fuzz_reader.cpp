// libFuzzer target: the CUDF reader (tokenizer, grammar, unit building) on any
// bytes. Errors that end the run in the program end only this input here.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "base/common_types.h"
#include "base/fatal_error.h"
#include "cudf/reader.h"
#include "package/name.h"
#include "package/unit_sink.h"

namespace {

// The properties the predefined criteria read, as the program registers
// them; the names and the units of every input, which stay as in the
// program.
struct Setting {
  PropertyNames properties;
  NameTable names;
  Arena arena;
};
Setting* setting = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::cout.rdbuf(nullptr);  // messages are not what is under test
  std::cerr.rdbuf(nullptr);
  setting = new Setting();
  std::vector<Objective> criteria;
  make_criteria("trendy-size", criteria, setting->properties);
  make_criteria("upgrade", criteria, setting->properties);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  UnitCollector collector;
  try {
    read_document(in, collector, setting->names, setting->arena, setting->properties);
  } catch (const FatalError&) {
  }
  return 0;
}
