/*
 * Groups the relaxation variables of cores into disjoint covers and bounds how many in each may be
 * true. Relaxing a core only queues its variables in pending; bounding empties that queue, records
 * each core in cores and merges it with the covers it meets. A cover's clauses are removable,
 * since a merge replaces them, while the at-least clauses go in as hard clauses.
 */
#include "maxsat/wms_pm2.h"

#include <algorithm>
#include <iostream>

#include "base/fatal_error.h"
#include "base/process.h"
#include "clauses/clause_set.h"
#include "encodings/card_encodings.h"

// Walks both sorted lists in step, moving past the smaller variable, so the cost is linear in
// their lengths.
bool PM2Cover::intersects(const PM2Cover& other) const {
  auto a = rvars.begin(), b = other.rvars.begin();
  while (a != rvars.end() && b != other.rvars.end()) {
    if (*a == *b) return true;
    if (*a < *b)
      ++a;
    else
      ++b;
  }
  return false;
}

void PM2Cover::merge_with(const PM2Cover& other) {
  bound += other.bound;
  std::vector<int64_t> merged;
  std::set_union(rvars.begin(), rvars.end(), other.rvars.begin(), other.rvars.end(),
                 std::back_inserter(merged));
  rvars.swap(merged);
}

WPM2::WPM2(const EngineArgs& a) : WMSAlgo(a), with_atleast(a.variant) {}

WPM2::~WPM2() {
  for (PM2Cover* c : covers) delete c;
}

void WPM2::split_unsat_core(Weight&) {}  // weighted levels never get here

void WPM2::relax_unsat_core() {
  core_rvars.clear();
  for (uint64_t c : unsat_core) {
    sat::Clause& soft = *soft_clauses[c];
    if (unrelaxed(c)) {
      const uint64_t r = id_manager.new_id();
      soft.push_back(sat::mkLit(r));
      relax_vars.push_back(static_cast<int64_t>(r));
      core_rvars.push_back(static_cast<int64_t>(r));
    } else {
      // A clause relaxed before has its relaxation literal last, where it was pushed, so that
      // variable is reused.
      core_rvars.push_back(static_cast<int64_t>(sat::var(soft.back())));
    }
  }
  std::sort(core_rvars.begin(), core_rvars.end());
  core_rvars.erase(std::unique(core_rvars.begin(), core_rvars.end()), core_rvars.end());
  pending.push_back(core_rvars);
}

// Every core of the run is bounded, those of the lower-bound phase included:
// a relaxation variable left outside every cover would let a model falsify
// more soft clauses than the cost says.
void WPM2::bound_unsat_cores(bool) {
  for (const std::vector<int64_t>& core : pending) {
    core_rvars = core;
    bound_core();
  }
  pending.clear();
}

void WPM2::bound_core() {
  // Runs before the core enters cores, or the core would count itself in k.
  if (with_atleast) add_atleast_constraint();
  cores.push_back(core_rvars);
  add_atmost_constraint(update_covers());
}

// The covers are pairwise disjoint, so testing against the new core alone finds every cover to
// merge. If it meets covers with bounds 1 and 2, the merged bound is 1 + 1 + 2 = 4.
PM2Cover* WPM2::update_covers() {
  auto* cover = new PM2Cover(core_rvars);
  std::vector<size_t> indices;
  for (size_t i = 0; i < covers.size(); ++i)
    if (covers[i]->intersects(*cover)) indices.push_back(i);
  if (!indices.empty()) merge_covers(indices, cover);
  covers.push_back(cover);
  return cover;
}

void WPM2::merge_covers(const std::vector<size_t>& indices, PM2Cover* cover) {
  // Goes from the highest index down, so that an erase does not shift the ones still to come.
  for (size_t j = indices.size(); j-- > 0;) {
    PM2Cover* old = covers[indices[j]];
    cover->merge_with(*old);
    remove_clauses(old->constraint);
    covers.erase(covers.begin() + static_cast<std::ptrdiff_t>(indices[j]));
    delete old;
  }
}

void WPM2::add_atmost_constraint(PM2Cover* cover) {
  BasicClauseSet scratch;
  CardinalityNetworks::encode_atmostN(id_manager, scratch, cover->rvars,
                                      static_cast<uint64_t>(cover->bound));
  add_removable(scratch, cover->constraint);
  scratch.clear_direct();
}

void WPM2::add_atleast_constraint() {
  uint64_t k = 1;
  for (const std::vector<int64_t>& earlier : cores)
    if (std::includes(core_rvars.begin(), core_rvars.end(), earlier.begin(), earlier.end())) ++k;
  BasicClauseSet scratch;
  if (k == 1) {
    LitVector clause(core_rvars.begin(), core_rvars.end());
    scratch.create_clause(clause);
  } else {
    LitVector negated;
    // At least k of n true means at most n - k of the negations true: with n = 5 and k = 2, at
    // most 3.
    for (int64_t r : core_rvars) negated.push_back(-r);
    const uint64_t n = negated.size();
    if (k > n) {
      LitVector empty;  // more true than there are: cannot hold
      scratch.create_clause(empty);
    } else {
      CardinalityNetworks::encode_atmostN(id_manager, scratch, negated, n - k);
    }
  }
  add_hard_clauses(scratch);
  scratch.clear_direct();
}
