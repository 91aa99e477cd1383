#!/usr/bin/env bash
# Builds the Debian package of Tovlin with CPack from the install rules, into build-package/,
# and checks it with lintian and installed into a scratch root (scripts/check-package.sh).
#
#   scripts/package.sh
#
# Prints the package's path. Install it with: apt-get install ./build-package/tovlin_*.deb
set -euo pipefail

cd "$(dirname "$0")/.."
scripts/deps.sh lintian
build=${TOVLIN_PACKAGE_BUILD:-build-package}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac
# Static libraries, and no falling back on the source tree: the package holds all it needs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVLIN_TESTS=OFF -DTOVLIN_BENCH=OFF \
  -DTOVLIN_SHARED_LIBS=OFF -DTOVLIN_SOURCE_FALLBACK=OFF -DTOVLIN_DEBIAN_DOCS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tovlin
rm -f "$build"/tovlin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/tovlin_*.deb)
scripts/check-package.sh "$package"
dpkg-deb -f "$package" Package Version Depends
echo "$package"
