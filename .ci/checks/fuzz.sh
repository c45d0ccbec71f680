#!/bin/bash
# Builds the libFuzzer targets with clang and runs each from its committed
# seed corpus for a share of a bounded time, by its weight. A finding fails
# the check and leaves the input that caused it under build/fuzz/findings/.
# (Every build replays the committed corpora as tests; this check looks for
# new inputs.)
#
#   FUZZ_SECONDS   seconds for all the targets run, shared by weight
#                  (default 120)
#   FUZZ_TARGETS   targets to run (default: all)
#   FUZZ_SEED      libFuzzer's -seed (default 1)
#   FUZZ_RUNS      a number of inputs per target (-runs) in place of the time
#
# The seed fixes the order of libFuzzer's choices, not the inputs tried in a
# given time: a faster or a busier machine gets further or less far, so two
# runs with the same seed and a time limit try different inputs. A finding
# is found again from its file in build/fuzz/findings/; a run with FUZZ_RUNS
# and the same seed tries the same inputs on any machine.
set -euo pipefail
cd "$(dirname "$0")/../.."

total_seconds="${FUZZ_SECONDS:-120}"
targets="${FUZZ_TARGETS:-fuzz_answer_item fuzz_number fuzz_key_decoder fuzz_line_editor fuzz_redirected fuzz_form_reader fuzz_drop_file}"

# clang and its runtime libraries (libFuzzer, the sanitizers) from Debian.
tools/install-packages clang libclang-rt-14-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

findings=build/fuzz/findings
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A target's weight: how much it has to explore. The line editor (keys,
# a screen model checked after every key) and the stream-splitting targets
# get more of the time than the one-line parsers.
weight() {
    case "$1" in
    fuzz_line_editor) echo 4 ;;
    fuzz_key_decoder | fuzz_redirected | fuzz_form_reader) echo 2 ;;
    *) echo 1 ;;
    esac
}

# The line editor checks the whole screen after every key; shorter inputs
# keep its runs quick.
max_len() {
    case "$1" in
    fuzz_line_editor) echo 512 ;;
    *) echo 4096 ;;
    esac
}

weights=0
for target in $targets; do
    weights=$((weights + $(weight "$target")))
done

failed=""
for target in $targets; do
    binary="build/fuzz/fuzz/$target"
    # New inputs go to a scratch copy: the committed corpus stays as it is.
    mkdir -p "$work/$target"
    log="$work/$target.log"
    if [ -n "${FUZZ_RUNS:-}" ]; then
        limit=(-runs="$FUZZ_RUNS")
        budget="$FUZZ_RUNS runs"
    else
        seconds=$(((total_seconds * $(weight "$target") + weights - 1) / weights))
        limit=(-max_total_time="$seconds")
        budget="${seconds}s"
    fi
    status=0
    "$binary" -seed="${FUZZ_SEED:-1}" "${limit[@]}" \
        -max_len="$(max_len "$target")" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} executions in $budget, status $status"
    if [ "$status" -ne 0 ]; then
        grep -E 'property broken|ERROR|runtime error|SUMMARY|Test unit written' "$log" >&2 || tail -20 "$log" >&2
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz check: findings in$failed (inputs in $findings)" >&2
    exit 1
fi
