/*
 * Wraps one incremental CaDiCaL solver, turning literals into signed integers on the way in and
 * results into an lbool, a model and a conflict on the way out. Clauses accumulate over calls,
 * while assumptions hold for a single solve. Each solve clears model and conflict first, so a
 * caller must read them before the next one. Variables become known on demand, and a terminator
 * polled during the search turns an interrupt or a passed deadline into l_Undef.
 */
#include "maxsat/oracle.h"

#include <algorithm>
#include <cadical.hpp>
#include <climits>
#include <iostream>

#include "base/fatal_error.h"
#include "base/process.h"
#include "base/rusage.h"

namespace sat {

// The solver asks this, as it searches, whether to stop: when another thread
// has raised the interrupt, or when the call's CPU deadline has passed (the
// clock is read on every 64th question: reading it costs a system call).
struct Oracle::Terminator : CaDiCaL::Terminator {
  explicit Terminator(std::atomic<bool>& flag) : flag(flag) {}
  bool terminate() override {
    if (flag.load(std::memory_order_relaxed)) return true;
    if (deadline < 0 || (++questions & 63) != 0) return false;
    return RUSAGE::read_cpu_time() >= deadline;
  }
  std::atomic<bool>& flag;
  double deadline = -1;  // CPU seconds; negative: none
  uint64_t questions = 0;
};

namespace {
int to_external(Lit l) {
  uint64_t v = var(l);
  if (v == 0 || v > static_cast<uint64_t>(INT_MAX)) {
    throw FatalError(
        1, "fatal error: variable " + std::to_string(v) + " outside the SAT solver's range");
  }
  return sign(l) ? -static_cast<int>(v) : static_cast<int>(v);
}
}  // namespace

Oracle::Oracle() : solver(new CaDiCaL::Solver), terminator(new Terminator(stop)) {
  // Must precede the first clause, or the solver reports on standard output.
  solver->set("quiet", 1);
  solver->connect_terminator(terminator.get());
}

// The solver keeps a pointer to the terminator, which is declared after it and so destroyed first;
// the link must be cut before that.
Oracle::~Oracle() { solver->disconnect_terminator(); }

void Oracle::new_vars(uint64_t n) {
  if (n <= vars) return;
  // Called only for its throw: n has to fit in an int before the cast below.
  if (n > static_cast<uint64_t>(INT_MAX)) to_external(mkLit(n));
  vars = n;
  solver->reserve(static_cast<int>(n));
}

void Oracle::set_polarity(uint64_t v, bool negative_first) {
  if (v == 0 || v > vars) return;
  int e = static_cast<int>(v);
  solver->phase(negative_first ? -e : e);
}

void Oracle::add_clause(const Clause& clause) {
  // Remembered so that solve can answer l_False at once, with an empty conflict.
  if (clause.empty()) empty_clause = true;
  for (Lit l : clause) {
    if (var(l) > vars) new_vars(var(l));
    solver->add(to_external(l));
  }
  solver->add(0);
}

bool Oracle::false_at_root(Lit l) const {
  if (var(l) == 0 || var(l) > vars) return false;
  return solver->fixed(to_external(l)) < 0;
}

std::vector<bool> Oracle::false_at_root() const {
  std::vector<bool> flags(2 * (vars + 1), false);
  for (uint64_t v = 1; v <= vars; ++v) {
    const int value = solver->fixed(static_cast<int>(v));
    // A positive value means v is true at the root, so the literal to flag as false is its
    // negation.
    if (value != 0) flags[mkLit(v, value > 0).x] = true;
  }
  return flags;
}

void Oracle::set_deadline(double cpu_seconds) { terminator->deadline = cpu_seconds; }

lbool Oracle::solve(const std::vector<Lit>& assumptions) {
  model.clear();
  conflict.clear();
  if (empty_clause) return l_False;
  for (Lit l : assumptions) {
    if (var(l) > vars) new_vars(var(l));
    solver->assume(to_external(l));
  }
  int result = solver->solve();
  if (result == 10) {
    model.assign(vars + 1, l_False);
    for (uint64_t v = 1; v <= vars; ++v)
      model[v] = solver->val(static_cast<int>(v)) > 0 ? l_True : l_False;
    return l_True;
  }
  if (result == 20) {
    for (Lit l : assumptions)
      if (solver->failed(to_external(l))) conflict.push_back(~l);
    return l_False;
  }
  return l_Undef;
}

lbool solve_wishing(Oracle& o, std::vector<Lit> wishes) {
  lbool found = o.solve(wishes);
  std::vector<bool> failed;
  for (size_t round = 0; found == l_False && !o.conflict.empty(); ++round) {
    if (round == kWishingRounds) return o.solve({});  // a model, whatever it grants
    failed.assign(o.var_count() + 1, false);
    for (Lit l : o.conflict)
      if (var(l) < failed.size()) failed[var(l)] = true;
    // Matched by variable, since the conflict holds the negated wishes: wishes a, b, c with
    // conflict ~a, ~b leave c. Each round drops at least one wish, so the list keeps shrinking.
    wishes.erase(std::remove_if(wishes.begin(), wishes.end(),
                                [&](Lit l) { return var(l) < failed.size() && failed[var(l)]; }),
                 wishes.end());
    found = o.solve(wishes);
  }
  return found;
}

}  // namespace sat
