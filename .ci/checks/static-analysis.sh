#!/bin/bash
# Static analysis of the project's own code: clang-tidy with the checks in
# .clang-tidy (tests/.clang-tidy for the tests) and cppcheck, over every
# translation unit. Any finding fails the check.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
    echo "static analysis: $*" >&2
    exit 1
}

tools/install-packages clang-tidy cppcheck
clang-tidy --version | grep -i version
cppcheck --version

# The compilation database of the default build names every source file
# with its flags; nothing needs to be built.
cmake --preset default >/dev/null
database=build/default/compile_commands.json
[ -f "$database" ] || fail "no $database after configuring the default preset"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The project's translation units, in a compilation database of their own:
# what the default build lists inside the source tree (the program, its
# libraries, the unit tests, the benchmark), and the fuzz targets, which
# only the clang fuzz preset builds, with the console library's flags. The
# benchmark's malloc shim is left out: it replaces the C library's allocator
# and so must define names reserved to it.
mkdir "$work/db"
python3 - "$database" "$(pwd)" "$work/db" <<'PYTHON'
import glob, json, os, sys
database, root, out = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]

def inside(path, folder):
    return path.startswith(os.path.join(root, folder, ""))

entries, model = [], None
for entry in json.load(open(database)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if not inside(path, "") or inside(path, "build") or path.endswith("/bench/heap_count.cpp"):
        continue
    entries.append(entry)
    if model is None and inside(path, "console"):
        model = entry
if model is None:
    sys.exit("static analysis: no console library in the compilation database")
for source in sorted(glob.glob(os.path.join(root, "fuzz", "*.cpp"))):
    fuzz = dict(model, file=source, command=model["command"].replace(model["file"], source))
    fuzz.pop("output", None)
    entries.append(fuzz)
with open(os.path.join(out, "compile_commands.json"), "w") as f:
    json.dump(entries, f, indent=1)
with open(os.path.join(out, "files"), "w") as f:
    f.write("".join(entry["file"] + "\n" for entry in entries))
PYTHON
files="$work/db/files"
[ -s "$files" ] || fail "the compilation database lists no project files"
jobs=$(nproc)

echo "-- clang-tidy ($(wc -l <"$files") files)"
# Each file's findings go to a log of their own so that parallel runs do
# not interleave them.
mkdir "$work/tidy"
tidy_status=0
# shellcheck disable=SC2016 # the inner shell expands its own arguments
xargs -P "$jobs" -I{} sh -c '
    log="$2/$(echo "$1" | tr / _).log"
    clang-tidy -p "$3" --quiet "$1" >"$log" 2>&1 ||
        touch "$log.failed"
' sh {} "$work/tidy" "$work/db" <"$files" || tidy_status=$?
for log in "$work"/tidy/*.log; do
    [ -e "$log.failed" ] || continue
    # The findings only, without clang-tidy's counts of what it hid.
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=' "$log" || true
    tidy_status=1
done

echo "-- cppcheck"
# missingIncludeSystem: cppcheck does not read the system's headers; its
#   library files (posix, googletest) describe what matters of them.
# useStlAlgorithm: it proposes std::transform and the like for plain
#   range-for loops, a matter of taste and never a fault.
cppcheck_status=0
cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --project="$work/db/compile_commands.json" --library=posix --library=googletest \
    --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
    -j "$jobs" --quiet --template='{file}:{line}:{column}: {severity}: {message} [{id}]\n{code}' \
    || cppcheck_status=$?

status=0
[ "$tidy_status" -eq 0 ] || { echo "static analysis: clang-tidy reports findings (above)" >&2; status=1; }
[ "$cppcheck_status" -eq 0 ] || { echo "static analysis: cppcheck reports findings (above)" >&2; status=1; }
[ "$status" -ne 0 ] || echo "static analysis passed"
exit "$status"
