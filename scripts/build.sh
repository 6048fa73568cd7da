#!/usr/bin/env bash
# Builds the suite (Release, assertions off) into build/; programs land in build/bin.
# BUILD_DIR and BUILD_TYPE may be set to build elsewhere or with another type;
# QZ415_WERROR=ON treats warnings as errors (scripts/test.sh sets it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
"$here/install-deps.sh"
build_dir="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DQZ415_WERROR="${QZ415_WERROR:-OFF}" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
