// Solving and the CUDF solution document.
#include <iostream>

#include "driver/rusage.h"
#include "encoder/encoder.h"

int Encoder::solution() {
  std::cerr << "# solving " << std::endl;
  const double t0 = RUSAGE::read_cpu_time();
  const int result = solver.solve();
  const double t1 = RUSAGE::read_cpu_time();
  std::cerr << "# solving time: " << t1 << "--" << t0 << "s" << std::endl;
  if (solver.get_verbosity() > 1) print_solution();
  return result;
}

void Encoder::print_solution() {
  std::lock_guard<std::mutex> lock(print_mutex);
  if (solution_printed) return;
  solution_printed = true;
  std::ostream& out = output != nullptr ? *output : std::cout;
  std::cerr << "# sol printing (" << RUSAGE::read_cpu_time() << ")" << std::endl;
  if (solver.has_solution()) {
    out << "# beginning of solution from morvane2" << std::endl;
    const LitVector& model = solver.get_model();
    for (const auto& entry : slice_units) {
      for (const InstallableUnit* u : entry.second) {
        // a variable beyond the model counts as false
        if (u->variable >= model.size() || model[u->variable] <= 0) continue;
        out << "package: " << u->name << std::endl
            << "version: " << u->version << std::endl
            << "installed: true" << std::endl
            << std::endl;
      }
    }
    out << "# end of solution from morvane2" << std::endl;
  } else {
    std::cerr << "no solution" << std::endl;
    out << "FAIL" << std::endl << "no solution (UNSAT)" << std::endl;
  }
  std::cerr.flush();
  out.flush();
  std::cerr << "# sol printed" << std::endl;
}
