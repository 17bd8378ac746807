// The CUDF solution document, and the explanations after it.
#include "encoder/answer_writer.h"

#include <iostream>
#include <string>

#include "base/process.h"
#include "base/rusage.h"
#include "encoder/explainer.h"

void AnswerWriter::report() {
  SolverWrapper& solver = encoder.solver_wrapper();
  // No solution is said on standard output at every verbosity.
  const bool shown = solver.get_verbosity() > 1 || !solver.has_solution();
  if (shown || !settings.answer_file.empty()) print_solution(shown);
  const Explainer explainer(encoder, settings.explain_seconds);
  if (settings.explain_failure && !solver.has_solution()) {
    const std::string line = explainer.explain_failure().text;
    // once: with -o on standard error, beside the answer file
    if (!settings.answer_file.empty())
      std::cerr << line << std::flush;
    else if (settings.explain_on_stdout)
      print_out(line);
  }
  // After the answer is out: why the plan lets installed packages go (with
  // -o on standard error, where the caller does not take it for the answer).
  if (settings.explain_changes && solver.has_solution()) {
    std::string why;
    for (const Explainer::Reason& r : explainer.explain_changes()) why += r.text;
    if (settings.answer_file.empty())
      print_out(why);
    else
      std::cerr << why << std::flush;
  }
}

void AnswerWriter::print_solution(bool to_stdout) {
  // Under the output lock: the signal reaction holds it when it gets here, a
  // second caller waits for the first, and the document goes out as one
  // block that no other line can split.
  std::lock_guard<std::recursive_mutex> out_lock(output_mutex());
  if (printed) return;
  printed = true;
  std::ostream& out = settings.output != nullptr ? *settings.output : std::cout;
  std::cerr << "# sol printing (" << RUSAGE::read_cpu_time() << ")" << std::endl;
  LitVector model;
  std::string text;
  if (encoder.solver_wrapper().snapshot_solution(model)) {
    // stopped before the first optimum: the answer is valid, not optimal
    print_out(encoder.solver_wrapper().unproven_lines());
    text = "# beginning of solution from morvane2\n";
    for (const auto& entry : encoder.admitted_units()) {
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
  if (!settings.answer_file.empty()) {
    written = write_answer_file(settings.answer_file, text);
    if (!written) set_signal_exit_status(1);
  }
  std::cerr << "# sol printed" << std::endl;
}
