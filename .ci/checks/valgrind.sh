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

# A new applicant: title key; gate; welcome key; personal data and review;
# board, software 2, length 3; modems and their key; review and key;
# description; the key between the instruction screens.
typical=(
    "" Y Y N Y N ""
    Y "Sam Sample" "Alex Sample" "12 Harbour Road" Lakeview ON "X0X 0X0"
    "(555) 555-0100" "(555) 555-0101" Y
    N Y Lighthouse Lakeview ON "(555) 555-0142" 2 2 3
    N N Y N N Y Y Y Y Y Y ""
    Y ""
    "Lakeside chat, amateur radio files and local news echoes daily"
    ""
)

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
memcheck input-ends 1 "${typical[@]:0:8}"
