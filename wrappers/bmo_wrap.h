// The solver wrapper of the core-guided and sat4j modes: hard clauses
// deduplicated in a flat store, and the levels handed to the lexicographic
// driver of the mode on solve().
#pragma once

#include <memory>

#include "clauses/clause_store.h"
#include "clauses/id_manager.h"
#include "clauses/sat_types.h"
#include "maxsat/bmo_ext.h"
#include "maxsat/level_settings.h"
#include "wrappers/level_wrapper.h"

class BMOWrapper : public LevelWrapper {
 public:
  BMOWrapper(IDManager& ids, LevelSettings& settings) : id_manager(ids), settings(settings) {}
  ~BMOWrapper() override;

  void set_level_value(uint64_t level, const LevelValue& value) override {
    if (level >= settings.values.size()) settings.values.resize(level + 1);
    settings.values[level] = value;
  }
  bool solve() override;
  int get_verbosity() override { return settings.verbosity; }
  std::vector<Weight> level_costs() override;
  bool optimum_with(const LitVector& units, double cpu_seconds, std::vector<Weight>& costs,
                    std::vector<bool>* model = nullptr) override;

  IDManager& id_manager;
  LevelSettings& settings;
  // Every hard clause once, in the order the encoder first gave it.
  ClauseStore hard_set;
  sat::ClauseList hard_clauses;
  std::unique_ptr<BMOSolv> driver;

 protected:
  void _output_clause(const LitVector& literals) override;
  void _output_binary_clause(int64_t a, int64_t b) override;
  void _output_unary_clause(int64_t a) override;
  void add_hard_clauses(sat::Oracle& oracle, const std::unordered_set<int64_t>& skipped) override;

 private:
  // The hard clauses of the store in the engines' form.
  sat::ClauseList hard_set_clauses() const;
  // The levels' soft clauses as the encoder gave them (the engines add
  // their own literals to them as they solve), made on first use.
  const std::vector<sat::ClauseList>& given_soft();
  std::vector<sat::ClauseList> given_soft_;
  uint64_t given_top = 0;  // the highest variable of the encoding
};
