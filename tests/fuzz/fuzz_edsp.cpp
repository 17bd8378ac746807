// libFuzzer target: apt's scenario reader (stanzas, fields, relations,
// versions, Debian's rules as units), the delivery of the units and the
// request, and the answer stanzas, on any bytes. Errors that end the run in
// the program end only this input here.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "base/fatal_error.h"
#include "edsp/answer.h"
#include "edsp/autoremove.h"
#include "edsp/scenario_reader.h"
#include "package/name.h"
#include "package/unit_sink.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::cout.rdbuf(nullptr);  // messages are not what is under test
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  NameTable names;
  Arena arena;
  ScenarioReader reader(in, names, arena);
  UnitCollector collector;
  try {
    reader.read();
    reader.deliver(collector, size % 2 == 0);
    collector.complete_all();
    // every unit installed: the answer of that model
    LitVector model(1, 0);
    unsigned variable = 0;
    for (const AptPackage& p : reader.packages()) {
      p.unit->in_slice = true;
      p.unit->variable = ++variable;
      model.push_back(static_cast<int64_t>(variable));
    }
    edsp_solution(reader.packages(), model);
    edsp_autoremove(autoremovable(reader, model, AutoremoveRules()));
  } catch (const FatalError&) {
  }
  return 0;
}
