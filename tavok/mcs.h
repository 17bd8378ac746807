// Minimal correction subsets of the soft clauses of a formula, one after the
// other. Each is found by a linear search over the soft clauses, heaviest
// first: a clause joins the satisfied set when the hard clauses, the set and
// the clause have a model (which also brings in the clauses it satisfies that
// are no lighter than the next one to test), and is corrected otherwise.
// What is never satisfied with the rest is the set. A clause over the set's
// selectors then asks the next search for another one. The linear search
// with its use of each model is that of "On computing minimal correction
// subsets" (IJCAI 2013); blocking each set found to enumerate the next, that
// of "Algorithms for computing minimal unsatisfiable subsets of
// constraints" (Journal of Automated Reasoning, 2008).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "maxsat/oracle.h"
#include "tavok/wcnf.h"

namespace tavok {

class McsEnumerator {
 public:
  explicit McsEnumerator(const Formula& formula);

  enum class Result { FOUND, DONE, UNSATISFIABLE, STOPPED };
  // The next set (soft indices, increasing): FOUND; DONE when there is no
  // other; UNSATISFIABLE when the hard clauses have no model; STOPPED when
  // the oracle was interrupted.
  Result next(std::vector<uint64_t>& set);
  // May be called from another thread while next() runs.
  void interrupt() { oracle.interrupt(); }

 private:
  bool satisfied(uint64_t soft, const std::vector<sat::lbool>& model) const;
  sat::lbool ask(const std::vector<sat::Lit>& assumptions);

  const Formula& formula;
  sat::Oracle oracle;
  std::vector<uint64_t> order;  // soft indices, heaviest first
  bool found_any = false;
  bool stopped = false;
};

}  // namespace tavok
