/*
 * Minimises the levels with one run of an outside Java solver per level, exchanging text files
 * with it. The formula of a run holds the hard clauses, the soft clauses of the levels so far with
 * a relaxation variable apiece, and an equation that fixes the weight of each earlier non-empty
 * level at its result. relax_vars and level_results carry this from run to run, so levels must be
 * run in ascending order. model holds the latest assignment, and once a level ends without proof,
 * the remaining ones are merely priced on it.
 */
#include "maxsat/bmo_sat4j.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "base/fatal_error.h"
#include "base/process.h"
#include "maxsat/oracle.h"

#ifndef MORVANE_SAT4J_CLASSPATH
// A build can set its own class path. Entries are separated by colons: java gets the string whole,
// and sat4j_present splits it to test the jars one by one.
#define MORVANE_SAT4J_CLASSPATH \
  "/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar"
#endif

namespace {

// Sat4j on its own time limit gets this much longer before it is stopped, to
// print the best model it has.
constexpr double GRACE_SECONDS = 5.0;

// An empty list for dump_formula to refer to when it writes the hard clauses alone.
const sat::ClauseList no_clauses;

bool on_search_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry in the search path stands for the current directory.
    const std::string file = (dir.empty() ? "." : dir) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

BMOSat4j::BMOSat4j(IDManager& ids, sat::ClauseList& hard, std::vector<sat::ClauseList>& soft,
                   std::vector<std::vector<Weight>>& weights, LevelSettings& settings)
    : BMOSolv(ids, hard, soft, weights, settings),
      relax_vars(soft.size()),
      level_results(soft.size(), 0),
      hard_count(hard.size()) {}

// The time limit is an optional argument, left out when seconds is 0. Error output goes into the
// same file as the answer, so the reader has to pick out the lines it knows.
std::string BMOSat4j::command(const std::string& in_path, const std::string& out_path,
                              int seconds) {
  std::string text = "java -server -Xms2000m -Xmx2000m -cp " +
                     outside_tool::shell_quote(MORVANE_SAT4J_CLASSPATH) +
                     " org.sat4j.pb.LanceurPseudo2007 EclipseP2 ";
  if (seconds != 0) text += std::to_string(seconds) + " ";
  return text + outside_tool::shell_quote(in_path) + " > " + outside_tool::shell_quote(out_path) +
         " 2>&1";
}

// Says on standard error what is missing.
bool BMOSat4j::sat4j_present() {
  if (!on_search_path("java")) {
    std::cerr << "sat4j mode: java is not on the command search path (Debian package "
                 "default-jre-headless); not running sat4j.pb"
              << std::endl;
    return false;
  }
  std::istringstream jars(MORVANE_SAT4J_CLASSPATH);
  std::string jar;
  while (std::getline(jars, jar, ':')) {
    if (access(jar.c_str(), R_OK) != 0) {
      std::cerr << "sat4j mode: Sat4j is missing: cannot read " << jar
                << " (Debian package sat4j); not running sat4j.pb" << std::endl;
      return false;
    }
  }
  return true;
}

bool BMOSat4j::solve() {
  // Wall time, since the CPU time of this process would not show what java uses.
  start_time = outside_tool::wall_seconds();
  files = std::make_unique<outside_tool::FilePair>("sat4jpb_in", "sat4jpb_out");
  const uint64_t n = soft_clauses.size();
  // With no levels, level 0 is already beyond the last one, so run_sat4j writes no objective. The
  // loop further down does not run either, and the status set here stands.
  if (n == 0) {
    // Only the hard clauses: one run without an objective.
    const Weight result = run_sat4j(0);
    status = result == NO_ANSWER || result == UNSATISFIABLE ? sat::l_False : sat::l_True;
    if (result == UNSATISFIABLE) print_out("s UNSATISFIABLE\n");
    if (result == NO_ANSWER) print_out("s OPTIMUM NOT FOUND\n");
    if (status == sat::l_True && on_level_solved) on_level_solved(model);
  }
  // a valid assignment before java's first answer, for a stop that comes
  // first and for a time limit that ends before it; an unsatisfiable
  // document ends here
  std::vector<bool> first;
  // first is filled only when a model is found. Its being empty later tells the loop that there is
  // nothing to fall back on.
  if (n > 0 && on_first_model) {
    const sat::lbool found = wished_model(first, settings.timeout_exact);
    if (found == sat::l_False) {
      print_out("s UNSATISFIABLE\n");
      status = sat::l_False;
      files->remove();
      return false;
    }
    if (found == sat::l_True) on_first_model(first, unproven_lines(0, first));
  }
  for (current_level = 0; current_level < n; ++current_level) {
    const uint64_t level = current_level;
    Weight result = run_sat4j(level);
    // Kept for the next run, where dump_constraint writes it as the fixed weight of this level.
    level_results[level] = result;
    const bool solved_before = status == sat::l_True;
    // Asks again with the hard clauses alone, but only where that can tell something: once a level
    // has been solved the hard clauses are known to be satisfiable, and after a timeout or without
    // java a second run would get no further.
    if (result == NO_ANSWER && !solved_before && !time_up && !missing &&
        run_sat4j(n) == UNSATISFIABLE)
      result = UNSATISFIABLE;  // Sat4j fails on some unsatisfiable problems with an objective
    if (result == UNSATISFIABLE) {
      if (!solved_before) {
        print_out("s UNSATISFIABLE\n");
        status = sat::l_False;
      } else {
        evaluate_from(level + 1);
      }
      break;
    }
    if (result == NO_ANSWER) {
      if (!solved_before && !first.empty() && !missing) {
        // out of time before the first level: the first model, unproven
        model = first;
        status = sat::l_True;
        print_out(unproven_lines(0, model));
      } else if (!solved_before) {
        print_out("s OPTIMUM NOT FOUND\n");
        status = sat::l_False;
      } else {
        // An earlier level left a model, so the run still succeeds: this level and the later ones
        // are given their cost on it, unproven.
        evaluate_from(level);
      }
      break;
    }
    status = sat::l_True;
    if (on_level_solved) on_level_solved(model);
    if (!level_optimal) {
      // A model without proof of optimality (Sat4j ran out of time): the
      // level and the ones after it are only evaluated on it.
      evaluate_from(level);
      break;
    }
    print_result("s OPTIMUM FOUND", level, result);
    // The level itself is proved, but no time is left for another run, so the later ones are only
    // priced.
    if (time_up) {
      evaluate_from(level + 1);
      break;
    }
  }
  files->remove();
  hard_clauses.resize(hard_count);
  return status == sat::l_True;
}

// Starts no solver: it reads model, which an earlier run must have filled.
void BMOSat4j::evaluate_from(uint64_t level) {
  for (uint64_t l = level; l < soft_clauses.size(); ++l)
    print_result("s APPROX CALCULATED", l, level_cost(l, model));
}

// A level at or beyond the last one: the hard clauses alone.
Weight BMOSat4j::run_sat4j(uint64_t level) {
  if (!sat4j_present()) {
    // Recorded apart from a plain lack of answer, so that solve neither runs again nor passes the
    // first model off as a result of running out of time.
    missing = true;
    return NO_ANSWER;
  }
  std::ostringstream formula;
  dump_formula(level, formula);
  // no place for the files is no answer of the solver's: the run cannot go on
  std::string why;
  if (!files->create(formula.str(), why)) throw FatalError(1, why);
  // Stays 0 without a limit; with one, it is what the earlier runs have left, since start_time is
  // set once in solve.
  int seconds = 0;
  if (settings.timeout_exact != 0) {
    seconds = outside_tool::seconds_left(settings.timeout_exact, start_time);
    if (seconds <= 0) {
      print_out("c no time left; not running sat4j.pb\n");
      time_up = true;
      files->remove();
      return NO_ANSWER;
    }
  }
  // With 20 seconds left, Sat4j is told 20 and is stopped after 25.
  outside_tool::run(command(files->in_path(), files->out_path(), seconds),
                    seconds > 0 ? seconds + GRACE_SECONDS : 0);
  // Noted even if the run gave an answer: solve then accepts the result but starts no further
  // level.
  if (settings.timeout_exact != 0 &&
      outside_tool::seconds_left(settings.timeout_exact, start_time) <= 0)
    time_up = true;
  const Weight result = get_sat4j_result(files->out_path(), level);
  files->remove();
  return result;
}

// Returns the level's cost on the model, or one of the two marks NO_ANSWER and UNSATISFIABLE. The
// status line and the model may come in either order, so they are collected first and weighed
// after the loop.
Weight BMOSat4j::get_sat4j_result(const std::string& path, uint64_t level) {
  level_optimal = false;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool optimum = false, satisfiable = false, unsatisfiable = false, have_model = false;
  std::vector<int64_t> literals, line_literals;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    // A last line without its newline may have been cut short, which matters for a model line: x12
    // could be the start of x123.
    const bool complete = end != std::string::npos;
    if (!complete) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.compare(0, 2, "v ") == 0) {
      if (!complete) {
        // cut off while the model was written: no model at all
        have_model = false;
        break;
      }
      if (!parse_sat4j_model(line.substr(2), line_literals)) {
        throw FatalError(1, "fatal error: the model given by sat4jpb was not parsed successfully");
      }
      // The model may be spread over several lines, so the literals are gathered.
      literals.insert(literals.end(), line_literals.begin(), line_literals.end());
      have_model = true;
    } else if (line.compare(0, 15, "s OPTIMUM FOUND") == 0) {
      optimum = true;
    } else if (line.compare(0, 13, "s SATISFIABLE") == 0) {
      satisfiable = true;
    } else if (line.compare(0, 15, "s UNSATISFIABLE") == 0) {
      unsatisfiable = true;
      break;
    }
  }
  if (have_model && !unsatisfiable) {
    const bool no_objective = level >= soft_clauses.size() || soft_clauses[level].empty();
    // A bare satisfiable answer is proof enough when there is nothing to minimise; with an
    // objective, the solver must have reported the optimum.
    level_optimal = optimum || (satisfiable && no_objective);
    return calc_sat4j_optimum(level, literals);
  }
  return unsatisfiable ? UNSATISFIABLE : NO_ANSWER;
}

// Accepts pieces such as x12, +x3 and -x7 with one blank between them: "-x7 x12" gives -7 and 12.
// One bad piece, a variable 0 or a variable above id_manager.top_id refuses the whole text.
// Relaxation variables and other ids above orig_top are checked like the rest but left out of the
// result.
bool BMOSat4j::parse_sat4j_model(const std::string& text, std::vector<int64_t>& literals) const {
  literals.clear();
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return true;  // blanks only: no variable
  const size_t last = text.find_last_not_of(' ');
  const std::string body = text.substr(first, last - first + 1);
  size_t start = 0;
  for (;;) {
    const size_t end = body.find(' ', start);
    const std::string piece = body.substr(start, end == std::string::npos ? end : end - start);
    size_t i = 0;
    bool negative = false;
    // The index moves past the sign whichever it is; only a minus sets negative.
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    if (i >= piece.size() || piece[i] != 'x') return false;
    ++i;
    if (i >= piece.size()) return false;
    uint64_t v = 0;
    for (; i < piece.size(); ++i) {
      if (piece[i] < '0' || piece[i] > '9') return false;
      v = v * 10 + static_cast<uint64_t>(piece[i] - '0');
      // Tested after each digit, so a long number is refused before v can overflow.
      if (v > id_manager.top_id) return false;
    }
    if (v == 0) return false;
    if (v <= static_cast<uint64_t>(orig_top))
      literals.push_back(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// The variable id is the index into model, hence the extra element for the unused 0. The cost is
// worked out afresh from the soft clauses the model falsifies, so a relaxation variable that is
// true without need adds nothing.
Weight BMOSat4j::calc_sat4j_optimum(uint64_t level, const std::vector<int64_t>& literals) {
  model.resize(static_cast<size_t>(orig_top) + 1, false);
  for (int64_t l : literals) model[static_cast<size_t>(l < 0 ? -l : l)] = l > 0;
  return level < soft_clauses.size() ? level_cost(level, model) : 0;
}

void BMOSat4j::dump_clause(std::ostream& out, const sat::Clause* clause, int64_t relax) {
  outside_tool::write_opb_clause(out, *clause, relax);
}

// Weights 2 and 3 with the result 3 are written as +2 x11 +3 x12 = 3, given the relaxation
// variables 11 and 12. These must be the variables that the level's clauses carry in the same
// file.
void BMOSat4j::dump_constraint(std::ostream& out, uint64_t level) {
  for (size_t k = 0; k < relax_vars[level].size(); ++k)
    out << "+" << weight_text(soft_weights[level][k]) << " x" << relax_vars[level][k] << " ";
  out << "= " << weight_text(level_results[level]) << " ;\n";
}

void BMOSat4j::dump_formula(uint64_t level, std::ostream& out) {
  const bool has_level = level < soft_clauses.size();
  const sat::ClauseList& soft = has_level ? soft_clauses[level] : no_clauses;
  if (has_level) {
    // A level written a second time gets new variables, and the clear keeps its list in step with
    // the soft clauses, one variable to each.
    relax_vars[level].clear();
    for (size_t k = 0; k < soft.size(); ++k)
      relax_vars[level].push_back(static_cast<int64_t>(id_manager.new_id()));
  }
  // Without a level of its own the formula leaves out the earlier ones too, so that it tests the
  // hard clauses alone.
  const uint64_t levels = has_level ? level : 0;
  // The header must state the exact number of constraints that follow. With 10 hard clauses, 3
  // soft ones in level 0 and 2 in level 1, the run for level 1 counts 10 + 3 + 1 + 2 = 16, where
  // the 1 is the equation of level 0; an empty level has none.
  uint64_t constraints = hard_clauses.size();
  for (uint64_t j = 0; j < levels; ++j)
    constraints += soft_clauses[j].size() + (relax_vars[j].empty() ? 0 : 1);
  constraints += soft.size();
  // Written after the relaxation variables are drawn, so that top_id covers them.
  out << "* #variable= " << id_manager.top_id << " #constraint= " << constraints << "\n";
  if (!soft.empty()) {
    out << "min: ";
    for (size_t k = 0; k < soft.size(); ++k)
      out << "+" << weight_text(soft_weights[level][k]) << " x" << relax_vars[level][k] << " ";
    out << ";\n";
  }
  for (uint64_t j = 0; j < levels; ++j)
    if (!relax_vars[j].empty()) dump_constraint(out, j);
  // The 0 stands for no relaxation variable: a hard clause cannot be bought off.
  for (const sat::Clause* c : hard_clauses) dump_clause(out, c, 0);
  // Includes the current level, whose relaxation variables the objective adds up, as well as the
  // earlier ones, whose sums the equations fix.
  for (uint64_t j = 0; has_level && j <= level; ++j)
    for (size_t k = 0; k < soft_clauses[j].size(); ++k)
      dump_clause(out, soft_clauses[j][k], relax_vars[j][k]);
}

bool BMOSat4j::dump_formula(uint64_t level, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  dump_formula(level, out);
  return static_cast<bool>(out);
}
