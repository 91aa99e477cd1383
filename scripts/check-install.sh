#!/usr/bin/env bash
# Checks an installed Tovlin in a scratch root: the files a desktop looks for are there and
# valid (desktop entry, metainfo, icons), and the installed program runs from there, prints
# its version and usage, and finds its manual.
#
#   scripts/check-install.sh ROOT [PREFIX]     PREFIX defaults to /usr
#
# Prints each finding and exits 1 when any check fails.
set -uo pipefail

root=${1:?usage: check-install.sh ROOT [PREFIX]}
prefix=${2:-/usr}
base="$root$prefix"
id=app.tovlin.Tovlin
failures=0

fail() {
  echo "check-install: $*" >&2
  failures=$((failures + 1))
}

program="$base/bin/tovlin"
[ -x "$program" ] || fail "no program at $program"
# Installed stripped (cmake --install --strip, or the package): unstripped, the program is ten
# times the size, all of it symbols and debug sections nobody reads there.
if [ -x "$program" ] && file -b "$program" | grep -q "not stripped"; then
  fail "$program is not stripped"
fi
[ -f "$base/share/doc/tovlin/MANUAL.md" ] || fail "no manual in $base/share/doc/tovlin"

desktop="$base/share/applications/$id.desktop"
if [ -f "$desktop" ]; then
  grep -qx "Exec=tovlin" "$desktop" || fail "$desktop does not start tovlin"
  grep -qx "Icon=$id" "$desktop" || fail "$desktop does not name the icon $id"
  # The class Qt gives the window on X11 (its application name), so a dock ties the window to
  # its launcher; on Wayland the window names the desktop entry itself.
  grep -qx "StartupWMClass=Tovlin" "$desktop" || fail "$desktop does not name the window's class Tovlin"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
  else
    fail "desktop-file-validate is not installed (Debian package desktop-file-utils)"
  fi
else
  fail "no desktop entry at $desktop"
fi

metainfo="$base/share/metainfo/$id.metainfo.xml"
if [ -f "$metainfo" ]; then
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >/dev/null || {
      appstreamcli validate --no-net "$metainfo" >&2
      fail "appstreamcli rejects $metainfo"
    }
  else
    fail "appstreamcli is not installed (Debian package appstream)"
  fi
else
  fail "no metainfo at $metainfo"
fi

for size in 16 22 24 32 48 64 128 256 512; do
  icon="$base/share/icons/hicolor/${size}x${size}/apps/$id.png"
  if [ ! -f "$icon" ]; then
    fail "no ${size}x${size} icon at $icon"
  elif ! head -c 24 "$icon" | od -An -tx1 | tr -d ' \n' |
    grep -q "^89504e470d0a1a0a.\{16\}$(printf '%08x%08x' "$size" "$size")"; then
    fail "$icon is not a ${size}x${size} PNG"
  fi
done
[ -f "$base/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"

if [ -x "$program" ]; then
  # The installed program alone: no display, and a home and data folder of its own.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  run() {
    env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_RUNTIME_DIR="$scratch" TOVLIN_DATA_DIR="$scratch/data" \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$program" "$@"
  }
  version=$(run --version) || fail "tovlin --version ended with status $?"
  [[ "$version" =~ ^Tovlin\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "tovlin --version printed \"$version\""
  usage=$(run --help) || fail "tovlin --help ended with status $?"
  grep -q -- "--scan FOLDER" <<<"$usage" || fail "tovlin --help does not list --scan"
  answer=$(run --ask-manual free up space) || fail "tovlin --ask-manual ended with status $?"
  sections=$(sed -n 's/^Sections: //p' <<<"$answer")
  [ -n "$sections" ] || fail "the installed program found no manual section for \"free up space\": $answer"
  message=$(run 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "tovlin without a display ended with status $status"
  case "$message" in
  *"scripts/run.sh"*) fail "the installed program points at the source tree: $message" ;;
  *"apt-get install xvfb xauth"*) ;;
  *) fail "tovlin without a display said: $message" ;;
  esac
fi

if [ "$failures" -gt 0 ]; then
  echo "check-install: $failures check(s) failed" >&2
  exit 1
fi
echo "check-install: $version installed under $base works"
