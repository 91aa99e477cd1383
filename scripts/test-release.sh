#!/usr/bin/env bash
# Builds the program and every test the way the run command builds the program (RelWithDebInfo,
# static libraries, no sanitizers), without precompiled headers, and runs the suite there.
#
#   scripts/test-release.sh            TOVLIN_RELEASE_BUILD=<folder> picks another folder
#
# Two things only this build shows: a file that uses a header it does not include compiles in
# the test command's build, where the precompiled headers bring most of Qt and the standard
# library into every file, and fails here (as it does on a machine whose system headers include
# less of each other); and a test whose premise is how the code is linked, or that the
# sanitizers' slower code hides, fails here. The house checks ran in the test command already.
# Last, it makes the Debian package of this build and checks it as scripts/package.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOVLIN_RELEASE_BUILD:-build-release}
# fonts-noto-core: a desktop font the layout tests lay the windows out in, as scripts/test.sh.
scripts/deps.sh lintian fonts-noto-core
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVLIN_PCH=OFF -DTOVLIN_WERROR=ON \
  -DTOVLIN_DEBIAN_DOCS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --exclude-regex '^House\.')
# The Debian package of this build, with what the package command checks (lintian among it).
rm -f "$build"/tovlin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
scripts/check-package.sh "$(ls "$build"/tovlin_*.deb)"
