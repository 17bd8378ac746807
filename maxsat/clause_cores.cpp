// The clause-core scan.
#include "maxsat/clause_cores.h"

#include <algorithm>

namespace clause_cores {

std::vector<std::vector<uint64_t>> find(const sat::ClauseList& clauses,
                                        const std::vector<uint32_t>& readable,
                                        const std::vector<sat::Lit>& unit_of,
                                        const std::vector<bool>& root_false) {
  std::vector<std::vector<uint64_t>> found;
  // The unit soft clauses that each literal code falsifies: the first in
  // against, the others after it in next, lowest index first.
  const size_t codes = root_false.size();
  std::vector<int64_t> against(codes, -1), next(unit_of.size(), -1);
  for (size_t i = unit_of.size(); i-- > 0;) {
    if (unit_of[i] == kNoUnit) continue;
    const uint64_t code = (~unit_of[i]).x;
    if (code >= codes) continue;
    next[i] = against[code];
    against[code] = static_cast<int64_t>(i);
  }
  // Where each literal code occurs in the clauses read, indexed when first
  // needed.
  std::vector<uint32_t> first, occurs;
  auto index = [&] {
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
  };
  auto false_at_root = [&](sat::Lit l) { return l.x < codes && root_false[l.x]; };
  // Which clause's core each soft clause is in: 0 for none, current for the
  // one being gathered; an earlier clause's marks a soft clause taken.
  std::vector<size_t> owner(unit_of.size(), 0);
  std::vector<uint64_t> core;
  size_t current = 0;
  // Whether l being true violates a soft clause of the core, or a free one,
  // which then joins the core.
  auto violates = [&](sat::Lit l) {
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
  };
  auto drop_from = [&](size_t size) {
    for (size_t k = size; k < core.size(); ++k) owner[core[k]] = 0;
    core.resize(size);
  };
  // A literal that neither the root nor a soft clause settles: it implies
  // the rest of a clause with its negation, which must then consist of
  // such literals (one step of resolution; two clauses tried, so that the
  // clauses of bounds and networks, which rarely lead anywhere, cost little).
  auto implies_violation = [&](sat::Lit l, size_t self) {
    const sat::Lit negation = ~l;
    // l itself a soft clause's literal (a package left out, as wanted):
    // what its negation implies hardly ever ends in violations alone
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
  };

  // Passes until one finds nothing: the soft clauses taken in one pass
  // leave literals that the next reads through the clauses they imply (a
  // package needed by each of the two versions of one that is needed). A
  // clause can turn into a core only through such a literal, so a pass
  // after the first reads only the clauses that have one.
  std::vector<uint32_t> pass = readable;
  while (!pass.empty()) {
    const size_t before = found.size();
    std::vector<uint64_t> taken;
    for (uint32_t h : pass) {
      ++current;
      core.clear();
      bool is_core = true;
      for (sat::Lit l : *clauses[h]) {
        if (false_at_root(l)) continue;
        if (!violates(l) && !implies_violation(l, h)) {
          is_core = false;
          break;
        }
      }
      if (!is_core || core.size() < 2) {
        drop_from(0);
        continue;
      }
      for (uint64_t i : core) taken.push_back((~unit_of[i]).x);
      found.push_back(core);
    }
    pass.clear();
    if (found.size() == before) break;
    index();
    for (uint64_t code : taken)
      pass.insert(pass.end(), occurs.begin() + first[code], occurs.begin() + first[code + 1]);
    std::sort(pass.begin(), pass.end());
    pass.erase(std::unique(pass.begin(), pass.end()), pass.end());
  }
  return found;
}

}  // namespace clause_cores
