#!/usr/bin/env bash
# Takes the manual's pictures again: Tovlin's windows on the sample libraries, written as PNG
# files into Resources/ beside MANUAL.md (they are compiled into the program with it). Builds
# the picture tool first, and again when the pictures changed (see below). The windows need a
# display; without one the tool runs on a virtual display (Xvfb).
set -euo pipefail

cd "$(dirname "$0")/.."
scripts/deps.sh xvfb xauth
build=${TOVLIN_BUILD:-build}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVLIN_TESTS=OFF -DTOVLIN_BENCH=OFF >/dev/null
build_tool() {
  cmake --build "$build" --parallel "$(nproc)" --target tovlin-manual-pictures
}
tool="$build/Tests/Fixtures/tovlin-manual-pictures"
take_pictures() {
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$tool" Resources
  else
    xvfb-run -a -s "-screen 0 1600x1000x24" "$tool" Resources
  fi
}

build_tool
built=$(stat -c %Y "$tool")
take_pictures
# The manual window's picture shows the manual's page with the pictures compiled into the tool,
# which are those from before this run. When this run changed them, the tool is built again
# with the new ones and takes every picture once more, so that page shows them too.
build_tool
if [ "$(stat -c %Y "$tool")" != "$built" ]; then
  take_pictures
fi
