#!/usr/bin/env bash
# Holds the floors check to what it claims: in a copy of the tree (the sources and tests it
# reads, nothing else) each kind of fault is planted in turn, as a file of its own, and the check
# must fail with a message that names the planted file and says what is wrong; the copy without
# a planted fault must pass. A fault the check lets through is printed with what it printed.
#
# Usage: check-floors-test.sh   (the check and the tree beside this script)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
check="$repo/scripts/check-floors.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$repo" && find Sources Tests -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
    xargs -0 cp --parents -t "$work")
sources="$work/Sources"

# The first header of a folder of the copy, named from `from` ("Catalogue/Store/Catalog.h"), so
# the faults include files that exist whatever the folders hold today.
header_in() {
    local folder="$1" from="$2" found
    found="$(find "$folder" -maxdepth 1 -name '*.h' | sort | head -n 1)"
    if [ -z "$found" ]; then
        echo "check-floors-test: no header in $folder to include" >&2
        exit 2
    fi
    echo "${found#"$from"/}"
}

failures=0
run_check() {
    set +e
    output="$("$check" "$work/Sources" "$work/Tests" 2>&1)"
    status=$?
    set -e
}

run_check
if [ "$status" -ne 0 ]; then
    echo "FAIL: the clean copy of the tree does not pass the check:"
    echo "$output"
    failures=$((failures + 1))
fi

# plant NAME FILE EXPECTED LINE...: writes LINE... into FILE (below the copy; a new file), runs
# the check, and expects it to fail with a line that starts with FILE as the check names it and
# contains EXPECTED.
plant() {
    local name="$1" file="$2" expected="$3" shown
    shift 3
    mkdir -p "$(dirname "$work/$file")"
    printf '%s\n' "$@" >"$work/$file"
    run_check
    rm -f "$work/$file"
    shown="${file#Sources/}"
    if [ "$status" -eq 0 ]; then
        echo "FAIL: $name: the check passed"
        failures=$((failures + 1))
    elif ! grep -qF -- "$shown" <<<"$output" ||
        ! grep -F -- "$shown" <<<"$output" | grep -qF -- "$expected"; then
        echo "FAIL: $name: no line names $shown with \"$expected\"; the check said:"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

store_header="$(header_in "$sources/Catalogue/Store" "$sources")"
scan_header="$(header_in "$sources/Catalogue/Scan" "$sources")"
records_header="$(header_in "$sources/Catalogue/Records" "$sources")"
reader_header="$(header_in "$sources/Catalogue/Reader" "$sources")"
view_header="$(header_in "$sources/Browser/Views" "$sources")"
shell_view_header="$(header_in "$sources/Shell/Views" "$sources")"
app_header="$(header_in "$sources/App" "$sources")"
compare_header="$(header_in "$sources/Compare" "$sources")"
support_header="$(header_in "$sources/Support" "$sources")"
harness_header="$(header_in "$work/Tests/Harness" "$work")"
reader_test_header="$(header_in "$work/Tests/Catalogue/Reader" "$work")"

plant "an include that climbs with ../" Sources/Catalogue/Scan/Planted.cpp "climbs" \
    "#include \"../../Shell/Views/${shell_view_header##*/}\""
plant "an include that starts with ./" Sources/App/Planted.cpp "climbs" \
    "#include \"./${app_header##*/}\""
plant "an include that climbs in its middle" Sources/Browser/Planted.cpp "climbs" \
    "#include \"Browser/../$view_header\""
plant "the records including the store" Sources/Catalogue/Records/Planted.h \
    "higher floor Catalogue/Store" "#include \"$store_header\""
plant "the reader including the scan" Sources/Catalogue/Reader/Planted.cpp \
    "higher floor Catalogue/Scan" "#include \"$scan_header\""
plant "the store including the scan" Sources/Catalogue/Store/Planted.cpp \
    "higher floor Catalogue/Scan" "#include \"$scan_header\""
plant "the logs including the records" Sources/Catalogue/Logs/Planted.h \
    "higher floor Catalogue/Records" "#include \"$records_header\""
plant "an engine including a view" Sources/Browser/Planted.cpp \
    "higher floor Browser/Views" "#include \"$view_header\""
plant "an engine including a view by the name beside it" Sources/Browser/Planted.cpp \
    "higher floor Browser/Views" "#include \"${view_header#Browser/}\""
plant "a lower floor including a higher one" Sources/Platform/Planted.cpp \
    "higher floor App" "#include \"$app_header\""
plant "the catalogue including a tool's engine" Sources/Catalogue/Scan/Planted.cpp \
    "higher floor Compare" "#include \"$compare_header\""
plant "an engine including a later tool's engine" Sources/Browser/Planted.cpp \
    "higher floor Compare" "#include \"$compare_header\""
plant "an engine including Qt Widgets" Sources/Catalogue/Reader/Planted.cpp \
    "Qt Gui/Widgets header" "#include <QWidget>"
plant "an engine including Qt Widgets by its module" Sources/Compare/Planted.cpp \
    "Qt Gui/Widgets header" "#include <QtWidgets/QTreeView>"
plant "an engine including Qt Gui in quotes" Sources/App/Planted.h \
    "Qt Gui/Widgets header" "#include \"QPainter\""
plant "the Shell's engine including Qt Widgets" Sources/Shell/Planted.cpp \
    "Qt Gui/Widgets header" "#include <QWidget>"
plant "the shared view pieces including a tool's engine" Sources/Widgets/Planted.h \
    "tool engine Compare" "#include \"$compare_header\""
plant "a ground-floor library including another" Sources/ScanRules/Planted.h \
    "stand alone" "#include \"$support_header\""
plant "program code including a test file" Sources/Shell/Planted.cpp \
    "test file" "#include \"$harness_header\""
plant "a file in no known floor" Sources/Nowhere/Planted.h "no known floor" "#pragma once"
plant "a test including a floor above its subject's" Tests/Catalogue/Records/PlantedTest.cpp \
    "the tests of Catalogue/Records" "#include \"$reader_header\""
plant "a test including a view from an engine's tests" Tests/Browser/PlantedTest.cpp \
    "higher floor Browser/Views" "#include \"$view_header\""
plant "a test that climbs with ../" Tests/Browser/PlantedTest.cpp "climbs" \
    "#include \"../Harness/${harness_header##*/}\""
plant "a test including another subject's tests" Tests/App/PlantedTest.cpp \
    "another subject's tests" "#include \"$reader_test_header\""
plant "a test helper including a subject's tests" Tests/Harness/Planted.h \
    "a test helper includes" "#include \"$reader_test_header\""
plant "a test in no subject's folder" Tests/Elsewhere/PlantedTest.cpp "no subject's folder" \
    "#pragma once"

if [ "$failures" -gt 0 ]; then
    echo "check-floors-test: $failures case(s) failed"
    exit 1
fi
echo "check-floors-test: the check catches every planted fault and passes the clean tree"
