#!/usr/bin/env bash
# Checks a Debian package of Tovlin: lintian finds no error in it (its warnings are printed),
# and installed into a scratch root it works there (scripts/check-install.sh).
#
#   scripts/check-package.sh PACKAGE.deb
set -euo pipefail
package=${1:?usage: check-package.sh PACKAGE.deb}
cd "$(dirname "$0")/.."
root=$(mktemp -d)
scratch=$(mktemp -d)
trap 'rm -rf "$root" "$scratch"' EXIT
# lintian leaves a working file of its own in the temporary folder; this one goes with the run.
TMPDIR="$scratch" lintian --fail-on error "$package"
dpkg-deb -x "$package" "$root"
scripts/check-install.sh "$root" /usr
