/*
 * Collects hard clauses in a store and hands them, with the soft clauses of each level, to a
 * driver that solves the levels. The solve records the highest variable in use before the driver
 * is built, and its callbacks report progress back to the wrapper. Level costs are measured on
 * copies of the soft clauses cut at that variable. Those same copies feed separate, quiet solves
 * under extra unit assumptions, which leave the main driver alone.
 */
#include "wrappers/bmo_wrap.h"

#include <algorithm>

#include "base/process.h"
#include "maxsat/bmo_sat4j.h"
#include "maxsat/modes.h"

BMOWrapper::~BMOWrapper() { driver.reset(); }

// The base hands over normalised literals (sorted by variable, no repeats).
void BMOWrapper::_output_clause(const LitVector& literals) { hard_set.insert(literals); }

// Orders the pair by variable, as the longer clauses already are: 5 and -2 are stored as -2, 5.
void BMOWrapper::_output_binary_clause(int64_t a, int64_t b) {
  int64_t pair[2] = {a, b};
  if (AbsLitLess()(b, a)) std::swap(pair[0], pair[1]);
  hard_set.insert(pair, 2);
}

void BMOWrapper::_output_unary_clause(int64_t a) { hard_set.insert(&a, 1); }

void BMOWrapper::add_hard_clauses(sat::Oracle& oracle, const std::unordered_set<int64_t>& skipped) {
  for (size_t i = 0; i < hard_set.size(); ++i) {
    const ClauseStore::Literals c = hard_set[i];
    // The match is on the signed literal of a unit clause: with 3 in skipped, the unit 3 is left
    // out, while the unit -3 and longer clauses containing 3 still go in.
    if (c.size() == 1 && skipped.count(*c.begin()) != 0) continue;
    oracle.add_clause(to_engine_clause(c.begin(), c.end()));
  }
}

// In creation order, whatever the clauses' addresses.
sat::ClauseList BMOWrapper::hard_set_clauses() const {
  sat::ClauseList clauses;
  clauses.reserve(hard_set.size());
  for (size_t i = 0; i < hard_set.size(); ++i) {
    const ClauseStore::Literals c = hard_set[i];
    clauses.push_back(new sat::Clause(to_engine_clause(c.begin(), c.end())));
  }
  return clauses;
}

bool BMOWrapper::solve() {
  // Must be read before the driver is built, since given_soft() uses it as the cut.
  given_top = id_manager.top_id;
  hard_clauses = hard_set_clauses();
  if (settings.mode->driver == LevelDriver::SAT4J)
    driver =
        std::make_unique<BMOSat4j>(id_manager, hard_clauses, soft_clauses, soft_weights, settings);
  else
    driver =
        std::make_unique<BMOExt>(id_manager, hard_clauses, soft_clauses, soft_weights, settings);
  driver->on_level_solved = [this](const std::vector<bool>& bits) { level_solved(bits); };
  driver->on_first_model = [this](const std::vector<bool>& bits, const std::string& lines) {
    first_model(bits, lines);
  };
  begin_solving();
  const bool result = driver->solve();
  // A failed solve passes on an empty model.
  end_solving(result ? driver->model : std::vector<bool>());
  return result;
}

const std::vector<sat::ClauseList>& BMOWrapper::given_soft() {
  // Built once and then reused, so later changes to soft_clauses within the same number of levels
  // are not picked up.
  if (given_soft_.size() == soft_clauses.size()) return given_soft_;
  given_soft_.assign(soft_clauses.size(), {});
  for (size_t level = 0; level < soft_clauses.size(); ++level)
    for (const sat::Clause* c : soft_clauses[level])
      given_soft_[level].push_back(new sat::Clause(sat::up_to_var(*c, given_top)));
  return given_soft_;
}

std::vector<Weight> BMOWrapper::level_costs() {
  std::vector<bool> bits(model.size(), false);
  // The model holds signed literals indexed by variable: {0, 1, -2} gives true for 1 and false for
  // 2.
  for (size_t v = 1; v < model.size(); ++v) bits[v] = model[v] > 0;
  std::vector<Weight> costs;
  const std::vector<sat::ClauseList>& soft = given_soft();
  for (size_t level = 0; level < soft.size(); ++level)
    costs.push_back(sat::falsified_weight(soft[level], soft_weights[level], bits));
  return costs;
}

// The levels solved exactly by a core-guided engine of their own (the run's,
// the one the row names for sat4j), none approximated. The clauses of the solve go with it:
// a run may make many such solves.
bool BMOWrapper::optimum_with(const LitVector& units, double cpu_seconds,
                              std::vector<Weight>& costs, std::vector<bool>* model) {
  costs.clear();
  const std::vector<sat::ClauseList>& given = given_soft();
  sat::ClauseList hard = hard_set_clauses();
  for (int64_t u : units) hard.push_back(new sat::Clause{sat::from_signed(u)});
  std::vector<sat::ClauseList> soft(given.size());
  for (size_t level = 0; level < given.size(); ++level)
    for (const sat::Clause* c : given[level]) soft[level].push_back(new sat::Clause(*c));
  // The engine gets its own weights, because the callback below still prices each level with
  // soft_weights.
  std::vector<std::vector<Weight>> weights = soft_weights;
  LevelSettings s = settings;
  s.mode = s.mode->again();
  s.approx = 0;
  s.use_tavok_lib = true;
  // A zero or negative budget becomes 0.001 seconds.
  s.timeout_exact = static_cast<float>(cpu_seconds > 0.001 ? cpu_seconds : 0.001);
  s.verbosity = 0;
  // Variables numbered during this solve come from a copy, so the wrapper's own counter stays put.
  IDManager ids = id_manager;
  bool solved;
  {
    // The inner block ends the engine's life before its clauses are deleted.
    BMOExt again(ids, hard, soft, weights, s);
    again.on_level_solved = [&](const std::vector<bool>& bits) {
      const uint64_t level = again.current_level;
      if (level < given.size())
        costs.push_back(sat::falsified_weight(given[level], soft_weights[level], bits));
      if (model != nullptr) *model = bits;
    };
    QuietOutput quiet;
    solved = again.solve();
  }
  // every clause the solve ended with, each once (the last level's hard list
  // holds those of the levels before)
  std::unordered_set<sat::Clause*> made(hard.begin(), hard.end());
  for (const sat::ClauseList& level : soft) made.insert(level.begin(), level.end());
  for (sat::Clause* c : made) delete c;
  // Success needs a cost for every level, so a partly filled costs comes with false.
  return solved && costs.size() == given.size();
}
