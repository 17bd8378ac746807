// Library code that cannot go on throws FatalError and the driver ends the
// process with its status; death tests run the code the same way.
#pragma once

#include "base/fatal_error.h"
#include "base/process.h"

template <typename F>
void as_the_driver(F f) {
  try {
    f();
  } catch (const FatalError& e) {
    finish_process(e.status);
  }
}
