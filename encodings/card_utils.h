// Small vector helpers of the cardinality encoders.
#pragma once

#include <cstdint>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#include "clauses/basic_clause.h"
#include "clauses/id_manager.h"

namespace CardUtils {

using PairKey = std::pair<int64_t, int64_t>;

// The auxiliary variable stored under key, allocated on first use.
inline int64_t mk_yvar(IDManager& ids, std::map<PairKey, int64_t>& vars, const PairKey& key) {
  auto it = vars.find(key);
  if (it != vars.end()) return it->second;
  int64_t v = static_cast<int64_t>(ids.new_id());
  vars.emplace(key, v);
  return v;
}

inline void create_vvect(IDManager& ids, LitVector& out, size_t n) {
  out.resize(n);
  for (auto& v : out) v = static_cast<int64_t>(ids.new_id());
}

inline void copy_vvect(const LitVector& from, LitVector& to) {
  to.insert(to.end(), from.begin(), from.end());
}

inline void mk_ksize_vect(const LitVector& from, LitVector& to, size_t start, size_t count) {
  to.assign(from.begin() + static_cast<std::ptrdiff_t>(start),
            from.begin() + static_cast<std::ptrdiff_t>(start + count));
}

inline void mk_half_vect(const LitVector& from, LitVector& to, size_t start) {
  mk_ksize_vect(from, to, start, from.size() / 2);
}

// Elements 1, 3, 5, ... (counting from 1).
inline void mk_odd_vect(const LitVector& from, LitVector& to) {
  to.clear();
  for (size_t i = 0; i < from.size(); i += 2) to.push_back(from[i]);
}

// Elements 2, 4, 6, ...
inline void mk_even_vect(const LitVector& from, LitVector& to) {
  to.clear();
  for (size_t i = 1; i < from.size(); i += 2) to.push_back(from[i]);
}

}  // namespace CardUtils

template <typename Container>
void PRINT_ELEMENTS(const Container& c, const char* prefix = "", const char* separator = " ") {
  std::cout << prefix;
  for (const auto& e : c) std::cout << e << separator;
  std::cout << std::endl;
}
