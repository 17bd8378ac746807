// Small documents of the shapes that make weighted levels hard for a
// core-guided engine (bench/families.py): weighted set cover and fillers of
// slots, with sizes spread over six digits. Every mode that takes weighted
// levels gives the optimum, checked by enumerating the packages' subsets;
// on some of them msu1 gives the level up to the implicit hitting set
// engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

// A document where installing goal needs each of features names, and each
// of the options (a package, its size and the features it provides; one
// package's options are its versions, which conflict) provides some.
struct Family {
  struct Option {
    std::string name;
    int version;
    int64_t size;
    std::vector<int> features;
  };
  int features = 0;
  std::vector<Option> options;

  std::string text() const {
    std::ostringstream out;
    out << "preamble: \nproperty: installedsize: int = [0]\n\n";
    for (const Option& o : options) {
      out << "package: " << o.name << "\nversion: " << o.version << "\nprovides: ";
      for (size_t i = 0; i < o.features.size(); ++i)
        out << (i ? ", " : "") << "feature" << o.features[i];
      out << "\nconflicts: " << o.name << "\ninstalledsize: " << o.size << "\n\n";
    }
    out << "package: goal\nversion: 1\ndepends: ";
    for (int f = 0; f < features; ++f) out << (f ? ", " : "") << "feature" << f;
    out << "\n\nrequest: \ninstall: goal\n";
    return out.str();
  }

  // The least total size of options that provide every feature, one option
  // of a name at most.
  int64_t optimum() const {
    std::vector<uint64_t> provides, name_bit;
    std::vector<std::string> names;
    for (const Option& o : options) {
      uint64_t mask = 0;
      for (int f : o.features) mask |= uint64_t(1) << f;
      provides.push_back(mask);
      size_t id = 0;
      while (id < names.size() && names[id] != o.name) ++id;
      if (id == names.size()) names.push_back(o.name);
      name_bit.push_back(uint64_t(1) << id);
    }
    const uint64_t all = (uint64_t(1) << features) - 1;
    int64_t best = INT64_MAX;
    for (uint32_t set = 0; set < (1u << options.size()); ++set) {
      uint64_t covered = 0, used = 0;
      int64_t total = 0;
      bool one_each = true;
      for (size_t i = 0; i < options.size() && one_each; ++i) {
        if ((set >> i & 1) == 0) continue;
        one_each = (used & name_bit[i]) == 0;
        used |= name_bit[i];
        covered |= provides[i];
        total += options[i].size;
      }
      if (one_each && covered == all && total < best) best = total;
    }
    return best;
  }
};

// n providers of 3 of n/2 features each, a fallback for every feature.
Family cover(unsigned seed, int n) {
  std::mt19937 rng(seed);
  Family f;
  f.features = n / 2;
  std::uniform_int_distribution<int64_t> size(1, 1000000);
  for (int i = 0; i < n; ++i) {
    std::vector<int> all(static_cast<size_t>(f.features));
    for (int k = 0; k < f.features; ++k) all[static_cast<size_t>(k)] = k;
    std::shuffle(all.begin(), all.end(), rng);
    f.options.push_back({"provider" + std::to_string(i), 1, size(rng), {all[0], all[1], all[2]}});
  }
  for (int k = 0; k < f.features; ++k)
    f.options.push_back({"fallback" + std::to_string(k), 1, 1000000, {k}});
  return f;
}

// n fillers of two versions each, each version filling two of n/2 slots.
Family slots(unsigned seed, int n) {
  std::mt19937 rng(seed);
  Family f;
  f.features = n / 2;
  std::uniform_int_distribution<int64_t> size(1, 1000000);
  std::uniform_int_distribution<int> slot(0, f.features - 1);
  for (int i = 0; i < n; ++i)
    for (int v = 1; v <= 2; ++v) {
      const int a = slot(rng);
      int b = slot(rng);
      if (b == a) b = (a + 1) % f.features;
      f.options.push_back({"filler" + std::to_string(i), v, size(rng), {a, b}});
    }
  return f;
}

TEST(Families, WeightedLevelsAtTheirOptimumInEveryMode) {
  std::vector<Family> family;
  for (unsigned seed = 1; seed <= 4; ++seed) family.push_back(cover(seed, 14));
  for (unsigned seed = 1; seed <= 4; ++seed) family.push_back(slots(seed, 10));
  int gave_up = 0, to_ihs = 0;
  for (size_t d = 0; d < family.size(); ++d) {
    const std::string doc = write_temp_file(family[d].text());
    const std::string expected = "o " + std::to_string(family[d].optimum()) + "\n";
    for (const char* mode : {"msu1", "msu3", "binc", "bincb", "ihs"}) {
      const ProgramResult r = run_shell(std::string(MORVANE2_PATH) + " -v -m " + mode +
                                        " -c '-sum(solution,installedsize)' " + doc);
      EXPECT_EQ(r.status, 0) << mode << " on document " << d;
      EXPECT_NE(r.out.find("s OPTIMUM FOUND\n" + expected), std::string::npos)
          << mode << " on document " << d << ", expected " << expected << r.out;
      if (r.out.find("msu1 gives the level up") != std::string::npos) ++gave_up;
      if (r.out.find("; ihs solves it") != std::string::npos) ++to_ihs;
    }
    std::remove(doc.c_str());
  }
  // the engine that takes over is reached: on these small levels of
  // spread-out sizes, the implicit hitting set engine
  EXPECT_GT(gave_up, 0);
  EXPECT_EQ(to_ihs, gave_up);
}

}  // namespace
