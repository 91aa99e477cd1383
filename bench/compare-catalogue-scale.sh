#!/usr/bin/env bash
# Two builds of the program side by side on large catalogues: bench_catalogue_scale of each
# build, with the tovlin of its own build, on the same inputs. For each size the builds take
# turns (the earlier one first), each in a process of its own; the lines of each are printed
# under the build's name, then every figure of both builds in one table: before, after,
# after/before, and whether the later build meets the figure's goal. Never fails on speed.
#
#   bench/compare-catalogue-scale.sh BEFORE_BUILD AFTER_BUILD [SIZES] [TREE_FOLDER] [ROUNDS] [PARTS]
#
# The builds are Release build folders that hold bench/bench_catalogue_scale (with
# bench_scan, bench_window_actions and libbench_start_probe.so beside it) and
# Sources/tovlin; the benchmarks' sources must be the same in both (copy bench/ into
# the earlier tree before building it), so that only the program differs. SIZES (default
# 2000,8000) are run one at a time; TREE_FOLDER (default /work/scratch/bench/scale) keeps the
# catalogues and the scans' trees between runs, shared by both builds; ROUNDS (default 1) is
# --rounds; PARTS (default start,scan) is --parts. Without a display the script puts the
# programs on a virtual one (xvfb-run), so that the window's answers to pings can be timed.
set -euo pipefail

usage='usage: compare-catalogue-scale.sh BEFORE_BUILD AFTER_BUILD [SIZES] [TREE_FOLDER] [ROUNDS] [PARTS]'
before=$(realpath "${1:?$usage}")
after=$(realpath "${2:?$usage}")
sizes=${3:-2000,8000}
tree=${4:-/work/scratch/bench/scale}
rounds=${5:-1}
parts=${6:-start,scan}

for build in "$before" "$after"; do
  for path in bench/bench_catalogue_scale bench/bench_scan bench/bench_window_actions bench/libbench_start_probe.so \
              Sources/tovlin; do
    [ -e "$build/$path" ] || { echo "missing: $build/$path" >&2; exit 2; }
  done
done

if [ -z "${DISPLAY:-}" ] && [ -z "${COMPARE_ON_VIRTUAL_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  COMPARE_ON_VIRTUAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$tree"

IFS=, read -r -a list <<<"$sizes"
for size in "${list[@]}"; do
  for name in before after; do
    build=$before
    [ $name = after ] && build=$after
    echo "==== $size libraries, $name ($build)"
    "$build/bench/bench_catalogue_scale" --sizes "$size" --tree "$tree" --rounds "$rounds" --parts "$parts" \
      --tovlin "$build/Sources/tovlin" >"$out/$name-$size.txt" || echo "(the run of $name ended badly)"
    grep -v '^@figure\|^goals:\|^  [0-9]* libraries, ' "$out/$name-$size.txt" || true
  done
done

# One table: each figure of both builds, keyed by size and name.
echo
echo "==== before, after, after/before, and the after build against the goal"
printf '%7s  %-92s %10s %10s %7s  %s\n' size figure before after ratio goal
for size in "${list[@]}"; do
  # The after build's lines give the order and the words; a figure only the before build has
  # is listed after them.
  cat "$out/after-$size.txt" "$out/before-$size.txt" 2>/dev/null | grep '^@figure' | awk '!seen[$2" "$3]++' |
    while read -r _ fsize key _ _ what; do
      # A figure one build lacks (a newer benchmark's) is "-" there, not the end of the table.
      b=$(grep "^@figure $fsize $key " "$out/before-$size.txt" 2>/dev/null | head -1 | cut -d' ' -f4 || true)
      a=$(grep "^@figure $fsize $key " "$out/after-$size.txt" 2>/dev/null | head -1 | cut -d' ' -f4 || true)
      goal=$(grep "^@figure $fsize $key " "$out/after-$size.txt" 2>/dev/null | head -1 | cut -d' ' -f5 || true)
      ratio=$(awk -v a="${a:--}" -v b="${b:--}" 'BEGIN { if (a != "-" && b != "-" && b + 0 > 0) printf "%.2f", a / b; else print "-" }')
      case $goal in met) goal=met ;; not-met) goal="not met" ;; *) goal="" ;; esac
      printf '%7s  %-92s %10s %10s %7s  %s\n' "$fsize" "$what" "${b:--}" "${a:--}" "$ratio" "$goal"
    done
done
