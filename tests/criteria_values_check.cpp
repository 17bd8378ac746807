// Criteria values against enumeration: tiny random documents, every
// installation tried with validity and set rules written from CUDF itself
// (no provides in these documents), not from the encoder.
#include "tests/criteria_values_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "maxsat/modes.h"
#include "tests/run_program.h"

namespace {

struct Constraint {
  std::string name;
  std::string op;  // "" for any version
  unsigned version = 0;
  // An operator outside the list is taken as "<", so a new one in random_document needs its own
  // test here.
  bool accepts(unsigned v) const {
    if (op.empty()) return true;
    if (op == "=") return v == version;
    if (op == "!=") return v != version;
    if (op == ">=") return v >= version;
    if (op == "<=") return v <= version;
    if (op == ">") return v > version;
    return v < version;  // "<"
  }
  std::string text() const {
    return op.empty() ? name : name + " " + op + " " + std::to_string(version);
  }
};

// depends is a conjunction: each inner list needs at least one of its alternatives installed. When
// sized is false, size still holds a drawn number, but the text omits it and value() counts 0.
struct Unit {
  std::string name;
  unsigned version = 1;
  bool installed = false;
  bool sized = false;
  long size = 0;
  std::vector<std::vector<Constraint>> depends;
  std::vector<Constraint> conflicts;
};

// units, install and remove are what the enumeration works on; text is the same content as the
// solver reads it. The two must agree, or the optimum is computed for another document.
struct Document {
  std::vector<Unit> units;
  std::vector<Constraint> install, remove;
  std::string text;
};

using Installation = std::vector<bool>;  // by unit

// True when some installed unit satisfies c. The unit at index except is passed over; the default,
// SIZE_MAX, matches no index and so excludes nothing.
bool holds(const Document& d, const Installation& s, const Constraint& c,
           size_t except = SIZE_MAX) {
  for (size_t i = 0; i < d.units.size(); ++i)
    if (s[i] && i != except && d.units[i].name == c.name && c.accepts(d.units[i].version))
      return true;
  return false;
}

// Units left out of s impose nothing: only installed ones have their dependencies and conflicts
// checked, then the request is checked against the whole installation.
bool valid(const Document& d, const Installation& s) {
  for (size_t i = 0; i < d.units.size(); ++i) {
    if (!s[i]) continue;
    for (const auto& alternatives : d.units[i].depends)
      if (std::none_of(alternatives.begin(), alternatives.end(),
                       [&](const Constraint& c) { return holds(d, s, c); }))
        return false;
    // The unit itself is excluded, so a package may conflict with its own name: a 1 with
    // "conflicts: a" is valid alone, but not beside a 2.
    for (const Constraint& c : d.units[i].conflicts)
      if (holds(d, s, c, i)) return false;
  }
  for (const Constraint& c : d.install)
    if (!holds(d, s, c)) return false;
  for (const Constraint& c : d.remove)
    if (holds(d, s, c)) return false;
  return true;
}

// One level of the criteria list. text() writes it as the command line takes it, such as
// "-count(removed)" or "+sum(new,installedsize)".
struct Criterion {
  bool maximise;
  bool sum;  // else count
  std::string set;
  std::string text() const {
    return std::string(maximise ? "+" : "-") +
           (sum ? "sum(" + set + ",installedsize)" : "count(" + set + ")");
  }
};

// The criterion's value on s, as CUDF's package sets define it.
long value(const Document& d, const Installation& s, const Criterion& c) {
  auto term = [&](size_t i) { return c.sum ? (d.units[i].sized ? d.units[i].size : 0) : 1L; };
  // Looks at the name alone: new and removed depend on whether any version is present, not on
  // which one.
  auto name_installed = [&](const std::string& n, const Installation& in) {
    for (size_t i = 0; i < d.units.size(); ++i)
      if (in[i] && d.units[i].name == n) return true;
    return false;
  };
  Installation original(d.units.size());
  for (size_t i = 0; i < d.units.size(); ++i) original[i] = d.units[i].installed;
  long total = 0;
  for (size_t i = 0; i < d.units.size(); ++i) {
    const Unit& u = d.units[i];
    bool member = false;
    if (c.set == "solution") member = s[i];
    // If a 1 was installed and s holds a 2 instead, changed has both units, up has a 2, and new
    // and removed have neither.
    if (c.set == "changed") member = s[i] != u.installed;
    if (c.set == "new") member = s[i] && !name_installed(u.name, original);
    // Each installed version of a vanished name is a member: if a 1 and a 2 were installed and s
    // has no a, the count is 2.
    if (c.set == "removed") member = u.installed && !name_installed(u.name, s);
    if (c.set == "up" || c.set == "down") {
      // Without any, a name that had no installed version would be both up and down in every
      // version, as high would stay 0 and low the greatest unsigned.
      bool any = false;
      unsigned high = 0, low = ~0u;
      for (const Unit& v : d.units)
        if (v.installed && v.name == u.name) {
          any = true;
          high = std::max(high, v.version);
          low = std::min(low, v.version);
        }
      // The comparison is with the highest installed version for up and the lowest for down. If
      // versions 1 and 2 were both installed, keeping either is neither.
      member = s[i] && any && (c.set == "up" ? u.version > high : u.version < low);
    }
    // Only the name of the install request counts here; an installed unit of that name is a member
    // even when its version does not meet the constraint.
    if (c.set == "request")
      member = s[i] && std::any_of(d.install.begin(), d.install.end(),
                                   [&](const Constraint& r) { return r.name == u.name; });
    if (member) total += term(i);
  }
  return total;
}

// Sizes of size_sign, small; or, for 0, of alternating signs a third of
// 2^63 each: every value of a size criterion fits in 64 bits, while the span
// between its least and greatest values passes 2^63 - 1 from four units on.
Document random_document(std::mt19937& rng, int size_sign) {
  // The generator's sequence is fixed by the standard, while the results of the distribution
  // classes are not, so a seed gives the same documents with any standard library. Adding or
  // moving a pick changes every document after it.
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const char* names[] = {"a", "b", "c", "d"};
  const char* ops[] = {"", "=", ">=", "<", "!="};
  auto constraint = [&] {
    Constraint c{names[pick(4)], ops[pick(5)], 1 + pick(2)};
    if (c.op.empty()) c.version = 0;
    return c;
  };
  Document d;
  std::set<std::pair<std::string, unsigned>> seen;
  // Three to six units are drawn. Four names in two versions make eight distinct pairs, so
  // redrawing duplicates always comes to an end, and best_values has at most 64 installations to
  // try.
  for (unsigned n = 3 + pick(4); d.units.size() < n;) {
    Unit u;
    u.name = names[pick(4)];
    u.version = 1 + pick(2);
    if (!seen.insert({u.name, u.version}).second) continue;
    u.installed = pick(2) == 0;
    u.sized = pick(5) != 0;
    // With size_sign 0 at most three of six units share a sign, and three times INT64_MAX / 3 does
    // not exceed INT64_MAX, so a sum cannot overflow.
    if (size_sign != 0)
      u.size = size_sign * static_cast<long>(1 + pick(6));
    else
      u.size = (d.units.size() % 2 == 0 ? 1 : -1) * (INT64_MAX / 3 - static_cast<long>(pick(6)));
    // Constraints are drawn without looking at the units, so they may name a package that the
    // document lacks, or the unit's own.
    if (pick(3) == 0) u.depends.push_back({constraint()});
    if (pick(4) == 0) u.depends.push_back({constraint(), constraint()});
    if (pick(4) == 0) u.conflicts.push_back(constraint());
    d.units.push_back(u);
  }
  // The install and remove requests may contradict each other or ask for an absent package; such
  // documents have no valid installation and test the FAIL answer.
  if (pick(2) == 0) d.install.push_back(constraint());
  if (pick(4) == 0) d.remove.push_back(constraint());
  std::ostringstream text;
  for (const Unit& u : d.units) {
    text << "package: " << u.name << "\nversion: " << u.version << "\n";
    if (u.installed) text << "installed: true\n";
    if (u.sized) text << "installedsize: " << u.size << "\n";
    // Commas separate the lists that must all hold and bars the alternatives within one, as in
    // "depends: a, b = 1 | c".
    if (!u.depends.empty()) {
      text << "depends: ";
      for (size_t k = 0; k < u.depends.size(); ++k) {
        text << (k ? ", " : "");
        for (size_t a = 0; a < u.depends[k].size(); ++a)
          text << (a ? " | " : "") << u.depends[k][a].text();
      }
      text << "\n";
    }
    if (!u.conflicts.empty()) text << "conflicts: " << u.conflicts[0].text() << "\n";
    text << "\n";
  }
  text << "request: r\n";
  if (!d.install.empty()) text << "install: " << d.install[0].text() << "\n";
  if (!d.remove.empty()) text << "remove: " << d.remove[0].text() << "\n";
  d.text = text.str();
  return d;
}

// The lexicographic optimum over every installation, each criterion
// minimised or maximised as written; empty when no installation is valid.
std::vector<long> best_values(const Document& d, const std::vector<Criterion>& list) {
  std::vector<long> best;
  bool found = false;
  // Bit i of bits says whether unit i is installed: 5 is binary 101, units 0 and 2. The empty
  // installation, 0, is tried too.
  for (unsigned bits = 0; bits < (1u << d.units.size()); ++bits) {
    Installation s(d.units.size());
    for (size_t i = 0; i < s.size(); ++i) s[i] = (bits >> i) & 1u;
    if (!valid(d, s)) continue;
    std::vector<long> v, key, best_key;
    for (const Criterion& c : list) v.push_back(value(d, s, c));
    // Maximised values are negated so that the smaller key is better at each level and vector
    // comparison gives the lexicographic order. For a maximised then a minimised criterion, values
    // 2 1 beat 1 0, because key -2 1 is below -1 0.
    for (size_t k = 0; k < list.size(); ++k) {
      key.push_back(list[k].maximise ? -v[k] : v[k]);
      if (found) best_key.push_back(list[k].maximise ? -best[k] : best[k]);
    }
    if (!found || key < best_key) best = v;
    found = true;
  }
  return best;
}

struct Answer {
  bool fail = false;
  std::vector<long> o_lines;
  Installation installed;
  std::string unknown;  // a package of the answer that is not in the document
};

// Picks out the lines it knows and ignores the rest of the verbose output. Units that no line
// mentions stay uninstalled.
Answer read_answer(const Document& d, const std::string& out) {
  Answer a;
  a.installed.assign(d.units.size(), false);
  std::istringstream in(out);
  std::string line, package;
  while (std::getline(in, line)) {
    if (line == "FAIL") a.fail = true;
    if (line.compare(0, 2, "o ") == 0) a.o_lines.push_back(std::stol(line.substr(2)));
    if (line.compare(0, 9, "package: ") == 0) package = line.substr(9);
    // A version line belongs to the last package line before it. A pair that matches no unit goes
    // to unknown, which check_modes treats as a failure.
    if (line.compare(0, 9, "version: ") == 0) {
      bool known = false;
      for (size_t i = 0; i < d.units.size(); ++i)
        if (d.units[i].name == package && std::to_string(d.units[i].version) == line.substr(9))
          known = a.installed[i] = true;
      if (!known) a.unknown = package + " " + line.substr(9);
    }
  }
  return a;
}

// value() compares these names as strings and gives 0 for one it does not know, so a set added
// here needs its own case there.
const char* const kSets[] = {"solution", "changed", "new", "removed", "up", "down", "request"};

// Every set, sum with sizes of each sign and count, each minimised and
// maximised; half of the lists put -count(removed) first, so that the
// criterion is solved under an earlier level's optimum.
}  // namespace

void check_modes(const std::vector<std::string>& modes, int documents_per_case) {
  // The fixed seed repeats the same documents for a given documents_per_case, and each document is
  // put to all the modes.
  std::mt19937 rng(32);
  int checked = 0;
  for (const char* set : kSets) {
    // sum of negative sizes, of positive sizes, count, sum of huge sizes of both signs
    for (int kind = 0; kind < 4; ++kind) {
      const int rounds = kind == 3 ? std::max(1, documents_per_case / 2) : documents_per_case;
      for (bool maximise : {false, true}) {
        for (int round = 0; round < rounds; ++round) {
          const Document d = random_document(rng, kind == 0 ? -1 : kind == 3 ? 0 : 1);
          std::vector<Criterion> list;
          if (round % 2 == 1) list.push_back({false, false, "removed"});
          list.push_back({maximise, kind != 2, set});
          std::string criteria;
          for (const Criterion& c : list) criteria += (criteria.empty() ? "" : ",") + c.text();
          const std::vector<long> best = best_values(d, list);
          const std::string path = write_temp_file(d.text);
          for (const std::string& mode : modes) {
            // unweighted levels only (a removed name counts its installed versions)
            const Mode* row = find_mode(mode);
            // Modes without weights skip the three sum kinds, and also the odd rounds, whose first
            // criterion is on removed.
            if (row != nullptr && !row->weighted &&
                (kind != 2 || criteria.find("removed") != std::string::npos))
              continue;
            // The directory of TAVOK2_PATH goes first in PATH for the approximation, so that a
            // program looked up by name is found there first.
            const std::string tavok_dir =
                std::string(TAVOK2_PATH).substr(0, std::string(TAVOK2_PATH).rfind('/'));
            const std::string command =
                mode == "approx" ? "PATH=" + tavok_dir + ":$PATH '" + MORVANE2_PATH + "' --approx=1"
                                 : std::string("'") + MORVANE2_PATH + "' -m " + mode;
            // The quotes keep the shell from interpreting the parentheses of the criteria.
            const ProgramResult r = run_shell(command + " -vv -c '" + criteria + "' " + path);
            const std::string where =
                mode + " -c '" + criteria + "' on\n" + d.text + "\n" + r.out + r.err;
            ASSERT_EQ(r.status, 0) << where;
            const Answer a = read_answer(d, r.out);
            ASSERT_TRUE(a.unknown.empty()) << a.unknown << ": " << where;
            // list has at least one criterion, so an empty best can only mean that no installation
            // is valid. The program must then say FAIL, still with status 0.
            if (best.empty()) {
              EXPECT_TRUE(a.fail) << "no valid installation exists: " << where;
              continue;
            }
            ASSERT_FALSE(a.fail) << where;
            ASSERT_TRUE(valid(d, a.installed)) << "invalid answer: " << where;
            std::vector<long> got;
            // The values are computed again from the installed units, so that a wrong "o" line and
            // a wrong optimum show up as separate failures.
            for (const Criterion& c : list) got.push_back(value(d, a.installed, c));
            // the approximation promises a valid answer and true lines, not the optimum
            if (mode != "approx") {
              EXPECT_EQ(got, best) << where;
            }
            if (row == nullptr || row->driver != LevelDriver::ZORBIC) {  // zorbic prints none
              EXPECT_EQ(a.o_lines, got) << "o lines are not the answer's values: " << where;
            }
            ++checked;
          }
          unlink(path.c_str());
        }
      }
    }
  }
  // Documents with no solution and skipped modes do not add to checked, so a run that compared no
  // answer at all fails here.
  EXPECT_GT(checked, 0);
}
