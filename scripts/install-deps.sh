#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need:
# opam and apt-cudf as the clients the tests drive, apt-doc for apt's
# protocol, lintian and debhelper for the packages,
# aspcud as the independent solver some tests compare optima with,
# clang-format for the style check.
set -e
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake bison libcadical-dev \
  libgtest-dev googletest libbenchmark-dev \
  cudf-tools python3 xz-utils time bc \
  sat4j default-jre-headless apt-cudf opam lintian \
  aspcud clang-format apt-doc debhelper fakeroot
