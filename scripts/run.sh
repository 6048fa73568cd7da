#!/usr/bin/env bash
# Installs what is missing, builds, starts the controller simulator on a
# pseudo-terminal and QZ415 with its program folder set to use it.
# Without a display, QZ415 runs under Xvfb (nothing is shown on screen).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
"$here/build.sh"
bin="${BUILD_DIR:-$root/build}/bin"
link="$bin/qz415-sim.tty"

"$bin/qz415-sim" --link "$link" --devices 1 > "$bin/qz415-sim.out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^ready' "$bin/qz415-sim.out" 2>/dev/null && break
  sleep 0.1
done

# Port settings: the simulator's link, 115200 baud, plain frames.
printf '%s\r\n115200\r\nN\r\n8\r\n1\r\nPC Link\r\n' "$link" > "$bin/CommPort.CFG"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$bin/QZ415"
else
  echo "run: no display found; running QZ415 under Xvfb (no window is shown)."
  xvfb-run -a "$bin/QZ415"
fi
