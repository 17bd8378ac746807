#!/bin/sh
# Installs what is needed, builds (Release, in build/) and runs the whole test
# suite. The inner loop can leave out the end-to-end and system tests:
#   (cd build && ctest -j "$(nproc)" -LE 'e2e|system')
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)"
