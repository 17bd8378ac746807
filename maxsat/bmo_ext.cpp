/*
 * Minimises the levels in order, first with one engine per level, then, where the exact phase
 * leaves levels over, by an outside tool on the first of them, whose model also prices the later
 * ones. Results pass between the phases through hard_clauses: a solved level is turned into hard
 * clauses, so the searches after it cannot worsen it. id_manager.top_id has to rise along with
 * them, or fresh variables would collide with those the engine made. A model is read from the
 * current engine, so it must be extracted before that engine is replaced.
 */
#include "maxsat/bmo_ext.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/fatal_error.h"
#include "base/process.h"
#include "base/rusage.h"
#include "maxsat/modes.h"
#include "maxsat/oracle.h"
#include "maxsat/outside_tool.h"
#include "maxsat/wms_msu1.h"

void BMOSolv::print_result(const char* status_line, uint64_t level, Weight cost) const {
  print_out(std::string(status_line) + "\no " + std::to_string(settings.value_of(level, cost)) +
            "\n");
}

std::string BMOSolv::unproven_lines(uint64_t from, const std::vector<bool>& bits) const {
  std::string text;
  for (uint64_t level = from; level < soft_clauses.size(); ++level)
    text += std::string(level == from ? "s APPROX FOUND" : "s APPROX CALCULATED") + "\no " +
            std::to_string(settings.value_of(level, level_cost(level, bits))) + "\n";
  return text;
}

// Literals of variables above orig_top are skipped, since these are not the document's. Where a
// variable occurs in several soft clauses, the last literal read decides: (x3) followed by (-x3)
// leaves the wish -x3.
std::vector<sat::Lit> BMOSolv::soft_wishes() const {
  const auto top = static_cast<uint64_t>(orig_top);
  std::vector<signed char> wish(top + 1, 0);
  if (!soft_clauses.empty())
    for (const sat::Clause* c : soft_clauses[0])
      for (sat::Lit l : *c)
        if (sat::var(l) <= top) wish[sat::var(l)] = sat::sign(l) ? -1 : 1;
  std::vector<sat::Lit> wishes;
  for (uint64_t v = 1; v <= top; ++v)
    if (wish[v] != 0) wishes.push_back(sat::mkLit(v, wish[v] < 0));
  return wishes;
}

// The oracle gets variables up to id_manager.top_id, not just orig_top, because hardened levels
// bring auxiliary variables into the hard clauses. The bits handed back are cut to the document's
// variables, and they stay untouched unless the answer is l_True.
sat::lbool BMOSolv::wished_model(std::vector<bool>& bits, double cpu_seconds) const {
  sat::Oracle oracle;
  oracle.new_vars(id_manager.top_id);
  for (const sat::Clause* c : hard_clauses) oracle.add_clause(*c);
  // The deadline is a point on the CPU clock, so the seconds allowed are added to the time already
  // used.
  if (cpu_seconds > 0) oracle.set_deadline(RUSAGE::read_cpu_time() + cpu_seconds);
  const sat::lbool found = sat::solve_wishing(oracle, soft_wishes());
  if (found == sat::l_True) bits = sat::true_bits(oracle.model, static_cast<size_t>(orig_top));
  return found;
}

Weight BMOSolv::level_cost(uint64_t level, const std::vector<bool>& bits) const {
  return sat::falsified_weight(soft_clauses[level], soft_weights[level], bits);
}

// The allocator is copied, so ids drawn here do not advance the caller's, while the clause lists
// are references and the caller sees them change. orig_top is the highest id at this moment:
// auxiliary variables made later lie above it, which is how models and wishes are cut back to the
// document's variables.
BMOSolv::BMOSolv(IDManager& ids, sat::ClauseList& hard, std::vector<sat::ClauseList>& soft,
                 std::vector<std::vector<Weight>>& weights, LevelSettings& settings)
    : id_manager(ids),
      orig_top(static_cast<int>(ids.top_id)),
      hard_clauses(hard),
      soft_clauses(soft),
      soft_weights(weights),
      settings(settings) {}

BMOExt::BMOExt(IDManager& ids, sat::ClauseList& hard, std::vector<sat::ClauseList>& soft,
               std::vector<std::vector<Weight>>& weights, LevelSettings& settings)
    : BMOSolv(ids, hard, soft, weights, settings) {}

BMOExt::~BMOExt() = default;

// An l_False from the exact phase ends the run. When it runs out of time, use_tavok_lib decides
// between a plain wished model and the outside tool. The tool's phase is entered after a complete
// exact phase too, and returns at once if no level is left and none was set aside for it.
bool BMOExt::solve() {
  start_time = RUSAGE::read_cpu_time();
  solve_exact();
  if (status == sat::l_False) return false;
  if (settings.use_tavok_lib && status == sat::l_Undef) return stop_without_approximation();
  if (!settings.use_tavok_lib) solve_approx_ext();
  // Reached without an engine when the settings leave no level to the exact phase and the tool's
  // phase is skipped: a plain run over the hard clauses then supplies the model.
  if (status == sat::l_True && !engine) status = solve_without_soft();
  if (status != sat::l_True) return false;
  extract_model(model);
  return true;
}

void BMOExt::solve_exact() {
  const uint64_t n = soft_clauses.size();
  current_level = 0;
  // Without levels there is nothing to minimise, so one satisfiability run gives the whole answer.
  if (n == 0) {
    init_oracle(no_soft, no_weights);
    status = engine->solve();
    if (status == sat::l_True && on_level_solved) {
      std::vector<bool> bits;
      extract_model(bits);
      on_level_solved(bits);
    }
    return;
  }
  // A negative setting wraps round to a huge count, which is at least n, so no level is solved
  // exactly.
  const uint64_t a = static_cast<uint64_t>(static_cast<int64_t>(settings.approx));
  if (a >= n) {
    status = sat::l_True;
    return;
  }
  // With three levels and approx 1, levels 0 and 1 are solved here and current_level ends at 2. On
  // an early return it still names the unfinished level, which is where the approximate phase
  // takes up.
  for (current_level = 0; current_level < n - a; ++current_level) {
    // the engine adds its literals to the level's clauses: they are kept as
    // given for an engine that may take over
    const Mode* fallback = fallback_mode();
    std::vector<sat::Clause> given;
    if (fallback != nullptr)
      for (const sat::Clause* c : soft_clauses[current_level]) given.push_back(*c);
    init_oracle(soft_clauses[current_level], soft_weights[current_level], fallback);
    if (current_level == 0 && on_first_model) {
      // a valid assignment before the first optimum, for a stop that comes
      // first; an unsatisfiable document ends here
      std::vector<bool> bits;
      // An l_Undef from this search is no verdict: the level's engine runs all the same and sets
      // status anew.
      status = wished_model(bits, settings.timeout_exact);
      if (status == sat::l_False) return;
      if (status == sat::l_True) on_first_model(bits, unproven_lines(0, bits));
    }
    solve_level(fallback, given);
    if (status != sat::l_True) return;
    if (on_level_solved) {
      std::vector<bool> bits;
      extract_model(bits);
      on_level_solved(bits);
    }
    print_result("s OPTIMUM FOUND", current_level, engine->cost_reached());
    // After the clear, the hard clauses are just what the engine appends, so that has to carry the
    // earlier constraints as well as this level's optimum. This must happen before the next
    // init_oracle destroys the engine.
    hard_clauses.clear();
    engine->append_level_as_hard(hard_clauses);
    // The appended clauses may use variables the engine made, so the next fresh id has to lie
    // above them.
    id_manager.top_id = std::max(id_manager.top_id, engine->top_id());
  }
}

// The choice for spread-out weights goes before the plain one. It looks at the weights of
// current_level, so that must be set before the call.
const Mode* BMOExt::fallback_mode() const {
  const Mode& m = *settings.mode;
  if (m.falls_back_spread != nullptr && spread_weights(soft_weights[current_level]))
    return find_mode(m.falls_back_spread);
  return m.falls_back_to != nullptr ? find_mode(m.falls_back_to) : nullptr;
}

void BMOExt::solve_level(const Mode* fallback, const std::vector<sat::Clause>& given) {
  status = engine->solve();
  // l_Undef alone could also mean that the time ran out, and then no second engine is tried.
  // Giving up is enabled just when there is a fallback, so fallback is not null below this line.
  if (status != sat::l_Undef || !engine->gave_up()) return;
  if (settings.verbosity > 0)
    print_out(std::string("c ") + settings.mode->name + " gives the level up (its cores split or " +
              "relaxed more clauses than the level has); " + fallback->name + " solves it\n");
  // The old engine goes before its clauses are restored. The restore assigns into the existing
  // clause objects, so the list keeps its pointers, and the second engine starts without the
  // literals the first one added.
  engine.reset();
  for (size_t i = 0; i < given.size(); ++i) *soft_clauses[current_level][i] = given[i];
  init_oracle(soft_clauses[current_level], soft_weights[current_level], nullptr, fallback);
  status = engine->solve();
}

// The time limit is for the run, not for the level: with 60 seconds set and 45 used since
// start_time, the engine gets 15. A fallback engine is therefore given only what the first one
// left over. The limit of -1 stands for no limit, which is why a spent budget is raised to 0 and
// not left negative.
void BMOExt::init_oracle(sat::ClauseList& soft, std::vector<Weight>& weights,
                         const Mode* gives_up_to, const Mode* instead) {
  // Assigning the new engine directly would build it while the old one still exists; the reset
  // ends the old one first.
  engine.reset();
  double limit = -1.0;
  if (settings.timeout_exact != 0) {
    limit = static_cast<double>(settings.timeout_exact) - (RUSAGE::read_cpu_time() - start_time);
    if (limit < 0) limit = 0;  // spent: the next SAT call stops before it starts
  }
  const bool verbose = settings.verbosity > 0;
  // a core-guided mode: its driver is this
  const Mode* mode = instead != nullptr ? instead : settings.mode;
  // The check comes before the engine is built, so a mode for unweighted levels never receives a
  // weight other than 1.
  if (!mode->weighted &&
      std::any_of(weights.begin(), weights.end(), [](Weight w) { return w != 1; }))
    refuse_weighted_level(*mode);
  EngineArgs args{hard_clauses,
                  soft,
                  weights,
                  id_manager,
                  limit,
                  settings.calc_lb,
                  settings.rel_polar,
                  verbose,
                  false,
                  settings.close_at_lower_bound};
  // gives_up_to serves as a flag here; solve_level is what later builds the engine of that mode.
  args.give_up_on_growth = gives_up_to != nullptr;
  // Tells the engine whether another level comes after this one: with three levels it is true for
  // levels 0 and 1.
  args.level_followed = current_level + 1 < soft_clauses.size();
  engine = mode->engine(args);
}

// The mode takes unweighted levels only, and this level weighs some of its
// soft clauses above 1: which criterion that is, and which modes take it.
void BMOExt::refuse_weighted_level(const Mode& mode) {
  std::string name;
  // The list of criteria may be shorter than the levels; the message then goes without the name.
  if (current_level < settings.criteria.size())
    name = " (" + settings.criteria[current_level] + ")";
  throw FatalError(1, std::string("Error! Currently the WPM2 algorithm is not supported.\n") +
                          "The mode " + mode.name +
                          " takes unweighted criteria only, and criterion " +
                          std::to_string(current_level + 1) + name +
                          " weighs some packages above 1 (a sum of a property such as sizes, "
                          "or a name with several installed versions). Modes that take it: " +
                          weighted_modes() + ".");
}

// A quiet satisfiability run over the hard clauses, without time limit.
sat::lbool BMOExt::solve_without_soft() {
  engine.reset();
  engine = std::make_unique<WMSU1>(
      EngineArgs{hard_clauses, no_soft, no_weights, id_manager, -1.0, false, false, false});
  return engine->solve();
}

// Valid only while the engine's last solve gave l_True. Auxiliary variables above orig_top are cut
// off.
void BMOExt::extract_model(std::vector<bool>& bits) const {
  bits = sat::true_bits(engine->model(), static_cast<size_t>(orig_top));
}

void BMOExt::solve_approx_ext() {
  const uint64_t n = soft_clauses.size();
  const uint64_t a = static_cast<uint64_t>(static_cast<int64_t>(settings.approx));
  uint64_t d;
  // With nothing set aside for approximation, the tool is needed only if the exact phase stopped
  // before the last level.
  if (a == 0) {
    if (current_level == n) return;
    d = 0;
  } else {
    d = std::min(a, n);
  }
  files = std::make_unique<outside_tool::FilePair>("tavok_in", "tavok_out");

  // True when the exact phase stopped inside a level, whose clauses then still hold the engine's
  // literals. With four levels and approx 1, a stop at level 1 needs the cleanup (1 < 3), whereas
  // a finished exact phase leaves current_level at 3, a level no engine has touched.
  if (current_level < n - d) recover_soft();
  // The tool runs as a separate process, so its budget is counted in wall time. start_time goes
  // back to CPU time after the tool's phase, and the two clocks must not be mixed in one
  // subtraction.
  start_time = outside_tool::wall_seconds();
  if (current_level < n) {
    Weight best = WEIGHT_MAX;
    run_tavok_ext(current_level, best);
    if (best == WEIGHT_MAX) {
      // The answer is then the best one known: the hard clauses hold the
      // optima of the levels solved exactly.
      print_out("s APPROX NOT FOUND\n");
    } else {
      print_result("s APPROX FOUND", current_level, best);
      for (uint64_t l = current_level + 1; l < n; ++l) show_approx_solution(l);
    }
  }
  remove_temp_files();
  start_time = RUSAGE::read_cpu_time();
  // solve reads its model from this engine. If the tool gave an answer, the hard clauses by now
  // include the soft clauses that its correction set keeps.
  status = solve_without_soft();
}

// The budget is already spent, so the search runs without a deadline. The levels before
// current_level are kept by the hard clauses, and printing starts at the first level without a
// proof.
bool BMOExt::stop_without_approximation() {
  status = wished_model(model, 0);
  if (status != sat::l_True) return false;
  print_out(unproven_lines(current_level, model));
  return true;
}

void BMOExt::remove_temp_files() {
  // No files exist unless the approximate phase was entered.
  if (files) files->remove();
}

// best stays at WEIGHT_MAX on each path without a usable answer, which the caller reads as not
// found.
void BMOExt::run_tavok_ext(uint64_t level, Weight& best) {
  best = WEIGHT_MAX;
  std::ostringstream formula;
  dump_formula(level, formula);
  // no place for the files is no answer of the tool's: the run cannot go on
  std::string why;
  if (!files->create(formula.str(), why)) throw FatalError(1, why);
  std::string command = "tavok2 ";
  const int limit = settings.timeout_approx;
  double remaining = 0;
  // The tool is told whole seconds, while the run itself is held to the exact remainder. Without a
  // limit, -T is left out and remaining stays 0.
  if (limit != 0) {
    remaining = limit - (outside_tool::wall_seconds() - start_time);
    const int left = outside_tool::seconds_left(limit, start_time);
    if (left <= 0 || remaining <= 0) {
      print_out("c no time left; not running tavok2\n");
      return;
    }
    command += "-T " + std::to_string(left) + " ";
  }
  command += settings.approx_args + " " + outside_tool::shell_quote(files->in_path()) + " > " +
             outside_tool::shell_quote(files->out_path()) + " 2>&1";
  // The budget holds even for a tool that does not keep its -T: it is
  // stopped, and what it wrote so far is read.
  outside_tool::run(command, remaining);
  get_tavok_result(files->out_path(), best, level);
}

// Turns the tool's numbers, which count from 1, into positions from 0, and drops zeros: "3 12 0"
// gives 2 and 11. Empty text is valid and means an empty set, which costs nothing. A doubled blank
// makes an empty piece and the line is refused; numbers may then hold the part read so far, so it
// must not be used after false.
bool BMOExt::parse_tavok_line(const std::string& text, std::vector<int>& numbers) {
  numbers.clear();
  if (text.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(' ', start);
    std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos) return false;
    long long value = 0;
    for (char c : piece) {
      value = value * 10 + (c - '0');
      // Tested after each digit, so value cannot overflow however long the piece is.
      if (value > INT_MAX) return false;
    }
    if (value != 0) numbers.push_back(static_cast<int>(value) - 1);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Positions follow the order in which dump_formula writes the clauses, hard ones first, so the
// soft index is the position less the number of hard clauses. With 10 hard clauses the tool's 12
// becomes position 11 and soft clause 1. The hard clauses must not change between the dump and
// this call.
void BMOExt::get_tavok_result(const std::string& path, Weight& best, uint64_t level) {
  best = WEIGHT_MAX;
  std::ifstream in(path);
  const int64_t h = static_cast<int64_t>(hard_clauses.size());
  const sat::ClauseList& soft = soft_clauses[level];
  const std::vector<Weight>& ws = soft_weights[level];
  std::vector<int> kept, numbers;
  bool found = false;
  std::string line;
  while (std::getline(in, line)) {
    std::string rest;
    if (line.compare(0, 7, "c MCS: ") == 0)
      rest = line.substr(7);
    else if (line.compare(0, 14, "c Approx MCS: ") == 0)
      rest = line.substr(14);
    else
      continue;
    if (!parse_tavok_line(rest, numbers)) continue;
    Weight weight = 0;
    bool usable = true;
    for (int p : numbers) {
      const int64_t i = p - h;
      if (i < 0 || i >= static_cast<int64_t>(soft.size())) {
        usable = false;  // names a hard clause or nothing at all
        break;
      }
      weight += ws[static_cast<size_t>(i)];
    }
    if (!usable) continue;
    // The strict comparison keeps the first of several sets with equal weight.
    if (!found || weight < best) {
      found = true;
      best = weight;
      kept = numbers;
    }
  }
  // Done once, after the last line, because it adds to hard_clauses for good.
  if (found) calc_approx_model(kept, level);
}

// Hardens the soft clauses outside the correction set. With 10 hard and 3 soft clauses, the set
// {11} makes soft clauses 0 and 2 hard. The positions index marked directly, so they must have
// passed the range check in get_tavok_result.
void BMOExt::calc_approx_model(const std::vector<int>& set, uint64_t level) {
  const size_t h = hard_clauses.size();
  const sat::ClauseList& soft = soft_clauses[level];
  std::vector<bool> marked(h + soft.size(), false);
  for (int p : set) marked[static_cast<size_t>(p)] = true;
  for (size_t i = 0; i < soft.size(); ++i)
    if (!marked[h + i]) hard_clauses.push_back(new sat::Clause(*soft[i]));
  start_time = RUSAGE::read_cpu_time();
  if (solve_without_soft() != sat::l_True) {
    remove_temp_files();
    throw FatalError(1,
                     "fatal error: tavok2 produced an empty MCS but the instance is not "
                     "satisfiable");
  }
  // Taken now, since the final run in solve_approx_ext replaces this engine. The later levels are
  // priced on these bits.
  extract_model(approx_model);
}

Weight BMOExt::show_approx_solution(uint64_t level) {
  const Weight cost = level_cost(level, approx_model);
  print_result("s APPROX CALCULATED", level, cost);
  return cost;
}

// Cuts away literals of variables above the engine's problem_top, so the tool sees the level
// without what the search added. Each stripped clause is built before the old one is deleted,
// because it is read from it.
void BMOExt::recover_soft() {
  const uint64_t top = static_cast<uint64_t>(engine ? engine->problem_top() : orig_top);
  for (sat::Clause*& c : soft_clauses[current_level]) {
    auto* plain = new sat::Clause(sat::up_to_var(*c, top));
    delete c;
    c = plain;
  }
}

void BMOExt::dump_clause(std::ostream& out, const sat::Clause* clause, Weight top, Weight weight) {
  outside_tool::write_cnf_clause(out, *clause, top, weight);
}

void BMOExt::dump_formula(uint64_t level, std::ostream& out) {
  // One more than the sum of the soft weights: 2, 3 and 4 give 10. Breaking a hard clause thus
  // costs more than falsifying the whole level.
  Weight top = 1;
  for (Weight w : soft_weights[level]) top += w;
  outside_tool::write_cnf_header(out, id_manager.top_id,
                                 soft_clauses[level].size() + hard_clauses.size(), top);
  // Hard before soft, in list order: get_tavok_result and calc_approx_model turn positions back
  // into clauses by this order.
  for (const sat::Clause* c : hard_clauses) dump_clause(out, c, top, top);
  for (size_t i = 0; i < soft_clauses[level].size(); ++i)
    dump_clause(out, soft_clauses[level][i], top, soft_weights[level][i]);
}

bool BMOExt::dump_formula(uint64_t level, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  dump_formula(level, out);
  return static_cast<bool>(out);
}
