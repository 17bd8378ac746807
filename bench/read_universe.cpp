// morvane-read: reads a CUDF document into units, as the solver does, and
// reports what it read. Used to check real documents and to time the reader.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <vector>

#include "base/common_types.h"
#include "base/fatal_error.h"
#include "base/process.h"
#include "cudf/reader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: morvane-read FILE [CRITERIA]" << std::endl;
    return 2;
  }
  prepare_heap();
  std::vector<Objective> criteria;
  PropertyNames properties;
  if (!make_criteria(argc > 2 ? argv[2] : "trendy-size", criteria, properties)) return 2;
  // The result is ignored and criteria is not read again below; from here on only properties
  // matters, since it goes to read_document.
  make_criteria("upgrade", criteria, properties);  // registers the string properties too
  std::ifstream in(argv[1], std::ios::binary);
  if (!in.good()) {
    std::cerr << "cannot open " << argv[1] << std::endl;
    return 2;
  }
  struct stat input_stat;
  // A failed stat only skips the prefaulting; the reading itself goes through the stream and
  // doesn't need the size.
  if (stat(argv[1], &input_stat) == 0) prefault_heap(static_cast<size_t>(input_stat.st_size));
  // The clock starts after the file is open and the heap is prepared, so the seconds cover
  // building the tables and reading, not that setup.
  const auto t0 = std::chrono::steady_clock::now();
  UnitCollector collector;
  NameTable names;
  Arena arena;
  int result = 0;
  // A FatalError sets the result to 1 but does not stop the report: the counts below then describe
  // the units collected before the error.
  try {
    read_document(in, collector, names, arena, properties);
  } catch (const FatalError& e) {
    std::cerr << e.output << e.message << std::endl;
    result = 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  size_t installed = 0, depends = 0, provides = 0;
  for (const InstallableUnit* u : collector.units) {
    // Each entry of depends is counted once, whatever its length, and the sum is printed as
    // disjunctions.
    installed += u->installed ? 1 : 0;
    depends += u->depends.size();
    provides += u->provides.size();
  }
  std::cout << "result " << result << " units " << collector.units.size() << " installed "
            << installed << " disjunctions " << depends << " provides " << provides
            << " request_lines " << collector.request_lines << " names " << names.size()
            << " seconds " << seconds << std::endl;
  return result;
}
