// The soft clauses of the optimisation criteria: criterion i on level i, every
// criterion as a cost to minimise (a maximised one rewards the opposite).
#include <algorithm>
#include <iostream>
#include <map>
#include <string>

#include "encoder/encoder.h"

namespace {

int64_t lit(const InstallableUnit* u) { return static_cast<int64_t>(u->variable); }

}  // namespace

void Encoder::encode_lexicographic() {
  level_values.assign(criteria_.size(), LevelValue());
  for (size_t i = 0; i < criteria_.size(); ++i) {
    const Objective& o = criteria_[i];
    const uint64_t level = i;
    // aligned on the solution is minimised whatever its sign
    level_values[i].maximise = o.maximize && !(o.set == SOLUTION && o.function == ALIGNED);
    const int64_t attr = o.function == SUM ? o.property : -1;
    // what the unmet relations of the set's installed units count
    if (o.function == UNSAT_RECOMMENDS) {
      encode_unsat_recommends(level, o.maximize, o.set);
      continue;
    }
    if (o.function == UNSAT_FIRST_ALTERNATIVES) {
      encode_unsat_first_alternatives(level, o.maximize, o.set);
      continue;
    }
    if (o.function == UNSAT_SIBLINGS) {
      encode_unsat_siblings(level, o.maximize, o.set, o.attribute1, o.attribute2);
      continue;
    }
    switch (o.set) {
      case SOLUTION:
        switch (o.function) {
          case COUNT:
          case SUM:
            encode_solution_set(level, o.maximize, o.function, attr);
            break;
          case ALIGNED:
            encode_solution_aligned(level, o.maximize, o.attribute1, o.attribute2);
            break;
          case NOT_UP_TO_DATE:
            encode_not_up_to_date(level, o.maximize);
            break;
          default:
            break;
        }
        break;
      case CHANGED:
        encode_changed(level, o.maximize, o.function, attr);
        break;
      case NEW:
        encode_new(level, o.maximize, o.function, attr);
        break;
      case REMOVED:
        encode_removed(level, o.maximize, o.function, attr);
        break;
      case UP:
        encode_up(level, o.maximize, o.function, attr);
        break;
      case DOWN:
        encode_down(level, o.maximize, o.function, attr);
        break;
      case REQUEST:
        encode_request_set(level, o.maximize, o.function, attr);
        break;
      default:
        break;
    }
    count_unadmitted(level, o);
  }
}

int64_t Encoder::criterion_term(const Objective& o, const InstallableUnit* u) {
  if (o.function != SUM) return 1;
  return u->sizes.empty() ? 0 : u->size(static_cast<size_t>(o.property));
}

// Units outside the slice are not installed in the answer: an installed one
// is in the changed set, and a name none of whose units is admitted is in
// the removed set, whatever the solver does. Their terms are a constant of
// the criterion's value.
void Encoder::count_unadmitted(uint64_t level, const Objective& o) {
  const bool counted = o.function == COUNT || o.function == SUM;
  if (o.set != CHANGED && !(o.set == REMOVED && counted)) return;
  Weight constant = 0;
  for (const auto& [name, units] : all_units) {
    if (o.set == REMOVED) {
      auto admitted = slice_units.find(name);
      if (admitted != slice_units.end() && !admitted->second.empty()) continue;
    }
    for (const InstallableUnit* u : units)
      if (u->installed && !u->in_slice) constant += criterion_term(o, u);
  }
  level_values[level].offset += constant;
}

// The criterion's value is the level's cost plus the offset (minimised), or
// the offset less the cost (maximised): a soft clause on the wanted literal
// costs a when the criterion counts a against it, one on the negated literal
// (a negative a) costs -a when the criterion does not count a.
void Encoder::weigh(int64_t wanted, uint64_t level, Weight a) {
  if (a > 0)
    solver.output_unary_weighted_clause(wanted, level, a);
  else if (a < 0)
    solver.output_unary_weighted_clause(-wanted, level, -a);
  LevelValue& v = level_values[level];
  if (v.maximise ? a > 0 : a < 0) v.offset += a;
}

int64_t Encoder::criterion_value(uint64_t level, Weight cost) const {
  return level < level_values.size() ? level_values[level].of(cost) : static_cast<int64_t>(cost);
}

void Encoder::weigh_unit(const InstallableUnit* u, int64_t wanted, uint64_t level,
                         AGGREGATE_FUNCTION function, int64_t attr) {
  if (function != SUM) {
    weigh(wanted, level, 1);
    return;
  }
  if (u->sizes.empty()) return;
  weigh(wanted, level, u->size(static_cast<size_t>(attr)));
}

void Encoder::encode_solution_set(uint64_t level, bool maximise, AGGREGATE_FUNCTION function,
                                  int64_t attr) {
  for (const auto& entry : slice_units)
    for (const InstallableUnit* u : entry.second)
      weigh_unit(u, maximise ? lit(u) : -lit(u), level, function, attr);
}

void Encoder::encode_request_set(uint64_t level, bool maximise, AGGREGATE_FUNCTION function,
                                 int64_t attr) {
  for (const auto& entry : slice_units) {
    if (request_names.count(entry.first) == 0) continue;
    for (const InstallableUnit* u : entry.second)
      weigh_unit(u, maximise ? lit(u) : -lit(u), level, function, attr);
  }
}

void Encoder::encode_changed(uint64_t level, bool maximise, AGGREGATE_FUNCTION function,
                             int64_t attr) {
  for (const auto& entry : slice_units) {
    for (const InstallableUnit* u : entry.second) {
      const int64_t stay = u->installed ? lit(u) : -lit(u);
      weigh_unit(u, maximise ? -stay : stay, level, function, attr);
    }
  }
}

void Encoder::encode_new(uint64_t level, bool maximise, AGGREGATE_FUNCTION function, int64_t attr) {
  for (const auto& entry : slice_units) {
    // new: no version of the name was installed, admitted or not
    bool any_installed = false;
    for (const InstallableUnit* u : all_units[entry.first]) any_installed |= u->installed;
    if (any_installed) continue;
    for (const InstallableUnit* u : entry.second)
      weigh_unit(u, maximise ? lit(u) : -lit(u), level, function, attr);
  }
}

void Encoder::encode_up(uint64_t level, bool maximise, AGGREGATE_FUNCTION function, int64_t attr) {
  encode_beyond_reference(up_reference, true, level, maximise, function, attr);
}

void Encoder::encode_down(uint64_t level, bool maximise, AGGREGATE_FUNCTION function,
                          int64_t attr) {
  encode_beyond_reference(down_reference, false, level, maximise, function, attr);
}

// The units above (or below) the reference version of their name.
void Encoder::encode_beyond_reference(const std::unordered_map<Name, unsigned>& reference,
                                      bool above, uint64_t level, bool maximise,
                                      AGGREGATE_FUNCTION function, int64_t attr) {
  for (const auto& entry : slice_units) {
    auto ref = reference.find(entry.first);
    if (ref == reference.end()) continue;
    for (const InstallableUnit* u : entry.second)
      if (above ? u->version > ref->second : u->version < ref->second)
        weigh_unit(u, maximise ? lit(u) : -lit(u), level, function, attr);
  }
}

void Encoder::encode_removed(uint64_t level, bool maximise, AGGREGATE_FUNCTION function,
                             int64_t attr) {
  if (function != COUNT && function != SUM) return;
  for (const auto& entry : slice_units) {
    const VersionUnits& units = entry.second;
    if (units.empty()) continue;
    Weight s = 0;  // over every installed unit of the name, admitted or not
    for (const InstallableUnit* u : all_units[entry.first])
      if (u->installed) s += function == SUM ? u->size(static_cast<size_t>(attr)) : 1;
    if (s == 0) continue;
    const Name name = entry.first;
    int64_t v;  // true when the cost s is not due
    // A negative s rewards v false; the interval variable may be false while
    // a version stays, so the reward needs a variable that is exactly "kept".
    if (!is_feature(name) && s > 0) {
      const PackageVersion low(name, units.front()->version);
      v = maximise ? intervals.get_disable_up(low) : intervals.get_require_up(low);
    } else {
      // The interval of a name that is also a feature counts every provider
      // as keeping the package; here only the units of the name do.
      // kept holds exactly when some version of the name is installed.
      const auto kept = static_cast<int64_t>(id_manager.new_id());
      LitVector any{-kept};
      for (const InstallableUnit* u : units) {
        any.push_back(lit(u));
        solver.output_binary_clause(-lit(u), kept);
      }
      solver.output_clause(any);
      v = maximise ? -kept : kept;
    }
    weigh(v, level, s);
  }
}

void Encoder::encode_unsat_recommends(uint64_t level, bool maximise, PACKAGE_SET set) {
  if (!maximise) {
    for (const auto& [u, clause] : recommends_clauses) {
      if (!installed_in_set(u, set)) continue;
      LitVector copy(clause);
      solver.output_weighted_clause(copy, level, 1);
    }
    return;
  }
  for (const auto& entry : slice_units) {
    for (const InstallableUnit* u : entry.second) {
      if (!installed_in_set(u, set)) continue;
      for (const UnitDisjunction& d : u->recommends) {
        if (!settings_.count_unmeetable_recommends) {
          LitVector meeting;
          requests_to_clause(d, meeting);
          if (meeting.empty()) continue;
        }
        const auto f = static_cast<int64_t>(id_manager.new_id());  // d is unsatisfied
        for (const PackageVersions& r : d) {
          LitVector term;
          disable_to_term(r, term);
          for (int64_t t : term) solver.output_binary_clause(-f, t);
        }
        const auto g = static_cast<int64_t>(id_manager.new_id());
        solver.output_binary_clause(-g, f);
        solver.output_binary_clause(-g, lit(u));
        weigh(g, level, 1);
      }
    }
  }
}

// Of each installed unit of the set and each relation (dependency or
// recommendation) with alternatives that no unit installed before meets:
// each unit new to the answer that meets a later alternative while the first
// one that the universe has is not met. A relation met by what was installed
// stays so, as apt leaves it; one that nothing meets counts under
// unsat_recommends.
void Encoder::encode_unsat_first_alternatives(uint64_t level, bool maximise, PACKAGE_SET set) {
  std::vector<const InstallableUnit*> first, others;
  auto unique = [](std::vector<const InstallableUnit*>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  };
  // one relation: the units of its first alternative the universe has, and
  // of the later ones
  auto penalise = [&](const InstallableUnit* u, const UnitDisjunction& d, const uint16_t* starts,
                      size_t k) {
    first.clear();
    others.clear();
    for (size_t a = 0; a < k; ++a) {
      const size_t from = a == 0 ? 0 : starts[a - 1];
      const size_t to = a + 1 < k ? starts[a] : d.size();
      auto& into = first.empty() ? first : others;
      for (size_t i = from; i < to; ++i) units_meeting(d[i], into);
    }
    unique(first);
    unique(others);
    LitVector met_anyway;  // the first alternative, or what was installed
    for (const InstallableUnit* w : first) met_anyway.push_back(lit(w));
    for (const InstallableUnit* w : others)
      if (w->installed) met_anyway.push_back(lit(w));
    for (const InstallableUnit* w : others) {
      if (w->installed || std::binary_search(first.begin(), first.end(), w)) continue;
      if (!maximise) {
        LitVector clause{-lit(u), -lit(w)};
        clause.insert(clause.end(), met_anyway.begin(), met_anyway.end());
        solver.output_weighted_clause(clause, level, 1);
        continue;
      }
      const auto g = static_cast<int64_t>(id_manager.new_id());  // w is installed for u instead
      solver.output_binary_clause(-g, lit(u));
      solver.output_binary_clause(-g, lit(w));
      for (int64_t m : met_anyway) solver.output_binary_clause(-g, -m);
      weigh(g, level, 1);
    }
  };
  for (const auto& entry : slice_units) {
    for (const InstallableUnit* u : entry.second) {
      const ArenaList<uint16_t>& starts = u->alternative_starts;
      if (starts.empty() || !installed_in_set(u, set)) continue;
      size_t at = 0;
      for (const UnitConjunction* relations : {&u->depends, &u->recommends}) {
        for (const UnitDisjunction& d : *relations) {
          const size_t k = at < starts.size() ? starts[at] : 0;
          if (k == 0 || at + k > starts.size()) break;  // no preference beyond a short list
          if (k > 1) penalise(u, d, &starts[at + 1], k);
          at += k;
        }
      }
    }
  }
}

void Encoder::encode_unsat_siblings(uint64_t level, bool maximise, PACKAGE_SET set, int64_t attr1,
                                    int64_t attr2) {
  const auto a1 = static_cast<size_t>(attr1), a2 = static_cast<size_t>(attr2);
  struct Name1 {                                // one name of a first value
    std::vector<const InstallableUnit*> units;  // of the value, in version order
    bool installed = false;                     // one of them installed before
    unsigned highest = 0;                       // the highest of those
  };
  // first value -> its names with an installed unit; (first, second) -> the
  // set's installed units of the pair
  std::map<std::string, std::vector<Name1>> names_of;
  std::map<std::pair<std::string, std::string>, LitVector> pairs;
  for (const auto& entry : slice_units) {
    std::map<std::string, Name1> own;  // the name's units by first value
    for (const InstallableUnit* u : entry.second) {
      const char* first = u->attribute(a1);
      const char* second = u->attribute(a2);
      if (first == nullptr || second == nullptr) continue;
      Name1& n = own.emplace(first, Name1{}).first->second;
      n.units.push_back(u);
      if (u->installed) {
        n.installed = true;
        n.highest = std::max(n.highest, u->version);
      }
      if (installed_in_set(u, set)) pairs[{first, second}].push_back(lit(u));
    }
    for (auto& [first, n] : own)
      if (n.installed) names_of[first].push_back(std::move(n));
  }
  for (const auto& [pair, units] : pairs) {
    auto names = names_of.find(pair.first);
    if (names == names_of.end()) continue;
    int64_t trigger = 0;  // one of the pair's units is installed
    for (const Name1& n : names->second) {
      LitVector along;  // the name's later units of the pair
      for (const InstallableUnit* w : n.units)
        if (w->version > n.highest && pair.second == w->attribute(a2)) along.push_back(lit(w));
      if (along.empty()) continue;
      if (trigger == 0) {
        trigger = units.size() == 1 ? units[0] : static_cast<int64_t>(id_manager.new_id());
        if (units.size() > 1) {
          LitVector some{-trigger};
          for (int64_t x : units) {
            solver.output_binary_clause(-x, trigger);
            some.push_back(x);
          }
          solver.output_clause(some);
        }
      }
      if (!maximise) {
        LitVector clause{-trigger};
        clause.insert(clause.end(), along.begin(), along.end());
        solver.output_weighted_clause(clause, level, 1);
        continue;
      }
      const auto g = static_cast<int64_t>(id_manager.new_id());  // the name is left behind
      solver.output_binary_clause(-g, trigger);
      for (int64_t w : along) solver.output_binary_clause(-g, -w);
      weigh(g, level, 1);
    }
  }
}

void Encoder::units_meeting(const PackageVersions& r, std::vector<const InstallableUnit*>& out) {
  const size_t before = out.size();
  auto own = slice_units.find(r.name);
  if (own != slice_units.end())
    for (const InstallableUnit* w : own->second)
      if (r.accepts(w->version)) out.push_back(w);
  auto provided = [&](unsigned e) {
    auto p = providers.find(PackageVersion(r.name, e));
    if (p == providers.end()) return;
    for (const InstallableUnit* w : p->second)
      if (w->in_slice) out.push_back(w);
  };
  provided(0);  // an unversioned provide meets every version
  auto versions = slice_feature_versions.find(r.name);
  if (versions != slice_feature_versions.end())
    for (unsigned e : versions->second)
      if (e != 0 && r.accepts(e)) provided(e);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
  out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(before), out.end()), out.end());
}

bool Encoder::installed_in_set(const InstallableUnit* u, PACKAGE_SET set) {
  switch (set) {
    case SOLUTION:
      return true;
    case NEW:
      for (const InstallableUnit* w : all_units[u->name])
        if (w->installed) return false;
      return true;
    case CHANGED:
      return !u->installed;
    case UP:
    case DOWN: {
      const auto& reference = set == UP ? up_reference : down_reference;
      auto ref = reference.find(u->name);
      return ref != reference.end() &&
             (set == UP ? u->version > ref->second : u->version < ref->second);
    }
    case REQUEST:
      return request_names.count(u->name) != 0;
    default:
      return false;
  }
}

void Encoder::encode_not_up_to_date(uint64_t level, bool maximise) {
  for (const auto& entry : slice_units) {
    const VersionUnits& units = entry.second;
    if (units.size() < 2) continue;
    const int64_t latest = lit(units.back());
    if (settings_.protect_required && not_removed.get_names().count(entry.first) != 0) {
      weigh(maximise ? -latest : latest, level, 1);
      continue;
    }
    const auto f = static_cast<int64_t>(id_manager.new_id());
    if (!maximise) {
      for (size_t i = 0; i + 1 < units.size(); ++i) solver.output_binary_clause(-lit(units[i]), f);
      solver.output_binary_weighted_clause(-f, latest, level, 1);
    } else {
      LitVector some_older{-f};
      for (size_t i = 0; i + 1 < units.size(); ++i) some_older.push_back(lit(units[i]));
      solver.output_clause(some_older);
      const auto g = static_cast<int64_t>(id_manager.new_id());
      solver.output_binary_clause(-g, f);
      solver.output_binary_clause(-g, -latest);
      weigh(g, level, 1);
    }
  }
}

void Encoder::encode_solution_aligned(uint64_t level, bool, int64_t attr1, int64_t attr2) {
  struct Group {
    LitVector vars;
  };
  // attr1 value -> attr2 values in first-seen order; (attr1, attr2) -> units
  std::map<std::string, std::vector<std::string>> seconds;
  std::vector<std::string> firsts;  // attr1 values in first-seen order
  std::map<std::pair<std::string, std::string>, Group> groups;
  for (const auto& entry : slice_units) {
    for (const InstallableUnit* u : entry.second) {
      const char* a1 = u->attribute(static_cast<size_t>(attr1));
      const char* a2 = u->attribute(static_cast<size_t>(attr2));
      if (a1 == nullptr || a2 == nullptr) {
        std::cerr << "Package " << u->name << ": " << u->version << " does not have attributes"
                  << std::endl;
        continue;
      }
      auto key = std::make_pair(std::string(a1), std::string(a2));
      auto found = groups.find(key);
      if (found == groups.end()) {
        found = groups.emplace(key, Group{}).first;
        auto& list = seconds[key.first];
        if (list.empty()) firsts.push_back(key.first);
        list.push_back(key.second);
      }
      found->second.vars.push_back(lit(u));
    }
  }
  for (const std::string& first : firsts) {
    const std::vector<std::string>& values = seconds[first];
    if (values.size() < 2) continue;
    LitVector indicators;
    for (const std::string& second : values) {
      const LitVector& vars = groups[std::make_pair(first, second)].vars;
      if (vars.size() == 1) {
        indicators.push_back(vars[0]);
        continue;
      }
      const auto d = static_cast<int64_t>(id_manager.new_id());
      for (int64_t x : vars) solver.output_binary_clause(-x, d);
      indicators.push_back(d);
    }
    if (indicators.size() == 2) {
      solver.output_binary_weighted_clause(-indicators[0], -indicators[1], level, 1);
      continue;
    }
    LitVector hs;
    for (int64_t d : indicators) {
      const auto h = static_cast<int64_t>(id_manager.new_id());
      solver.output_binary_weighted_clause(-d, h, level, 1);
      hs.push_back(h);
    }
    for (size_t i = 0; i < hs.size(); ++i)
      for (size_t j = i + 1; j < hs.size(); ++j) solver.output_binary_clause(-hs[i], -hs[j]);
  }
}
