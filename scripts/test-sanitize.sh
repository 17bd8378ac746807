#!/bin/sh
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/) and runs the whole test suite
# there, as a few processes that each run a share of the tests.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
shards=$(( $(nproc) * 2 ))
BUILD_DIR=build-sanitize scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=ON \
  -DMORVANE_TEST_SHARDS="$shards"
cd build-sanitize
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$(nproc)"
