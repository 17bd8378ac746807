// Engines with their working state opened to the tests that look into it.
#pragma once

#include "maxsat/wms_binc.h"
#include "maxsat/wms_msu1.h"
#include "maxsat/wms_msu3.h"
#include "maxsat/wms_pm2.h"

template <class Engine>
struct Open : Engine {
  using Engine::active_soft;
  using Engine::core_count;
  using Engine::cost;
  using Engine::cost_width;
  using Engine::Engine;
  using Engine::hard_clauses;
  using Engine::next_oracle;
  using Engine::process_unsat_core;
  using Engine::relax_vars;
  using Engine::sat_calls;
  using Engine::soft_clauses;
  using Engine::top_weight;
  using Engine::unsat_core;
  using Engine::weighted;
  using Engine::weights;
};

// msu3 and binc: the lower-bound phase and the bound.
template <class Engine>
struct OpenMsu3 : Open<Engine> {
  using Open<Engine>::Open;
  using Engine::relax_bound;
  using Engine::relaxed_weights;
  using Engine::removed_cost;
  using Engine::shared_cores;
  using Engine::shared_lb;
  using Engine::soft_state;
};

struct OpenBinC : OpenMsu3<WBinC> {
  using OpenMsu3<WBinC>::OpenMsu3;
  using WBinC::get_updated_midcost;
  using WBinC::lb;
  using WBinC::ub;
  using WBinC::unsat_count;
};

struct OpenPm2 : Open<WPM2> {
  using Open<WPM2>::Open;
  using WPM2::covers;
};
