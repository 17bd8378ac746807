// The mode table.
#include "maxsat/modes.h"

#include <algorithm>

#include "maxsat/wms_binc.h"
#include "maxsat/wms_ihs.h"
#include "maxsat/wms_msu1.h"
#include "maxsat/wms_msu3.h"
#include "maxsat/wms_pm2.h"

namespace {

// Every engine is made the same way; the row's variant reaches it through
// EngineArgs.
template <typename Engine>
std::unique_ptr<WMSAlgo> make(const EngineArgs& a) {
  return std::make_unique<Engine>(a);
}

// Walks the table in row order and joins the names that pass both filters. The first filter keeps
// a row with a null maker when its driver is not core-guided, so zorbic and sat4j stay in; the
// second drops pm2 and pm2l.
std::string join(bool only_built, bool only_weighted = false) {
  std::string text;
  for (const Mode& m : modes()) {
    if (only_built && !m.built()) continue;
    if (only_weighted && !m.weighted) continue;
    if (!text.empty()) text += ", ";
    text += m.name;
  }
  return text;
}

}  // namespace

const std::vector<Mode>& modes() {
  // Built on the first call and not changed afterwards, so the Mode pointers that find_mode hands
  // out stay valid and can be kept.
  static const std::vector<Mode> table = {
      // name, driver, engine, takes weighted levels, variant, solves again,
      // falls back to, on spread-out weights
      {"binc", LevelDriver::CORE_GUIDED, make<WBinC>},
      {"bincb", LevelDriver::CORE_GUIDED, make<WBinC>, true, true},
      {"ihs", LevelDriver::CORE_GUIDED, make<WIHS>},
      {"zorbic", LevelDriver::ZORBIC, nullptr},
      {"msu1", LevelDriver::CORE_GUIDED, make<WMSU1>, true, false, nullptr, "binc", "ihs"},
      {"msu3", LevelDriver::CORE_GUIDED, make<WMSU3>},
      {"pm2", LevelDriver::CORE_GUIDED, make<WPM2>, false},
      {"pm2l", LevelDriver::CORE_GUIDED, make<WPM2>, false, true},
      {"sat4j", LevelDriver::SAT4J, nullptr, true, false, "msu1"},
  };
  return table;
}

bool spread_weights(const std::vector<Weight>& weights) {
  if (weights.size() < 2 || weights.size() > kSpreadLevelLimit) return false;
  std::vector<Weight> distinct(weights);
  std::sort(distinct.begin(), distinct.end());
  // unique removes only equal neighbours, hence the sort before it. Weights 3, 3, 5, 5 leave two
  // distinct values, and 2 * 2 >= 4 counts as spread; with one more 5, 4 >= 5 fails.
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  return 2 * distinct.size() >= weights.size();
}

// The row must have a maker, since the call goes straight through its pointer. args is a copy, so
// the caller's own variant stays as it was.
std::unique_ptr<WMSAlgo> Mode::engine(EngineArgs args) const {
  args.variant = variant;
  return make(args);
}

const Mode* Mode::again() const { return solves_again != nullptr ? find_mode(solves_again) : this; }

const Mode* find_mode(const std::string& name) {
  for (const Mode& m : modes())
    if (name == m.name) return &m;
  return nullptr;
}

std::vector<std::string> core_guided_modes() {
  std::vector<std::string> names;
  for (const Mode& m : modes())
    if (m.built() && m.driver == LevelDriver::CORE_GUIDED) names.push_back(m.name);
  return names;
}

std::string working_modes() { return join(true); }

std::string all_modes() { return join(false); }

std::string weighted_modes() { return join(true, true); }
