// The clause-core scan.
#include "maxsat/clause_cores.h"

#include <algorithm>

namespace clause_cores {

namespace {

class Scan {
 public:
  Scan(const sat::ClauseList& clauses, const std::vector<uint32_t>& readable,
       const std::vector<sat::Lit>& unit_of, const std::vector<bool>& root_false);

  // Passes until one finds nothing: the soft clauses taken in one pass
  // leave literals that the next reads through the clauses they imply (a
  // package needed by each of the two versions of one that is needed). A
  // clause can turn into a core only through such a literal, so a pass
  // after the first reads only the clauses that have one.
  std::vector<std::vector<uint64_t>> find() {
    std::vector<uint32_t> pass = readable;
    while (!pass.empty()) {
      const size_t before = found.size();
      std::vector<uint64_t> taken;
      for (uint32_t h : pass) take_core_of(h, taken);
      if (found.size() == before) break;
      pass = clauses_with(taken);
    }
    return found;
  }

 private:
  // The core that clause h shows, if any, joins those found; the literal
  // codes of its soft clauses' negations go to taken.
  void take_core_of(uint32_t h, std::vector<uint64_t>& taken);
  // The clauses read that hold one of the literal codes, in clause order.
  std::vector<uint32_t> clauses_with(const std::vector<uint64_t>& codes_taken);
  // Where each literal code occurs in the clauses read, indexed when first
  // needed.
  void index();
  bool false_at_root(sat::Lit l) const { return l.x < codes && root_false[l.x]; }
  // Whether l being true violates a soft clause of the core, or a free one,
  // which then joins the core.
  bool violates(sat::Lit l);
  // The core back to its first size soft clauses.
  void drop_from(size_t size) {
    for (size_t k = size; k < core.size(); ++k) owner[core[k]] = 0;
    core.resize(size);
  }
  // A literal that neither the root nor a soft clause settles: it implies
  // the rest of a clause with its negation, which must then consist of
  // such literals (one step of resolution; two clauses tried, so that the
  // clauses of bounds and networks, which rarely lead anywhere, cost little).
  bool implies_violation(sat::Lit l, size_t self);

  const sat::ClauseList& clauses;
  const std::vector<uint32_t>& readable;
  const std::vector<sat::Lit>& unit_of;
  const std::vector<bool>& root_false;
  const size_t codes;
  // The unit soft clauses that each literal code falsifies: the first in
  // against, the others after it in next, lowest index first.
  std::vector<int64_t> against, next;
  std::vector<uint32_t> first, occurs;  // the index: occurs[first[c] .. first[c + 1])
  // Which clause's core each soft clause is in: 0 for none, current for the
  // one being gathered; an earlier clause's marks a soft clause taken.
  std::vector<size_t> owner;
  std::vector<uint64_t> core;
  size_t current = 0;
  std::vector<std::vector<uint64_t>> found;
};

Scan::Scan(const sat::ClauseList& clauses, const std::vector<uint32_t>& readable,
           const std::vector<sat::Lit>& unit_of, const std::vector<bool>& root_false)
    : clauses(clauses),
      readable(readable),
      unit_of(unit_of),
      root_false(root_false),
      codes(root_false.size()),
      against(codes, -1),
      next(unit_of.size(), -1),
      owner(unit_of.size(), 0) {
  for (size_t i = unit_of.size(); i-- > 0;) {
    if (unit_of[i] == kNoUnit) continue;
    const uint64_t code = (~unit_of[i]).x;
    if (code >= codes) continue;
    next[i] = against[code];
    against[code] = static_cast<int64_t>(i);
  }
}

void Scan::index() {
  if (!first.empty()) return;
  first.assign(codes + 1, 0);
  for (uint32_t h : readable)
    for (sat::Lit l : *clauses[h])
      if (l.x < codes) ++first[l.x + 1];
  for (size_t code = 0; code < codes; ++code) first[code + 1] += first[code];
  occurs.resize(first[codes]);
  std::vector<uint32_t> fill(first.begin(), first.end() - 1);
  for (uint32_t h : readable)
    for (sat::Lit l : *clauses[h])
      if (l.x < codes) occurs[fill[l.x]++] = h;
}

bool Scan::violates(sat::Lit l) {
  if (l.x >= codes) return false;
  int64_t free = -1;
  for (int64_t s = against[l.x]; s >= 0; s = next[static_cast<size_t>(s)]) {
    if (owner[static_cast<size_t>(s)] == current) return true;
    if (free < 0 && owner[static_cast<size_t>(s)] == 0) free = s;
  }
  if (free < 0) return false;
  owner[static_cast<size_t>(free)] = current;
  core.push_back(static_cast<uint64_t>(free));
  return true;
}

bool Scan::implies_violation(sat::Lit l, size_t self) {
  const sat::Lit negation = ~l;
  // l itself a soft clause's literal (a package left out, as wanted): what
  // its negation implies hardly ever ends in violations alone
  if (negation.x >= codes || against[negation.x] >= 0) return false;
  index();
  int tries = 2;
  for (uint32_t k = first[negation.x]; k < first[negation.x + 1] && tries > 0; ++k) {
    const size_t d = occurs[k];
    if (d == self) continue;
    --tries;
    const size_t size = core.size();
    bool all = true;
    for (sat::Lit m : *clauses[d]) {
      if (m == negation || false_at_root(m)) continue;
      if (!violates(m)) {
        all = false;
        break;
      }
    }
    if (all) return true;
    drop_from(size);
  }
  return false;
}

void Scan::take_core_of(uint32_t h, std::vector<uint64_t>& taken) {
  ++current;
  core.clear();
  for (sat::Lit l : *clauses[h]) {
    if (false_at_root(l)) continue;
    if (!violates(l) && !implies_violation(l, h)) {
      drop_from(0);
      return;
    }
  }
  if (core.size() < 2) {
    drop_from(0);
    return;
  }
  for (uint64_t i : core) taken.push_back((~unit_of[i]).x);
  found.push_back(core);
}

std::vector<uint32_t> Scan::clauses_with(const std::vector<uint64_t>& codes_taken) {
  index();
  std::vector<uint32_t> pass;
  for (uint64_t code : codes_taken)
    pass.insert(pass.end(), occurs.begin() + first[code], occurs.begin() + first[code + 1]);
  std::sort(pass.begin(), pass.end());
  pass.erase(std::unique(pass.begin(), pass.end()), pass.end());
  return pass;
}

}  // namespace

std::vector<std::vector<uint64_t>> find(const sat::ClauseList& clauses,
                                        const std::vector<uint32_t>& readable,
                                        const std::vector<sat::Lit>& unit_of,
                                        const std::vector<bool>& root_false) {
  return Scan(clauses, readable, unit_of, root_false).find();
}

}  // namespace clause_cores
