#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy, every finding an error) over the program's sources
# but the shared view pieces and the Shell's engine: Support, ScanRules, KeyedArchive, Platform,
# App, the Catalogue, the tool engines and every Views folder (where the lambdas that capture
# `this` and locals live), not the tests. With --clazy it runs clazy instead (the checks that
# scripts/clazy.sh names, in CLAZY_CHECKS) over every file of Sources. Exits 1 when it finds
# something, printing each finding.
#
#   scripts/tidy.sh <build folder> [--clazy] [--shard K/N] [--jobs J] [folder under Sources ...]
#
# It reads the build folder's compile_commands.json. Those are gcc's commands, so each is
# rewritten for clang: the defines, include folders and language standard are kept; warnings,
# sanitizers, debug and gcc-only flags are dropped; gcc's precompiled header is replaced by one
# clang builds from the same header list (in <build>/tidy, once). The files of one folder are
# checked together, as one unit that includes them (they share most of their headers, whose walk
# is nearly all of the time). A unit found clean is remembered by the hash of what it was checked
# with (its files, every header of Sources, its flags, .clang-tidy and clang-tidy's version), so
# a second run checks only what changed. --shard K/N takes every N-th unit from the K-th
# (0-based), so the test command can run the work as N entries beside the other tests;
# clang-tidy runs at a lower priority than they do.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
tidy=${CLANG_TIDY:-clang-tidy}
package=clang-tidy
if [[ " $* " == *" --clazy "* ]]; then
  tidy=${CLAZY_STANDALONE:-clazy-standalone}
  package=clazy
  if [ -z "${CLAZY_CHECKS:-}" ]; then
    echo "tidy: --clazy needs its checks in CLAZY_CHECKS; run it through scripts/clazy.sh" >&2
    exit 2
  fi
fi
if ! command -v "$tidy" >/dev/null; then
  echo "tidy: $tidy not found; install $package (scripts/deps.sh $package)" >&2
  exit 2
fi
if [ $# -lt 1 ]; then
  echo "usage: tidy.sh <build folder> [--clazy] [--shard K/N] [--jobs J] [folder under Sources ...]" >&2
  exit 2
fi
exec python3 - "$repo" "$tidy" "$@" <<'PY'
import concurrent.futures, fcntl, hashlib, json, os, re, shlex, subprocess, sys

repo, tidy, build, *rest = sys.argv[1:]
build = os.path.abspath(build)
shard, jobs, folders, clazy = (0, 1), os.cpu_count() or 1, [], False
while rest:
    arg = rest.pop(0)
    if arg == "--clazy":
        clazy = True
    elif arg == "--shard":
        k, n = rest.pop(0).split("/")
        shard = (int(k), int(n))
    elif arg == "--jobs":
        jobs = int(rest.pop(0))
    else:
        folders.append(arg.strip("/"))
# clang-tidy: the engines and every Views folder; clazy: all of the program's code, since what it
# looks at (connections, signals, lambdas handed to Qt) is in the views and the Shell above all.
tool_folders = [""] if clazy else [
    "Support", "ScanRules", "KeyedArchive", "Platform", "App", "Catalogue", "Browser", "Tables", "FreeUpSpace",
    "MissingFiles", "Compare", "Plugins", "FinalCut", "Manual", "Sidebar", "Shell/Views"]
engine = folders or tool_folders
sources = os.path.join(repo, "Sources")
checks = os.environ.get("CLAZY_CHECKS", "") if clazy else ""

database = os.path.join(build, "compile_commands.json")
if not os.path.exists(database):
    sys.exit(f"tidy: {database} is missing; configure the build first (CMAKE_EXPORT_COMPILE_COMMANDS)")


def engine_file(path):
    relative = os.path.relpath(path, sources)
    if relative.startswith(".."):
        return False
    if not clazy and "/Render/" in "/" + relative:
        return False
    return any(relative.startswith(folder + "/") or not folder for folder in engine)


# What clang takes of gcc's command: defines, include folders, the standard, and the options
# that change what the code means. Everything else is gcc's or only about the object it writes.
def clang_arguments(command):
    words = shlex.split(command)[1:]
    kept, pch = [], None
    i = 0
    while i < len(words):
        word = words[i]
        if word in ("-include", "-isystem", "-I", "-D", "-o", "-c"):
            value = words[i + 1]
            i += 2
            if word == "-include" and value.endswith("cmake_pch.hxx"):
                pch = value
            elif word in ("-include", "-isystem", "-I", "-D"):
                kept += [word, value]
            continue
        if word.startswith(("-D", "-I", "-std=", "-U")) or word in ("-fPIC", "-pthread"):
            kept.append(word)
        i += 1
    return kept, pch


entries = []
for entry in json.load(open(database)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.endswith(".cpp") and engine_file(path):
        arguments, pch = clang_arguments(entry.get("command") or shlex.join(entry["arguments"]))
        entries.append((path, arguments, pch))
entries.sort()

# Nearly all of a file's check time is the walk over the headers it includes (Qt's among them),
# which the files of one folder share: so the files of a folder built with the same flags are
# checked together, as one unit that includes them all (at most `group_size` to a unit, so the
# work still spreads over the cores). Findings still name the file and line they are on. Files
# that cannot be put together (two of them define one name of their own) are checked one by one.
group_size = 8
groups, by_key = [], {}
for path, arguments, pch in entries:
    key = (os.path.dirname(path), tuple(arguments), pch)
    if key not in by_key or len(groups[by_key[key]]) >= group_size:
        by_key[key] = len(groups)
        groups.append([])
    groups[by_key[key]].append((path, arguments, pch))
# Largest units first, dealt in turn, so the shards take about as long as each other.
groups.sort(key=lambda group: (-len(group), group[0][0]))
groups = groups[shard[0]::shard[1]]
if not groups:
    sys.exit(0)

work = os.path.join(build, "clazy" if clazy else "tidy")
os.makedirs(os.path.join(work, "clean"), exist_ok=True)


def digest(*parts):
    h = hashlib.sha256()
    for part in parts:
        h.update(part if isinstance(part, bytes) else part.encode())
        h.update(b"\0")
    return h.hexdigest()


version = subprocess.run([tidy, "--version"], capture_output=True, text=True).stdout
config = checks.encode() if clazy else open(os.path.join(repo, ".clang-tidy"), "rb").read()
headers = hashlib.sha256()
for folder, _, names in sorted(os.walk(sources)):
    for name in sorted(names):
        if name.endswith(".h"):
            path = os.path.join(folder, name)
            headers.update(path.encode() + b"\0" + open(path, "rb").read())
headers = headers.hexdigest()


# gcc's precompiled header cannot be read by clang; clang's own is built from the same header,
# once per set of flags, under a lock, since several shards may ask for it at once.
def clang_pch(hxx, arguments):
    # Only what the header list reads: Qt's defines, the system folders and the standard.
    common, i = [], 0
    while i < len(arguments):
        if arguments[i] == "-isystem":
            common += arguments[i:i + 2]
            i += 2
            continue
        if re.match(r"-DQT_|-std=|-fPIC$", arguments[i]):
            common.append(arguments[i])
        i += 1
    key = digest(version, open(hxx, "rb").read(), *common)[:16]
    header = os.path.join(work, f"pch-{key}.hxx")
    output = header + ".pch"
    with open(os.path.join(work, "pch.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(output):
            text = open(hxx).read().replace("#pragma GCC system_header", "")
            open(header, "w").write(text)
            compiler = os.path.join(os.path.dirname(os.path.realpath(subprocess.run(
                ["sh", "-c", "command -v clang-tidy || command -v clang++"], capture_output=True,
                text=True).stdout.strip())), "clang++")
            if not os.path.exists(compiler):
                return ["-include", header]
            made = subprocess.run([compiler, "-x", "c++-header", *common, header, "-o", output + ".part"],
                                  capture_output=True, text=True)
            if made.returncode != 0:
                return ["-include", header]
            os.replace(output + ".part", output)
    return ["-include-pch", output, "-include", header]


def run_tidy(path, arguments, pch):
    extra = clang_pch(pch, arguments) if pch else []
    if clazy:
        # clazy's findings are compiler warnings on standard error, and it exits 0 with them. Its
        # notes on connections it could not follow (scripts/clazy.sh says which) are not findings.
        run = subprocess.run([tidy, f"--checks={checks}", "--header-filter=/Sources/", path, "--", *arguments, *extra],
                             capture_output=True, text=True)
        findings = [line for line in run.stderr.splitlines() if re.search(r"warning: .*\[-Wclazy-", line)]
        status = 1 if run.returncode != 0 or findings else 0
        return status, run.stderr.strip() if status else ""
    run = subprocess.run([tidy, "--quiet", path, "--", *arguments, *extra], capture_output=True, text=True)
    report = "\n".join(line for line in run.stdout.splitlines() if line.strip())
    if run.returncode != 0 and not report:
        report = run.stderr
    return run.returncode, report


def check(group):
    _, arguments, pch = group[0]
    paths = [path for path, _, _ in group]
    key = digest(version, config, headers, *paths, *(open(path, "rb").read() for path in paths), *arguments,
                 pch or "")
    marker = os.path.join(work, "clean", key)
    if os.path.exists(marker):
        return len(paths), 0, ""
    if len(paths) == 1:
        status, report = run_tidy(paths[0], arguments, pch)
    else:
        # The unit lies in the build folder, below the .clang-tidy of the sources.
        unit = os.path.join(work, "units", key[:16] + ".cpp")
        os.makedirs(os.path.dirname(unit), exist_ok=True)
        with open(unit, "w") as out:
            out.writelines(f'#include "{path}"\n' for path in paths)
        status, report = run_tidy(unit, arguments, pch)
        os.remove(unit)
        if status != 0 and ("clang-diagnostic-error" in report or (clazy and " error: " in report)):
            failures = [result for result in (run_tidy(path, arguments, pch) for path in paths) if result[0] != 0]
            status = 1 if failures else 0
            report = "\n".join(text for _, text in failures)
    if status == 0:
        open(marker, "w").close()
    return len(paths), status, report


# Below the tests that run beside it: they wait on timers and children, and must not be late.
os.nice(10)
failed, checked = 0, 0
with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
    for count, status, report in pool.map(check, groups):
        checked += count
        if status != 0:
            failed += 1
            print(report, flush=True)
if failed:
    if clazy:
        print(f"clazy: findings in {failed} groups of the {checked} files checked; fix them or, where a finding is "
              "wrong, say why beside its check in scripts/clazy.sh", file=sys.stderr)
    else:
        print(f"tidy: findings in {failed} groups of the {checked} files checked; fix them or, where a finding is "
              "wrong, say why in a NOLINT(check-name) comment on its line", file=sys.stderr)
    sys.exit(1)
print(f"{'clazy' if clazy else 'tidy'}: {checked} files clean")
PY
