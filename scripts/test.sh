#!/bin/sh
# Installs what is needed, builds, and runs the whole test suite: on the
# Release build, then on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/).
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j "$(nproc)")
BUILD_DIR=build-sanitize scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=ON
cd build-sanitize
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$(nproc)"
