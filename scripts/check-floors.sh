#!/usr/bin/env bash
# Holds the plan of the house: an include never runs from a lower floor to a higher one, and
# engine code (every floor below the shared view pieces, and the Shell's own engine) never
# includes a Qt Gui or Qt Widgets header; and each test stands beside its subject. Prints each
# violation and exits 1 when there is one.
#
# An include names its file from Sources/ (or, in a test, from the repository's root); one
# with a "." or ".." folder ("../Shell/X.h", "./X.h") is refused, since its floor would depend
# on where the includer stands. Every quoted include is looked up as the compiler looks it up
# (the includer's folder first, then Sources and the root), so an include by
# a bare or partial name ("Views/X.h" from Browser/) is held to the floor of the file it
# reaches.
#
# Floors, from the ground up (a folder may include its own floor and the ones below it):
#   0  Support, ScanRules, KeyedArchive   (each includes only itself)
#   1  Platform
#   2  App
#   3  Catalogue, whose folders stand on floors of their own, in this order: Logs (the error,
#      activity and UI logs, which stand on Platform and Support alone), Records, Reader, Store,
#      Scan
#   4  tool engines, in this order: Browser, Tables, FreeUpSpace, MissingFiles, Compare, Plugins,
#      FinalCut, Manual, Sidebar (a tool's engine may include the engine of a tool before it; the
#      main tables stand on the browser's search vocabulary, the sidebar on the update request)
#      Manual/Render, the manual's page laid out with Qt Gui (no widgets), stands above the
#      tool engines and below Widgets
#   5  Widgets, which stands on the Catalogue and below and never includes a tool's engine:
#      what it paints for a tool is a value from App or the Catalogue
#   6  tool views (<Tool>/Views), in the same order
#   7  Shell (the composition root) and main.cpp
#
# Tests: a test under Tests/<Subject>/ (its subject named as the floors above name it:
# Tests/Catalogue/Store is the Catalogue's store, Tests/Browser/Views the browser's views,
# Tests/Support the Support library's) includes its subject's floor and the floors below it, by
# the same rules, and besides them only the test helpers: the fakes (Tests/Fakes), the harness
# (Tests/Harness) and the fixtures (Tests/Fixtures); never another subject's tests. The helpers
# may include any floor (they stand in for it) and one another, but no subject's tests. Exempt:
# the picture programs (*Shot.cpp), which show the whole main window on purpose, and the
# benchmarks (bench/, not read).
#
# Usage: check-floors.sh [source root [tests root]]   (default: the Sources and Tests folders
# beside this script; the tests are read when their folder is there)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
sources="${1:-$here/../Sources}"
sources="$(cd "$sources" && pwd)"
tests="${2:-$sources/../Tests}"
if [ -d "$tests" ]; then
    tests="$(cd "$tests" && pwd)"
else
    tests=""
fi

tools=(Browser Tables FreeUpSpace MissingFiles Compare Plugins FinalCut Manual Sidebar)
catalogue=(Logs Records Reader Store Scan)

# The floor of every folder ("Catalogue/Store", "Browser/Views", ...), as a number that orders
# every folder.
declare -A rank_of=(
    [Support]=0 [ScanRules]=1 [KeyedArchive]=2 [Platform]=10 [App]=20
    [Manual/Render]=49 [Widgets]=50 [Shell]=70 [main.cpp]=70
)
for i in "${!catalogue[@]}"; do
    rank_of[Catalogue/${catalogue[$i]}]=$((30 + i))
done
for i in "${!tools[@]}"; do
    rank_of[${tools[$i]}]=$((40 + i))
    rank_of[${tools[$i]}/Views]=$((60 + i))
done

# Sets `folder` to the folder name of a source file's own floor, from its path below the
# source root ("" when it lies in none). No subshell: this runs once per file.
folder_of() {
    local rel="$1" first after
    case "$rel" in
    main.cpp) folder=main.cpp ;;
    */*)
        first="${rel%%/*}"
        after="${rel#*/}"
        if [ "${after%%/*}" = "Views" ] && [ "$first" != "Shell" ]; then
            folder="$first/Views"
        elif [ "$first" = "Manual" ] && [ "${after%%/*}" = "Render" ]; then
            folder="Manual/Render"
        elif [ "$first" = "Catalogue" ]; then
            folder="Catalogue/${after%%/*}"
        else
            folder="$first"
        fi
        ;;
    *) folder="" ;;
    esac
}

# Sets `resolved` to the file of ours that a quoted include of `inc` in `file` reaches, looked
# up in the order the compiler does, or "" when it reaches none of ours (a Qt header, a
# generated file).
root="$(dirname "$sources")"
resolve_include() {
    local dir
    resolved=""
    for dir in "${file%/*}" "$sources" "$root"; do
        if [ -f "$dir/$inc" ]; then
            resolved="$dir/$inc"
            return
        fi
    done
}

# Sets `target` to the floor of the file `resolved` names ("" for none): a folder of Sources as
# folder_of() names it, or "test:<subject>" for a file below the tests root.
floor_of_resolved() {
    target=""
    case "$resolved" in
    "$sources"/*)
        folder_of "${resolved#"$sources"/}"
        target="$folder"
        ;;
    "$tests"/*)
        if [ -n "$tests" ]; then
            subject_of "${resolved#"$tests"/}"
            target="test:$subject"
        fi
        ;;
    esac
}

# True when an include climbs with a "." or ".." folder.
relative_re='(^|/)\.\.?(/|$)'

# Qt Gui and Widgets headers by their include names, from the installed Qt.
qt_headers="$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)"
if [ -z "$qt_headers" ] || [ ! -d "$qt_headers/QtGui" ]; then
    qt_headers=/usr/include/x86_64-linux-gnu/qt6
fi
declare -A gui_header=()
for module in QtGui QtWidgets QtOpenGL QtOpenGLWidgets QtSvgWidgets QtPrintSupport; do
    [ -d "$qt_headers/$module" ] || continue
    gui_header[$module]=1
    while IFS= read -r name; do
        gui_header[$name]=1
        gui_header[$module/$name]=1
    done < <(ls "$qt_headers/$module")
done
if [ "${#gui_header[@]}" -lt 10 ]; then
    echo "check-floors: the Qt Gui headers were not found under $qt_headers" >&2
    exit 2
fi

# Every include line of the files listed on standard input, as "path:line:text", read by one
# grep rather than line by line in the shell.
include_lines() {
    xargs -r -d '\n' grep -nH -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' || true
}

violations=0

# Splits one line of include_lines() into `file`, `lineno`, `kind` ('"' or '<') and `inc`;
# false for a line that names nothing.
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"<])([^\">]+)[\">]'
parse_hit() {
    local hit="$1" rest line
    file="${hit%%:*}"
    rest="${hit#*:}"
    lineno="${rest%%:*}"
    line="${rest#*:}"
    [[ "$line" =~ $include_re ]] || return 1
    kind="${BASH_REMATCH[1]}"
    inc="${BASH_REMATCH[2]}"
}

# Reports an include of `inc` at `where` ("path:line") by code of the floor `own` that reaches
# a file on the floor `target` and climbs a floor, or leaves a ground-floor library; `who` is
# how the report names the includer ("App includes", "the tests of App include").
check_floor() {
    local own="$1" who="$2" where="$3" inc="$4" target="$5" target_rank own_rank
    [ -n "$target" ] || return 0
    target_rank="${rank_of[$target]:-}"
    [ -n "$target_rank" ] || return 0
    own_rank="${rank_of[$own]}"
    if [ "$target_rank" -gt "$own_rank" ]; then
        echo "$where: $who \"$inc\" from the higher floor $target"
        violations=$((violations + 1))
    elif [ "$own" = Widgets ] && [ "$target_rank" -ge 40 ] && [ "$target_rank" -lt 50 ]; then
        echo "$where: $who \"$inc\" from the tool engine $target; move what it needs to App"
        violations=$((violations + 1))
    elif [ "$own_rank" -lt 10 ] && [ "$target" != "$own" ]; then
        echo "$where: $who \"$inc\"; the ground-floor libraries stand alone"
        violations=$((violations + 1))
    fi
}

# The test helpers' folders.
declare -A helper_folder=([Fakes]=1 [Harness]=1 [Fixtures]=1)

# Sets `subject` to the subject of a path below the tests root: a floor's folder name,
# "helper" for the fakes, harness and fixtures, or "" for a place that is neither.
subject_of() {
    local rel="$1" first after
    first="${rel%%/*}"
    after="${rel#*/}"
    if [ "$rel" = "$first" ]; then
        subject=""
    elif [ -n "${helper_folder[$first]:-}" ]; then
        subject=helper
    elif [ "${after%%/*}" = "Views" ] && [ "$after" != "${after#*/}" ] && [ -n "${rank_of[$first/Views]:-}" ]; then
        subject="$first/Views"
    elif [ "$first" = "Manual" ] && [ "${after%%/*}" = "Render" ] && [ "$after" != "${after#*/}" ]; then
        subject="Manual/Render"
    elif [ "$first" = "Catalogue" ] && [ "$after" != "${after#*/}" ] && [ -n "${rank_of[Catalogue/${after%%/*}]:-}" ]; then
        subject="Catalogue/${after%%/*}"
    elif [ -n "${rank_of[$first]:-}" ] && [ "$first" != main.cpp ]; then
        subject="$first"
    else
        subject=""
    fi
}

# Reports `inc` at `where` when it names a Qt Gui or Widgets header, which engine code never
# includes (quoted or not: a quoted name the compiler does not find beside the includer is
# looked up on the same path).
check_gui() {
    local where="$1"
    if [ -n "${gui_header[$inc]:-}" ]; then
        echo "$where: engine code includes the Qt Gui/Widgets header $inc"
        violations=$((violations + 1))
    fi
}

# ---- Sources ----------------------------------------------------------------------------------

declare -A engine_file=() own_of=()
while IFS= read -r file; do
    rel="${file#"$sources"/}"
    folder_of "$rel"
    own="$folder"
    if [ -z "$own" ] || [ -z "${rank_of[$own]:-}" ]; then
        echo "$rel: lies in no known floor ($own)"
        violations=$((violations + 1))
        continue
    fi
    own_of[$file]="$own"
    # Engine code: everything below Widgets, and the Shell's files outside its Views folder.
    if [ "${rank_of[$own]}" -lt 50 ] && [ "$own" != Manual/Render ]; then
        engine_file[$file]=1
    elif [ "$own" = Shell ] && [[ "$rel" != Shell/Views/* ]]; then
        engine_file[$file]=1
    fi
done < <(find "$sources" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

while IFS= read -r hit; do
    parse_hit "$hit" || continue
    own="${own_of[$file]:-}"
    [ -n "$own" ] || continue
    rel="${file#"$sources"/}"
    if [[ "$inc" =~ $relative_re ]]; then
        echo "$rel:$lineno: \"$inc\" climbs with a relative path; name the file from Sources/"
        violations=$((violations + 1))
        continue
    fi
    resolved=""
    if [ "$kind" = '"' ]; then
        resolve_include
    fi
    if [ -z "$resolved" ]; then
        # Not ours: a header of Qt or another library, found on the include path.
        if [ -n "${engine_file[$file]:-}" ]; then
            check_gui "$rel:$lineno"
        fi
        continue
    fi
    floor_of_resolved
    case "$target" in
    test:*)
        echo "$rel:$lineno: program code includes the test file \"$inc\""
        violations=$((violations + 1))
        continue
        ;;
    esac
    check_floor "$own" "$own includes" "$rel:$lineno" "$inc" "$target"
done < <(find "$sources" -type f \( -name '*.h' -o -name '*.cpp' \) | sort | include_lines)

# ---- Tests ------------------------------------------------------------------------------------

if [ -n "$tests" ]; then
    declare -A subject_of_file=()
    while IFS= read -r file; do
        rel="${file#"$tests"/}"
        subject_of "$rel"
        if [ -z "$subject" ]; then
            echo "Tests/$rel: lies in no subject's folder and in none of the helpers'"
            violations=$((violations + 1))
            continue
        fi
        subject_of_file[$file]="$subject"
    done < <(find "$tests" -type f \( -name '*.h' -o -name '*.cpp' \) ! -name '*Shot.cpp' | sort)

    while IFS= read -r hit; do
        parse_hit "$hit" || continue
        own="${subject_of_file[$file]:-}"
        [ -n "$own" ] || continue
        rel="Tests/${file#"$tests"/}"
        if [[ "$inc" =~ $relative_re ]]; then
            echo "$rel:$lineno: \"$inc\" climbs with a relative path; name the file from the root or Sources/"
            violations=$((violations + 1))
            continue
        fi
        [ "$kind" = '"' ] || continue
        resolve_include
        floor_of_resolved
        case "$target" in
        "") continue ;;
        test:*)
            subject="${target#test:}"
            if [ "$subject" = helper ] || { [ "$subject" = "$own" ] && [ "$own" != helper ]; }; then
                continue
            fi
            if [ "$own" = helper ]; then
                echo "$rel:$lineno: a test helper includes \"$inc\", a subject's tests"
            else
                echo "$rel:$lineno: the tests of $own include \"$inc\", another subject's tests (${subject:-none})"
            fi
            violations=$((violations + 1))
            continue
            ;;
        esac
        [ "$own" != helper ] || continue
        check_floor "$own" "the tests of $own include" "$rel:$lineno" "$inc" "$target"
    done < <(find "$tests" -type f \( -name '*.h' -o -name '*.cpp' \) ! -name '*Shot.cpp' | sort | include_lines)
fi

if [ "$violations" -gt 0 ]; then
    echo "check-floors: $violations violation(s)"
    exit 1
fi
echo "check-floors: every include keeps to the floors"
