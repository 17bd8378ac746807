// Solving and the CUDF solution document.
#include <algorithm>
#include <iostream>
#include <string>

#include "base/process.h"
#include "base/rusage.h"
#include "encoder/encoder.h"

void Encoder::solve() {
  std::cerr << "# solving " << std::endl;
  const double t0 = RUSAGE::read_cpu_time();
  solver.solve();
  const double t1 = RUSAGE::read_cpu_time();
  std::cerr << "# solving time: " << t1 << "--" << t0 << "s" << std::endl;
}

void Encoder::report() {
  // No solution is said on standard output at every verbosity.
  const bool shown = solver.get_verbosity() > 1 || !solver.has_solution();
  if (shown || !answer_file.empty()) print_solution(shown);
  if (explain && !solver.has_solution()) {
    const std::string line = explain_failure().text;
    // once: with -o on standard error, beside the answer file
    if (!answer_file.empty())
      std::cerr << line << std::flush;
    else if (explain_on_stdout)
      print_out(line);
  }
  // After the answer is out: why the plan lets installed packages go (with
  // -o on standard error, where the caller does not take it for the answer).
  if (explain_relations && solver.has_solution()) {
    std::string why;
    for (const Reason& r : explain_changes()) why += r.text;
    if (answer_file.empty())
      print_out(why);
    else
      std::cerr << why << std::flush;
  }
}

void Encoder::print_solution(bool to_stdout) {
  // Under the output lock: the signal reaction holds it when it gets here, a
  // second caller waits for the first, and the document goes out as one
  // block that no other line can split.
  std::lock_guard<std::recursive_mutex> out_lock(output_mutex());
  if (solution_printed) return;
  solution_printed = true;
  std::ostream& out = output != nullptr ? *output : std::cout;
  std::cerr << "# sol printing (" << RUSAGE::read_cpu_time() << ")" << std::endl;
  LitVector model;
  std::string text;
  if (solver.snapshot_solution(model)) {
    text = "# beginning of solution from morvane2\n";
    for (const auto& entry : slice_units) {
      for (const InstallableUnit* u : entry.second) {
        // a variable beyond the model counts as false
        if (u->variable >= model.size() || model[u->variable] <= 0) continue;
        text += "package: ";
        text += u->name.str();
        text += "\nversion: ";
        text += std::to_string(u->version);
        text += "\ninstalled: true\n\n";
      }
    }
    text += "# end of solution from morvane2\n";
  } else {
    std::cerr << "no solution" << std::endl;
    text = "FAIL\nno solution (UNSAT)\n";
  }
  if (to_stdout) {
    out << text;
    out.flush();
  }
  if (!answer_file.empty()) {
    answer_written = write_answer_file(answer_file, text);
    if (!answer_written) set_signal_exit_status(1);
  }
  std::cerr << "# sol printed" << std::endl;
}
