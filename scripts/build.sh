#!/usr/bin/env bash
# Builds the suite (Release, assertions off) into build/; programs land in build/bin.
# BUILD_DIR and BUILD_TYPE may be set to build elsewhere or with another type.
# Warnings as errors: QZ415_WERROR=ON or OFF sets it; without it a build folder keeps what it was
# configured with, and a new one takes QZ415_WERROR_DEFAULT (OFF; scripts/test.sh gives ON). So
# scripts/test.sh and scripts/run.sh share one build, in either order, and neither makes the other
# compile again.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
"$here/install-deps.sh"
build_dir="${BUILD_DIR:-$root/build}"
. "$here/compiler-cache.sh"
werror="${QZ415_WERROR:-}"
if [ -z "$werror" ] && ! grep -qs '^QZ415_WERROR:' "$build_dir/CMakeCache.txt"; then
  werror="${QZ415_WERROR_DEFAULT:-OFF}"
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  ${werror:+-DQZ415_WERROR="$werror"} "${launcher[@]}" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
