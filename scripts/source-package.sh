#!/bin/sh
# Builds the Debian source package (debian/, native format) and its binary
# package with dpkg-buildpackage, in a clean copy of the committed tree under
# build-src/ (the tree itself stays as it is), and checks both with lintian
# (no error or warning). The results land in build-src/.
set -e
cd "$(dirname "$0")/.."
rm -rf build-src && mkdir -p build-src
git archive --format=tar --prefix=morvane/ HEAD | tar -x -C build-src
(cd build-src/morvane && dpkg-buildpackage -us -uc -rfakeroot 2>&1 | tail -3)
ls build-src/*.dsc build-src/*.deb
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning build-src/*.dsc build-src/*.deb
fi
