#!/bin/sh
# Installs what is needed, builds, and solves the bundled example.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build/morvane2 -vv examples/small.cudf
