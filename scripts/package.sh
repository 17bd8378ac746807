#!/bin/sh
# Builds the Debian package morvane_VERSION_ARCH.deb (morvane2, tavok2, the
# solver description for apt-cudf, the man pages, changelog and copyright,
# under /usr) in build-deb/ with Debian's hardening flags, and checks it
# with lintian (no error or warning).
set -e
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CFLAGS="$(dpkg-buildflags --get CFLAGS)" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-deb -j "$(nproc)"
(cd build-deb && cpack -G DEB)
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning build-deb/morvane_*.deb
fi
