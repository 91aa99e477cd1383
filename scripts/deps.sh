#!/usr/bin/env bash
# Makes sure the Debian packages Tovlin builds and runs with are installed, and any the caller
# names besides (e.g. xvfb xauth for a virtual display).
# As root it installs what is missing with apt-get; otherwise it prints the one command that
# installs them (through sudo where sudo is installed, else to be run as root) and stops.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libxkbcommon-dev libgl-dev libxcb1-dev
  libsqlite3-dev libplist-dev rapidjson-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev
  # The window's display plug-ins, only recommendations of Qt's own packages: X11 (xcb, in
  # qt6-qpa-plugins) and Wayland (qt6-wayland), without which a Wayland desktop that has no
  # XWayland cannot show the window at all.
  qt6-qpa-plugins qt6-wayland
  # GNOME's and other GTK desktops' theme for Qt: without it Qt knows neither their font (the
  # body text falls back to 10 points where GNOME's is 11) nor their file chooser.
  qt6-gtk-platformtheme
  # The eject and reveal tests start a private D-Bus with a stand-in disk service or file
  # manager on it.
  dbus-daemon
  # DejaVu Sans draws the tables' numbers: its digits are all one width, on every machine.
  fonts-dejavu-core
  # Where no desktop portal answers, Qt opens folders, files and links in the desktop's
  # programs (a reveal's fallback, preview, mail) through xdg-open.
  xdg-utils
  # The Debian package (scripts/package.sh): CPack reads the program's library needs with
  # dpkg-shlibdeps (with file, which tells it the program's kind); the install check validates
  # the desktop entry and metainfo.
  dpkg-dev file desktop-file-utils appstream
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  exit 0
fi

if command -v sudo >/dev/null; then
  echo "Tovlin needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
else
  echo "Tovlin needs these Debian packages. Install them as root (su -) with:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
fi
exit 1
