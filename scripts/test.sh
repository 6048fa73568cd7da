#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with ctest.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
# A new build folder builds with warnings as errors (QZ415_WERROR=OFF turns them off); one that
# scripts/run.sh built already is used as it is, so nothing is compiled again.
QZ415_WERROR_DEFAULT=ON "$here/build.sh"
build_dir="${BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)"
