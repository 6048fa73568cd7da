#!/usr/bin/env bash
# Builds the link, program and system editor tests of QZ415 and the Plotwise and Lumasend tests with
# AddressSanitizer and UBSan into build-asan/ and runs them; any report fails the run.
# SANITIZE_ALL=1 builds and runs every test instead; SANITIZE_GROUPS=link narrows the QZ415 tests to the
# link tests and SANITIZE_OTHERS= leaves out the other programs' tests; JOBS limits the parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
"$here/install-deps.sh"
build_dir="${ASAN_BUILD_DIR:-$root/build-asan}"
. "$here/compiler-cache.sh"
# -O1 with line tables only: reports still name file and line, and the build takes half the time.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ415_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DQZ415_WERROR="${QZ415_WERROR:-OFF}" -DQZ415_BUILD_BENCH=OFF "${launcher[@]}" ${CMAKE_EXTRA_ARGS:-} >/dev/null
if [ "${SANITIZE_ALL:-0}" = 1 ]; then
  cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}"
else
  mapfile -t targets < <(ninja -C "$build_dir" -t targets all |
    sed -n -E 's/^((qz415_('"${SANITIZE_GROUPS:-link|program|system}"')_[a-z0-9_]+_test|link_[a-z0-9_]+_tests|'"${SANITIZE_OTHERS-viewer_tests|lumasend_[a-z]+_test|}"'qz415-sim|qz415_faultfs)): phony$/\1/p')
  cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}"
fi
export QT_QPA_PLATFORM=offscreen
# The fault-injection and USB preload libraries load before the sanitizer runtime.
export ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
cd "$build_dir"
# Test binaries left unbuilt show up as *_NOT_BUILT.
ctest --output-on-failure --timeout 600 --parallel "${JOBS:-$(nproc)}" -E '_NOT_BUILT$'
