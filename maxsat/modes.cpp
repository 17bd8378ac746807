// The mode table.
#include "maxsat/modes.h"

#include "maxsat/wms_binc.h"
#include "maxsat/wms_msu1.h"
#include "maxsat/wms_msu3.h"
#include "maxsat/wms_pm2.h"

namespace {

std::unique_ptr<WMSAlgo> make_msu1(const EngineArgs& a) {
  return std::make_unique<WMSU1>(a.hard, a.soft, a.weights, a.ids, a.timeout, a.calc_lb,
                                 a.determ, a.rel_polar, a.verbose);
}

std::unique_ptr<WMSAlgo> make_msu3(const EngineArgs& a) {
  return std::make_unique<WMSU3>(a.hard, a.soft, a.weights, a.ids, a.timeout, a.calc_lb,
                                 a.determ, a.rel_polar, a.verbose);
}

std::unique_ptr<WMSAlgo> make_pm2(const EngineArgs& a) {
  return std::make_unique<WPM2>(a.hard, a.soft, a.weights, a.ids, a.timeout, a.calc_lb, a.determ,
                                a.rel_polar, a.verbose);
}

std::unique_ptr<WMSAlgo> make_pm2l(const EngineArgs& a) {
  return std::make_unique<WPM2>(a.hard, a.soft, a.weights, a.ids, a.timeout, a.calc_lb, a.determ,
                                a.rel_polar, a.verbose, true);
}

std::unique_ptr<WMSAlgo> make_binc(const EngineArgs& a) {
  return std::make_unique<WBinC>(a.hard, a.soft, a.weights, a.ids, a.timeout, a.calc_lb, false,
                                 a.determ, a.rel_polar, a.verbose);
}

std::unique_ptr<WMSAlgo> make_bincb(const EngineArgs& a) {
  return std::make_unique<WBinC>(a.hard, a.soft, a.weights, a.ids, a.timeout, a.calc_lb, true,
                                 a.determ, a.rel_polar, a.verbose);
}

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
  static const std::vector<Mode> table = {
      {"binc", LevelDriver::CORE_GUIDED, make_binc},
      {"bincb", LevelDriver::CORE_GUIDED, make_bincb},
      {"zorbic", LevelDriver::ZORBIC, nullptr},
      {"msu1", LevelDriver::CORE_GUIDED, make_msu1},
      {"msu3", LevelDriver::CORE_GUIDED, make_msu3},
      {"pm2", LevelDriver::CORE_GUIDED, make_pm2, false},
      {"pm2l", LevelDriver::CORE_GUIDED, make_pm2l, false},
      {"sat4j", LevelDriver::SAT4J, nullptr},
  };
  return table;
}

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
