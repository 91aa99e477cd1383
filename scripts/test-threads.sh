#!/usr/bin/env bash
# Builds the tests of the catalogue, the browser and the missing-files tool with ThreadSanitizer
# and runs them: the scan, the search and the missing-files walk share state across the work
# pool, and AddressSanitizer does not see a race. A separate build folder (build-threads), as
# the two sanitizers cannot share one; only those three programs and what they link are built.
#
#   scripts/test-threads.sh            TOVLIN_THREADS_BUILD=<folder> picks another folder
#
# Qt's own library is not built with ThreadSanitizer; scripts/tsan.supp names the reports whose
# ordering comes from Qt's synchronisation, which it cannot see.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOVLIN_THREADS_BUILD:-build-threads}
jobs=${TOVLIN_THREADS_JOBS:-$(nproc)}
programs=(catalogue_tests browser_tests missingfiles_tests)
# -O1: ThreadSanitizer's checks cost less on optimised code, and the reports keep their lines.
# Warnings are the test command's gate; optimised code warns differently, so they stay warnings.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -gz -O1" \
  -DTOVLIN_SANITIZE=thread -DTOVLIN_SHARED_LIBS=ON -DTOVLIN_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${programs[@]}"
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
cd "$build"
labels=$(IFS='|'; echo "${programs[*]}")
ctest --output-on-failure --parallel "$jobs" --label-regex "^($labels)\$"
