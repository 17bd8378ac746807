// The totalizer, exhaustively for small n: under every assignment of the
// inputs, output i is forced true exactly when more than i inputs are true
// (with a cap, the last output also stands for any count beyond it), and
// the exact count is always a model.
#include <gtest/gtest.h>

#include "encodings/totalizer.h"
#include "maxsat/oracle.h"

namespace {

TEST(Totalizer, OutputsCountTheInputsExactly) {
  for (size_t n = 1; n <= 7; ++n) {
    for (size_t cap : {size_t(1), size_t(2), size_t(4), SIZE_MAX}) {
      IDManager ids;
      ids.top_id = n;
      LitVector inputs;
      for (size_t v = 1; v <= n; ++v) inputs.push_back(static_cast<int64_t>(v));
      std::vector<LitVector> clauses;
      const LitVector out = Totalizer::count(ids, clauses, inputs, 0, n, cap);
      ASSERT_EQ(out.size(), std::min(n, cap)) << n << " " << cap;
      sat::Oracle oracle;
      oracle.new_vars(ids.top_id);
      for (const LitVector& c : clauses) oracle.add_clause(sat::clause_from_signed(c));
      for (unsigned bits = 0; bits < (1u << n); ++bits) {
        std::vector<sat::Lit> assumed;
        size_t true_inputs = 0;
        for (size_t v = 1; v <= n; ++v) {
          const bool on = (bits >> (v - 1)) & 1u;
          true_inputs += on;
          assumed.push_back(sat::mkLit(v, !on));
        }
        for (size_t i = 0; i < out.size(); ++i) {
          std::vector<sat::Lit> with = assumed;
          with.push_back(sat::mkLit(static_cast<uint64_t>(out[i]), true));  // output i false
          const bool forced = true_inputs > i;
          EXPECT_EQ(oracle.solve(with), forced ? sat::l_False : sat::l_True)
              << "n " << n << " cap " << cap << " inputs " << bits << " output " << i;
        }
        // every output false beyond the count at once: the exact count is a model
        std::vector<sat::Lit> exact = assumed;
        for (size_t i = true_inputs; i < out.size(); ++i)
          exact.push_back(sat::mkLit(static_cast<uint64_t>(out[i]), true));
        EXPECT_EQ(oracle.solve(exact), sat::l_True) << n << " " << cap << " " << bits;
      }
    }
  }
}

}  // namespace
