// The SAT oracle of the engines: clauses, solving under assumptions, the
// failed assumptions as the final conflict, the model, phases, a CPU-time
// deadline that the search checks itself, and an interrupt that a second
// thread may raise while a call runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "clauses/sat_types.h"

namespace CaDiCaL {
class Solver;
}

namespace sat {

class Oracle {
 public:
  Oracle();
  ~Oracle();
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  // Makes variables 1..n known (0 exists but is never used).
  void new_vars(uint64_t n);
  uint64_t var_count() const { return vars; }
  // With negative_first, the search tries the variable false first.
  void set_polarity(uint64_t v, bool negative_first);
  void add_clause(const Clause& clause);

  // Stops the running call (l_Undef) from another thread, and every call
  // after it.
  void interrupt() { stop.store(true); }
  // The calls from now on stop (l_Undef) once the process's CPU clock
  // (RUSAGE::read_cpu_time) reaches cpu_seconds; negative: no deadline.
  void set_deadline(double cpu_seconds);
  // l_True with the model, l_False with the conflict, l_Undef if interrupted
  // or past the deadline.
  lbool solve(const std::vector<Lit>& assumptions);

  // True when the clauses alone imply that l is false (known at the root
  // level after a call).
  bool false_at_root(Lit l) const;
  // The same for every literal at once, as flags by literal code
  // (2 * (var_count() + 1) of them).
  std::vector<bool> false_at_root() const;

  // After l_True: the value of every variable 0..var_count().
  std::vector<lbool> model;
  // After l_False: the negations of the assumptions that made it fail
  // (empty when the clauses alone are unsatisfiable).
  std::vector<Lit> conflict;

 private:
  struct Terminator;
  std::unique_ptr<CaDiCaL::Solver> solver;
  std::unique_ptr<Terminator> terminator;
  std::atomic<bool> stop{false};
  uint64_t vars = 0;
  bool empty_clause = false;
};

// Solves with as many of the wishes assumed as can hold together: after
// each failure the wishes of its conflict are dropped, until the rest hold
// (l_True, the model in o), the clauses alone fail (l_False) or the deadline
// stops a call (l_Undef); past kWishingRounds failures, without the wishes.
constexpr size_t kWishingRounds = 256;
lbool solve_wishing(Oracle& o, std::vector<Lit> wishes);

}  // namespace sat
