#!/bin/sh
# Builds the Debian package morvane_VERSION_ARCH.deb (morvane2, tavok2, the
# solver description for apt-cudf and the man pages, under /usr) in build-deb/.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-deb -j "$(nproc)"
cd build-deb && cpack -G DEB
