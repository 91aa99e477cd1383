#!/usr/bin/env bash
# Builds Tovlin and opens its main window. Given folders, it scans those (into the user's own
# catalogue). Without, it opens on a set of sample libraries made for the purpose on first
# use, with a data folder, drives and a stand-in Final Cut Pro of their own, so a real
# catalogue is never touched. Without a display it opens the window on a virtual one (Xvfb).
set -euo pipefail

# Folders are taken relative to where the command was given, before anything moves.
folders=()
for folder in "$@"; do
  if [ ! -d "$folder" ]; then
    echo "Not a folder: $folder" >&2
    exit 2
  fi
  folders+=("$(cd "$folder" && pwd)")
done

cd "$(dirname "$0")/.."

# Without a display the window goes on a virtual one, which needs Xvfb and xauth (xvfb-run's
# own need, only a recommendation of its package).
virtual=()
extra=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  virtual=(xvfb-run -a -s "-screen 0 1600x1000x24")
  extra=(xvfb xauth)
fi

scripts/deps.sh "${extra[@]}"
build=${TOVLIN_BUILD:-build}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVLIN_TESTS=OFF -DTOVLIN_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tovlin tovlin-samples

if [ ${#virtual[@]} -gt 0 ]; then
  cat >&2 <<'EOF'
No display is set (neither DISPLAY nor WAYLAND_DISPLAY), so Tovlin opens on a virtual display
that nothing on this machine shows (Xvfb, 1600x1000). Stop it with Ctrl+C.
EOF
fi

tovlin="$build/Sources/tovlin"
if [ ${#folders[@]} -gt 0 ]; then
  exec "${virtual[@]}" "$tovlin" --scan "${folders[@]}"
fi

samples="$build/samples"
if [ ! -d "$samples/Volumes" ]; then
  "$build/Tests/Fixtures/tovlin-samples" "$samples"
fi
export TOVLIN_VOLUMES_ROOT="$samples/Volumes"
export TOVLIN_FCP_APP="$samples/Applications/Final Cut Pro.app"
export TOVLIN_DATA_DIR="$samples/data"
# The sample set starts the way a user's catalogue does: its folders are watched, and a start
# without a switch (which keeps the error log, unlike any "--" switch) refreshes them while the
# catalogue is empty.
if [ ! -e "$TOVLIN_DATA_DIR/catalog.json" ]; then
  scripts/watch-folders.sh "$TOVLIN_DATA_DIR" "$samples/Volumes" "$samples/Home/Movies"
fi
exec "${virtual[@]}" "$tovlin"
