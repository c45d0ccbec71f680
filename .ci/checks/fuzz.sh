#!/bin/bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded
# time from its committed seed corpus. A finding fails the check and leaves
# the input that caused it under build/fuzz/findings/.
#
#   FUZZ_SECONDS   seconds per target (default 20)
#   FUZZ_TARGETS   targets to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-20}"
targets="${FUZZ_TARGETS:-fuzz_answer_item fuzz_number fuzz_key_decoder fuzz_line_editor fuzz_redirected fuzz_form_reader}"

# clang and its runtime libraries (libFuzzer, the sanitizers) from Debian.
tools/install-packages clang libclang-rt-14-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

findings=build/fuzz/findings
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The line editor checks the whole screen after every key; shorter inputs
# keep its runs quick.
max_len() {
    case "$1" in
    fuzz_line_editor) echo 512 ;;
    *) echo 4096 ;;
    esac
}

failed=""
for target in $targets; do
    binary="build/fuzz/fuzz/$target"
    # New inputs go to a scratch copy: the committed corpus stays as it is.
    mkdir -p "$work/$target"
    log="$work/$target.log"
    status=0
    # A fixed seed (FUZZ_SEED to change it) lets a finding be found again.
    "$binary" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" \
        -max_len="$(max_len "$target")" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} executions in ${seconds}s, status $status"
    if [ "$status" -ne 0 ]; then
        grep -E 'property broken|ERROR|runtime error|SUMMARY|Test unit written' "$log" >&2 || tail -20 "$log" >&2
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz check: findings in$failed (inputs in $findings)" >&2
    exit 1
fi
