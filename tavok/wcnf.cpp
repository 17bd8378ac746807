/*
 * Turns CNF or weighted CNF text into a Formula word by word, so a clause may run over several
 * lines or share one with others. read_wcnf carries the open clause, its weight and the map of
 * renumbered variables from line to line. The header must come first; each 0 then files the open
 * clause as hard or soft, and the clause count is compared once the input ends. The first error
 * stops the reading, with the Formula left partly filled.
 */
#include "tavok/wcnf.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <unordered_map>

#include "base/weight.h"

namespace tavok {

namespace {

// A whole decimal integer, optionally signed, within 64 bits.
bool parse_integer(const std::string& word, int64_t& value) {
  if (word.empty()) return false;
  size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
  // A sign with no digit after it is refused here, since the digit loop below would have nothing
  // to reject.
  if (i == word.size()) return false;
  for (size_t j = i; j < word.size(); ++j)
    if (word[j] < '0' || word[j] > '9') return false;
  // strtoll reports overflow through errno but does not clear it on success, so an old value would
  // refuse a good number. 9223372036854775808 sets it and is refused.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

// The solver numbers variables in an int; each soft clause takes one more.
constexpr uint64_t max_vars = 1u << 30;

}  // namespace

bool read_wcnf(std::istream& in, Formula& f, std::string& error) {
  f = Formula();
  std::string line;
  uint64_t number = 0, declared = 0, position = 0, declared_vars = 0;
  std::unordered_map<uint64_t, uint64_t> dense;  // variable of the file -> variable here
  bool header = false, weighted = false;
  Weight top = WEIGHT_MAX;  // a level's total may pass 64 bits
  sat::Clause clause;
  Weight weight = 0;
  bool in_clause = false;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    // A comment line is skipped even inside a clause, which stays open for the next line.
    if (!(words >> word) || word[0] == 'c') continue;
    if (word == "p") {
      if (header) return fail("a second header");
      std::string format, v, c, t;
      words >> format >> v >> c;
      int64_t vars = 0, clauses = 0;
      if ((format != "cnf" && format != "wcnf") || !parse_integer(v, vars) ||
          !parse_integer(c, clauses) || vars < 0 || clauses < 0)
        return fail(
            "malformed header, expected \"p cnf VARS CLAUSES\" or \"p wcnf VARS CLAUSES [TOP]\"");
      weighted = format == "wcnf";
      if (words >> t) {
        const char* p = t.c_str();
        if (!weighted || !read_weight(p, p + t.size(), top) || *p != '\0' || top < 1)
          return fail("malformed top weight");
      }
      if (words >> t) return fail("malformed header: more than expected");
      declared_vars = static_cast<uint64_t>(vars);
      declared = static_cast<uint64_t>(clauses);
      header = true;
      continue;
    }
    if (!header) return fail("a clause before the \"p\" header");
    do {
      if (weighted && !in_clause) {
        const char* p = word.c_str();
        if (!read_weight(p, p + word.size(), weight) || *p != '\0')
          return fail("not a number: \"" + word + "\"");
        if (weight < 1) return fail("a clause weight must be positive");
        // The weight is not yet compared with top, so at the limit a hard clause is refused too.
        if (f.soft.size() + dense.size() >=
            max_vars)  // the clause's selector would be one too many
          return fail("more than " + std::to_string(max_vars) + " variables and soft clauses");
        in_clause = true;
        continue;
      }
      int64_t value = 0;
      if (!parse_integer(word, value)) return fail("not a number: \"" + word + "\"");
      in_clause = true;
      // With TOP 10, a clause of weight 10 is hard and one of weight 9 soft. A 0 with no literal
      // before it files an empty clause, which counts like the others.
      if (value == 0) {
        ++position;
        if (!weighted || weight >= top) {
          f.hard.push_back(clause);
          f.hard_position.push_back(position);
        } else {
          f.soft.push_back(clause);
          f.weights.push_back(weight);
          f.soft_position.push_back(position);
        }
        clause.clear();
        in_clause = false;
        continue;
      }
      // the magnitude without negating: -INT64_MIN does not exist
      const uint64_t v =
          value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
      if (v > declared_vars)
        return fail("variable " + word.substr(word[0] == '-' ? 1 : 0) + " above the " +
                    std::to_string(declared_vars) + " of the header");
      // Variables are numbered densely in the order they first appear, so
      // that the memory follows the variables used, not the header's count.
      auto found = dense.emplace(v, dense.size() + 1).first;
      if (found->second + f.soft.size() > max_vars)
        return fail("more than " + std::to_string(max_vars) + " variables and soft clauses");
      // If the file's first literals are -7 3 7, the variables become 1, 2 and 1, and only the
      // sign of the first is set.
      clause.push_back(sat::mkLit(found->second, value < 0));
    } while (words >> word);
  }
  ++number;
  f.vars = dense.size();
  if (!header) return fail("no \"p\" header");
  if (in_clause) return fail("the last clause has no final 0");
  // position counts hard and soft clauses together, as the header does.
  if (position != declared)
    return fail("the header declares " + std::to_string(declared) + " clauses, the file has " +
                std::to_string(position));
  return true;
}

}  // namespace tavok
