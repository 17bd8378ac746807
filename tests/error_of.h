// Library code that cannot go on throws FatalError: what a call threw.
#pragma once

#include "base/fatal_error.h"

// The error f threw; status -1 and "no error" when it threw none.
template <typename F>
FatalError error_of(F f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e;
  }
  return FatalError(-1, "no error");
}
