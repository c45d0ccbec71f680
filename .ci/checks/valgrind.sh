#!/bin/bash
# A typical interview with redirected input, and one whose input runs out at
# a prompt, under valgrind's memcheck: any memory error or leak fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-packages valgrind

cmake --preset default >/dev/null
cmake --build --preset default --target mvgen
binary="$PWD/build/default/app/mvgen"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The typical run (tests/typical_run.tsv), one answer a line.
mapfile -t typical < <(tests/typical-answers)

memcheck() {
    local name="$1" expected="$2"
    shift 2
    mkdir -p "$work/$name"
    local status=0
    printf '%s\n' "$@" >"$work/$name.in"
    (cd "$work/$name" &&
        valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
            --errors-for-leak-kinds=definite,indirect,possible --log-file="$work/$name.log" \
            "$binary" <"$work/$name.in" >"$work/$name.out") || status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "valgrind check: $name ended with status $status, not $expected" >&2
        cat "$work/$name.log" >&2
        return 1
    fi
    echo "$name: status $status, memcheck clean"
}

memcheck typical 0 "${typical[@]}"
[ -s "$work/typical/APPLY.FRM" ] || { echo "valgrind check: no form written" >&2; exit 1; }
# The input ends at the first personal question: "Input past end of file".
mapfile -t cut_short < <(tests/typical-answers "Primary Sysop Name: ")
memcheck input-ends 1 "${cut_short[@]}"
