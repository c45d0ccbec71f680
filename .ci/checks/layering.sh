#!/bin/bash
# The layering of the program's folders, read from their #include lines.
# Dependencies point one way: app -> interview -> form, record, console;
# form -> record, console; inside console/, the dialogue -> editor/ and
# terminal/; editor/ is pure. The unit tests, the fuzz targets and the
# benchmark build on the program and on nothing of one another; the program
# includes none of them and holds no code for them. The check fails when a
# file includes one of ours from a folder its own may not use, when editor/
# includes a header of the operating system, when the program names a test
# framework or a test-only switch, and when two units (a .cpp and its .hpp),
# or two folders, include each other, directly or round a longer circle. A
# header hands on what it includes: reaching a folder through another
# folder's header counts as including from it.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-packages python3

python3 - <<'PYTHON'
import os, re, sys

# What each folder may include of ours besides itself. A folder that holds
# sources and is not listed here fails the check until it gets its place.
program = {"console/editor", "console/terminal", "console", "record", "form", "interview", "app"}
allowed = {
    "console/editor": set(),
    "console/terminal": {"console/editor"},
    "console": {"console/editor", "console/terminal"},
    "record": set(),
    "form": {"record", "console", "console/editor"},
    "interview": {"form", "record", "console", "console/editor", "console/terminal"},
    "app": {"interview", "form", "record", "console", "console/editor", "console/terminal"},
    # Built on the program, each for itself: a fuzz target is no test's
    # helper, and the benchmark's figures use no test code.
    "tests/unit": program,
    "fuzz": program,
    "bench": program,
}
assert program <= allowed.keys()
# The pure part reaches no operating-system interface: only the one
# terminal part (and the dialogue's own file handling) may.
os_headers = re.compile(r"^(unistd\.h|termios\.h|fcntl\.h|poll\.h|signal\.h|csignal|sys/.*)$")
# The program holds no code for its tests: no test framework, no test-only
# switch (a macro, an environment variable) that a test would set.
test_only = re.compile(r"\b(gtest|gmock|FRIEND_TEST|MVGEN_TEST\w*|FUZZING_BUILD_MODE\w*|"
                       r"LLVMFuzzer\w*)\b|^\s*#\s*if.*\b\w*TEST\w*\b")
top_folders = {"console", "record", "form", "interview", "app", "tests", "fuzz", "bench"}
include_line = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

def folder_of(path):
    return os.path.dirname(path)

def unit_of(path):
    return os.path.splitext(path)[0]

sources = []
for top in sorted(top_folders):
    for directory, _, names in os.walk(top):
        for name in sorted(names):
            if name.endswith((".cpp", ".hpp", ".h")):
                sources.append(os.path.join(directory, name))

problems = []
unit_edges, folder_edges = {}, {}
included = {}  # each file's includes of ours: (where, the file included)
for source in sources:
    folder = folder_of(source)
    if folder not in allowed:
        problems.append(f"{source}: the folder {folder}/ has no place in the layering "
                        "(give it one in .ci/checks/layering.sh)")
        continue
    with open(source, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if folder in program and test_only.search(line):
                problems.append(f"{source}:{number}: test-only code in the program: "
                                f"{line.strip()}")
            match = include_line.match(line)
            if not match:
                continue
            quote, name = match.groups()
            where = f"{source}:{number}: #include {quote}{name}{'>' if quote == '<' else quote}"
            if os.path.isfile(name):
                target = os.path.normpath(name)
            elif quote == '"' and os.path.isfile(os.path.join(folder, name)):
                target = os.path.normpath(os.path.join(folder, name))
            elif quote == '"':
                problems.append(f"{where}: names no file of ours (include ours by their path "
                                "from the source root)")
                continue
            else:
                if folder == "console/editor" and os_headers.match(name):
                    problems.append(f"{where}: console/editor/ is pure and touches no "
                                    "operating-system interface")
                continue
            target_folder = folder_of(target)
            if target_folder != folder and target_folder not in allowed[folder]:
                problems.append(f"{where}: {folder}/ may not include from {target_folder}/")
            included.setdefault(source, []).append((where, target))
            if unit_of(target) != unit_of(source):
                unit_edges.setdefault(unit_of(source), set()).add(unit_of(target))
            if target_folder != folder:
                folder_edges.setdefault(folder, set()).add(target_folder)

def reached_through(header):
    """Every header that including `header` brings in: it, and what it
    includes, round any number of steps."""
    seen, work = {header}, [header]
    while work:
        for _, target in included.get(work.pop(), ()):
            if target not in seen:
                seen.add(target)
                work.append(target)
    return seen

# A header that includes another folder's header hands it on: a folder may
# reach only what it may include, however many headers stand between.
for source, includes in included.items():
    folder = folder_of(source)
    if folder not in allowed:
        continue
    for where, target in includes:
        for reached in sorted(reached_through(target) - {target}):
            reached_folder = folder_of(reached)
            if reached_folder != folder and reached_folder not in allowed[folder]:
                problems.append(f"{where}: {folder}/ may not include from {reached_folder}/, "
                                f"which it reaches through it ({reached})")

def circles(edges):
    """Every strongly connected set of two or more nodes (Tarjan, with an
    explicit stack: a long chain of includes needs no deep recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return found

for members in circles(unit_edges):
    problems.append("units that include each other: " + ", ".join(members))
for members in circles(folder_edges):
    problems.append("folders that include each other: " + ", ".join(f + "/" for f in members))

if problems:
    print("layering check failed:", file=sys.stderr)
    for problem in problems:
        print("  " + problem, file=sys.stderr)
    sys.exit(1)
print(f"layering check passed: {len(sources)} files")
PYTHON
