// The lightest hitting sets of the implicit hitting set engine, against
// enumeration of every subset of the elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "maxsat/hitting_sets.h"

namespace {

struct Instance {
  std::vector<Weight> weights;
  std::vector<std::vector<uint32_t>> sets;
};

bool hits_all(const Instance& in, uint32_t mask) {
  for (const auto& s : in.sets) {
    bool hit = false;
    for (uint32_t e : s) hit = hit || ((mask >> e) & 1u) != 0;
    if (!hit) return false;
  }
  return true;
}

Weight weight_of(const Instance& in, uint32_t mask) {
  Weight w = 0;
  for (uint32_t e = 0; e < in.weights.size(); ++e)
    if ((mask >> e) & 1u) w += in.weights[e];
  return w;
}

Weight lightest(const Instance& in) {
  Weight best = WEIGHT_MAX;
  for (uint32_t mask = 0; mask < (1u << in.weights.size()); ++mask)
    if (hits_all(in, mask)) best = std::min(best, weight_of(in, mask));
  return best;
}

uint32_t mask_of(const std::vector<uint32_t>& chosen) {
  uint32_t mask = 0;
  for (uint32_t e : chosen) mask |= 1u << e;
  return mask;
}

// Weights from one of three shapes: all equal (the relaxation is far from
// integral), spread over six digits, or near 2^62 (where the floating
// bound's margin matters); some weigh nothing.
Instance random_instance(std::mt19937& rng, int shape) {
  Instance in;
  const uint32_t n = 4 + rng() % 11;
  for (uint32_t e = 0; e < n; ++e) {
    Weight w = 1;
    if (shape == 1) w = 1 + rng() % 1000000;
    if (shape == 2) w = (Weight{1} << 62) - static_cast<Weight>(rng() % 1000);
    if (rng() % 10 == 0) w = 0;
    in.weights.push_back(w);
  }
  const auto m = static_cast<uint32_t>(1 + rng() % 25);
  for (uint32_t s = 0; s < m; ++s) {
    std::vector<uint32_t> set;
    const auto size = static_cast<uint32_t>(1 + rng() % 4);
    for (uint32_t k = 0; k < size; ++k) set.push_back(static_cast<uint32_t>(rng() % n));
    in.sets.push_back(set);
  }
  return in;
}

TEST(HittingSets, LightestAgainstEnumeration) {
  std::mt19937 rng(5);
  int branched = 0;
  for (int round = 0; round < 600; ++round) {
    const Instance in = random_instance(rng, round % 3);
    HittingSets hs(in.weights);
    for (const auto& s : in.sets) hs.add(s);
    const Weight expected = lightest(in);

    const std::vector<uint32_t> greedy = hs.greedy();
    EXPECT_TRUE(hits_all(in, mask_of(greedy))) << round;
    EXPECT_GE(weight_of(in, mask_of(greedy)), expected) << round;

    std::vector<uint32_t> chosen;
    Weight cost = -1;
    ASSERT_EQ(hs.optimum(WEIGHT_MAX, -1, chosen, cost), HittingSets::Outcome::optimal) << round;
    EXPECT_EQ(cost, expected) << round;
    EXPECT_TRUE(hits_all(in, mask_of(chosen))) << round;
    EXPECT_EQ(weight_of(in, mask_of(chosen)), expected) << round;
    if (hs.last_nodes() > 1) ++branched;

    // below the optimum there is none; just above it, the optimum
    if (expected > 0) {
      EXPECT_EQ(hs.optimum(expected, -1, chosen, cost), HittingSets::Outcome::none_below) << round;
    }
    ASSERT_EQ(hs.optimum(expected + 1, -1, chosen, cost), HittingSets::Outcome::optimal) << round;
    EXPECT_EQ(cost, expected) << round;
  }
  EXPECT_GT(branched, 20);  // the relaxation was fractional that often
}

// Sets added one at a time, as the engine's cores come: each lightest
// hitting set weighs at least the one before.
TEST(HittingSets, GrowingFamily) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    Instance in = random_instance(rng, 1);
    HittingSets hs(in.weights);
    Instance so_far{in.weights, {}};
    Weight before = 0;
    for (const auto& s : in.sets) {
      hs.add(s);
      so_far.sets.push_back(s);
      std::vector<uint32_t> chosen;
      Weight cost = -1;
      ASSERT_EQ(hs.optimum(WEIGHT_MAX, -1, chosen, cost), HittingSets::Outcome::optimal);
      EXPECT_EQ(cost, lightest(so_far)) << round;
      EXPECT_GE(cost, before) << round;
      before = cost;
    }
  }
}

// A spent deadline stops the search (on an instance that needs nodes).
TEST(HittingSets, SpentDeadlineIsUndecided) {
  std::mt19937 rng(3);
  std::vector<Weight> weights;
  for (int e = 0; e < 60; ++e) weights.push_back(1 + rng() % 1000);
  HittingSets hs(weights);
  auto element = [&rng] { return static_cast<uint32_t>(rng() % 60); };
  for (int s = 0; s < 400; ++s) hs.add({element(), element(), element()});
  std::vector<uint32_t> chosen;
  Weight cost = 0;
  EXPECT_EQ(hs.optimum(WEIGHT_MAX, 0.0, chosen, cost), HittingSets::Outcome::undecided);
}

}  // namespace
