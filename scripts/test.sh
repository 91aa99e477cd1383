#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
# weston: a headless Wayland compositor, on which a test starts the program.
# fonts-noto-core: Noto Sans, one of the desktop fonts the windows are laid out in by the layout
# tests (without it, those looks are skipped).
# clang-tidy and clazy (with clang for the headers they precompile): the house checks of bugs and
# of the program's use of Qt (House.tidy, House.clazy).
scripts/deps.sh clang-format clang-tidy clang clazy python3 weston fonts-noto-core
build=${TOVLIN_TEST_BUILD:-build-test}
# Line tables are all a sanitizer's report needs to name files and lines; full debug info
# made the build folder 40 % larger (3.8 GB against 2.7) and its build slower. They are kept
# compressed (-gz), in the objects and in what is linked from them; the sanitizers read them so.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -gz" -DTOVLIN_SANITIZE=ON \
  -DTOVLIN_WERROR=ON -DTOVLIN_SHARED_LIBS=ON
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)"
