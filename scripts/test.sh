#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with ctest.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
# The tests build with warnings as errors unless QZ415_WERROR=OFF is given.
QZ415_WERROR="${QZ415_WERROR:-ON}" "$here/build.sh"
build_dir="${BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)"
