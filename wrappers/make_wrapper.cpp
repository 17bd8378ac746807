/*
 * Chooses the solver wrapper from the driver of the settings' mode; both lexicographic drivers
 * share one class, and an unlisted value gives null.
 */
#include "wrappers/make_wrapper.h"

#include "wrappers/bmo_wrap.h"
#include "wrappers/zorbic_wrap.h"

std::unique_ptr<SolverWrapper> make_wrapper(LevelSettings& settings, IDManager& ids) {
  switch (settings.mode->driver) {
    case LevelDriver::ZORBIC:
      return std::make_unique<ZorbicWrapper>(ids);
    case LevelDriver::CORE_GUIDED:
    case LevelDriver::SAT4J:
      return std::make_unique<BMOWrapper>(ids, settings);
  }
  return nullptr;
}
