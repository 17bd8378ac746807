// Boolean multilevel optimisation: hard clauses plus soft clauses in levels,
// minimised level 0 first. The first levels are solved exactly, one engine
// per level, each optimum hardened before the next level; the last levels
// (and a level the exact phase cannot finish in time) can be approximated by
// the outside correction-set tool tavok2.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "clauses/id_manager.h"
#include "clauses/sat_types.h"
#include "maxsat/level_settings.h"
#include "maxsat/outside_tool.h"
#include "maxsat/wms_base.h"

class BMOSolv {
 public:
  BMOSolv(IDManager& ids, sat::ClauseList& hard, std::vector<sat::ClauseList>& soft,
          std::vector<std::vector<Weight>>& weights, LevelSettings& settings);
  virtual ~BMOSolv() = default;

  virtual bool solve() = 0;
  virtual void dump_clause(std::ostream& out, const sat::Clause* clause, Weight top,
                           Weight weight) = 0;
  virtual bool dump_formula(uint64_t level, const std::string& path) = 0;

  // The weight of the level's soft clauses that bits (by variable id) falsify.
  Weight level_cost(uint64_t level, const std::vector<bool>& bits) const;
  // The status line, then "o " and the level's cost as its criterion's value.
  void print_result(const char* status_line, uint64_t level, Weight cost) const;

  IDManager id_manager;
  int orig_top;
  sat::ClauseList& hard_clauses;
  std::vector<sat::ClauseList>& soft_clauses;
  std::vector<std::vector<Weight>>& soft_weights;
  LevelSettings& settings;
  uint64_t current_level = 0;
  std::vector<bool> model;
  std::vector<bool> approx_model;
  sat::lbool status = sat::l_Undef;
  double start_time = 0;
  // Told the assignment of every level solved exactly, as soon as it is known.
  std::function<void(const std::vector<bool>&)> on_level_solved;
  // Told a first model of the hard clauses, before any level is solved, with
  // the status lines of its values (none proven optimal).
  std::function<void(const std::vector<bool>&, const std::string&)> on_first_model;
  // "s APPROX FOUND" and the value of level from on bits, then "s APPROX
  // CALCULATED" and the value of each later level.
  std::string unproven_lines(uint64_t from, const std::vector<bool>& bits) const;
  // What the first level's soft clauses ask of the document's variables, a
  // literal per variable: the assumptions a first model is sought under, so
  // that it is a fair installation (nothing removed that can stay, under
  // the usual first criterion). The later levels' would cost a search of
  // their own on large requests.
  std::vector<sat::Lit> soft_wishes() const;
  // A model of the hard clauses under soft_wishes, on a SAT oracle of its
  // own (an engine's keeps its state for the search), within cpu_seconds
  // (none when not positive): l_True with its bits, l_False when there is
  // none, l_Undef when the time ends it.
  sat::lbool wished_model(std::vector<bool>& bits, double cpu_seconds) const;
};

class BMOExt : public BMOSolv {
 public:
  BMOExt(IDManager& ids, sat::ClauseList& hard, std::vector<sat::ClauseList>& soft,
         std::vector<std::vector<Weight>>& weights, LevelSettings& settings);
  ~BMOExt() override;

  bool solve() override;
  void dump_clause(std::ostream& out, const sat::Clause* clause, Weight top,
                   Weight weight) override;
  bool dump_formula(uint64_t level, const std::string& path) override;
  void dump_formula(uint64_t level, std::ostream& out);

  // Reads the tool's answer for level; best receives the weight of the
  // lightest correction set, WEIGHT_MAX when there is none.
  void get_tavok_result(const std::string& out_path, Weight& best, uint64_t level);
  static bool parse_tavok_line(const std::string& text, std::vector<int>& numbers);
  // Evaluates level l on the approximate assignment and prints its cost.
  Weight show_approx_solution(uint64_t level);

  std::unique_ptr<WMSAlgo> engine;

 private:
  void solve_exact();
  void solve_approx_ext();
  // The engine of the run's mode (or of instead) for the level of soft and
  // weights; one that may give the level up when gives_up_to is not null.
  void init_oracle(sat::ClauseList& soft, std::vector<Weight>& weights,
                   const Mode* gives_up_to = nullptr, const Mode* instead = nullptr);
  // The mode that takes over the current level when the run's mode gives it
  // up (the row's choice for spread-out weights, or its plain one); null for
  // none.
  const Mode* fallback_mode() const;
  // The current level solved by the engine, or, when it gives the level up,
  // by the engine of fallback on the level's clauses as given (before the
  // first engine added its literals).
  void solve_level(const Mode* fallback, const std::vector<sat::Clause>& given);
  [[noreturn]] void refuse_weighted_level(const struct Mode& mode);
  sat::lbool solve_without_soft();
  void run_tavok_ext(uint64_t level, Weight& best);
  void calc_approx_model(const std::vector<int>& set, uint64_t level);
  void recover_soft();
  void extract_model(std::vector<bool>& bits) const;
  // The exact phase stopped by its budget with nothing to approximate with:
  // a wished model of the hard clauses (the optima of the levels solved
  // kept) as the model, its values printed as unproven; false when there is
  // none.
  bool stop_without_approximation();
  void remove_temp_files();

  std::unique_ptr<outside_tool::FilePair> files;  // only files made here are deleted
  sat::ClauseList no_soft;
  std::vector<Weight> no_weights;
};
