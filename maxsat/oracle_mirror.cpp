/*
 * Feeds the engine's clause lists into an incremental SAT oracle. A full build loads everything
 * and records how far it read; catching up resumes from those counts and compares each active soft
 * clause's size with the one last seen. Both routes send hard clauses through one helper, which
 * guards those belonging to a group. Assumptions are read from the recorded blocking variables and
 * guards, so catch up after changing the lists and before solving.
 */
#include "maxsat/oracle_mirror.h"

OracleMirror::OracleMirror(const Lists& l, bool polar) : lists(l), rel_polar(polar) { rebuild(); }

void OracleMirror::rebuild() {
  oracle_ = std::make_unique<sat::Oracle>();
  oracle_->new_vars(lists.ids.top_id);
  if (rel_polar)
    for (int64_t v : lists.relax_vars) oracle_->set_polarity(static_cast<uint64_t>(v), true);
  // Guards belong to the discarded oracle; group_of stays, so groups still in force get new guards
  // as their clauses are loaded.
  group_guard.clear();
  for (const sat::Clause* c : lists.hard) add_to_oracle(*c);
  for (size_t i = 0; i < lists.soft.size(); ++i)
    if (lists.active_soft[i]) oracle_->add_clause(*lists.soft[i]);
  block = lists.block_vars;
  size_seen.resize(lists.soft.size());
  for (size_t i = 0; i < lists.soft.size(); ++i) size_seen[i] = lists.soft[i]->size();
  hard_taken = lists.hard.size();
  relax_taken = lists.relax_vars.size();
}

// A given-up soft clause is no longer assumed, so the unit that fixes its
// blocking variable false is left out: with the oracle's copy of the clause
// still under that variable, it would force the clause.
void OracleMirror::catch_up() {
  oracle_->new_vars(lists.ids.top_id);
  if (rel_polar)
    for (; relax_taken < lists.relax_vars.size(); ++relax_taken)
      oracle_->set_polarity(static_cast<uint64_t>(lists.relax_vars[relax_taken]), true);
  for (; hard_taken < lists.hard.size(); ++hard_taken) {
    const sat::Clause& c = *lists.hard[hard_taken];
    if (c.size() == 1 && sat::sign(c[0])) {
      auto owner = lists.block_var_index.find(sat::var(c[0]));
      if (owner != lists.block_var_index.end() && !lists.active_soft[owner->second]) continue;
    }
    add_to_oracle(c);
  }
  block.resize(lists.soft.size(), 0);
  size_seen.resize(lists.soft.size(), 0);
  for (size_t i = 0; i < lists.soft.size(); ++i) {
    const sat::Clause& soft = *lists.soft[i];
    if (!lists.active_soft[i] || soft.size() == size_seen[i]) continue;
    uint64_t b = lists.block_vars[i];  // a clause new to the oracle enters with its own
    if (block[i] != 0) {
      b = lists.ids.new_id();
      lists.block_var_index[b] = i;
      oracle_->new_vars(b);
    }
    // The list's blocking literal must go: once unassumed, it could satisfy the new copy by
    // itself. For example, {x1, b5} grown to {x1, b5, r9} enters as {x1, r9, b10} when the fresh
    // id is 10.
    sat::Clause copy = sat::without_var(soft, lists.block_vars[i]);
    copy.push_back(sat::mkLit(b));
    oracle_->add_clause(copy);
    block[i] = b;
    size_seen[i] = soft.size();
  }
}

std::vector<sat::Lit> OracleMirror::assumptions() const {
  std::vector<sat::Lit> active;
  active.reserve(block.size() + group_guard.size());
  for (size_t i = 0; i < block.size(); ++i)
    if (lists.active_soft[i]) active.push_back(sat::mkLit(block[i], true));
  for (const auto& entry : group_guard) active.push_back(sat::mkLit(entry.second));
  return active;
}

void OracleMirror::add_to_oracle(const sat::Clause& c) {
  auto group = group_of.find(&c);
  if (group == group_of.end()) {
    oracle_->add_clause(c);
    return;
  }
  // A missing entry starts at 0, so the group's first clause makes the guard and later ones share
  // it.
  uint64_t& guard = group_guard[group->second];
  if (guard == 0) {
    guard = lists.ids.new_id();
    oracle_->new_vars(guard);
  }
  sat::Clause guarded(c);
  guarded.push_back(sat::mkLit(guard, true));
  oracle_->add_clause(guarded);
}

void OracleMirror::add_removable(const std::vector<sat::Clause*>& clauses, ClauseGroup& group) {
  if (group.key == 0) group.key = ++last_group;
  for (sat::Clause* c : clauses) {
    lists.hard.push_back(c);
    group.clauses.push_back(c);
    group_of[c] = group.key;
  }
}

void OracleMirror::remove_group(ClauseGroup& group) {
  if (!group.clauses.empty()) {
    // the oracle's count of the clauses it has taken shrinks by those it had
    size_t kept = 0, taken_before = 0;
    sat::ClauseList& hard = lists.hard;
    for (size_t i = 0; i < hard.size(); ++i) {
      auto g = group_of.find(hard[i]);
      if (g != group_of.end() && g->second == group.key) {
        // With 5 clauses taken and members at indexes 3 and 6, only index 3 counts: hard_taken
        // becomes 4, where the first untaken clause now sits.
        if (i < hard_taken) ++taken_before;
        continue;
      }
      hard[kept++] = hard[i];
    }
    hard.resize(kept);
    hard_taken -= taken_before;
    for (sat::Clause* c : group.clauses) {
      // Erased before the delete, so a later clause allocated at the same address isn't mistaken
      // for a member.
      group_of.erase(c);
      delete c;  // nothing else refers to them
    }
  }
  auto guard = group_guard.find(group.key);
  if (guard != group_guard.end()) {
    // This unit satisfies every guarded copy for good, so the oracle needs no deletion.
    oracle_->add_clause(sat::Clause{sat::mkLit(guard->second, true)});
    group_guard.erase(guard);
  }
  group.clauses.clear();
  // The next add_removable then draws a new key, and with it a new guard.
  group.key = 0;
}
