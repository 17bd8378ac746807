#!/bin/sh
# Installs what is needed, builds the solver alone, and solves the bundled example.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target morvane2
build/morvane2 -vv examples/small.cudf
