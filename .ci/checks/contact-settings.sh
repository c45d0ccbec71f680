#!/bin/bash
# The contact texts set when building: a build with a network's own values,
# with quotes, a backslash, a '#', a ';' and a non-ASCII letter among them,
# shows each on its screens as given, in a whole interview.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-build-deps

fail() {
    echo "contact settings check: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A texts=(
    [CREDIT_LINE]='Built for the "Quay" net; see C:\NET\README #1'
    [HOME_BOARD_PHONE]='+44 1632 960001'
    [EUROPE_SITE_PHONE]='+44 1632 960002'
    [EUROPE_MAIL_LINE_1]='Flat 2, 7 Harbour Row'
    [EUROPE_MAIL_LINE_2]='Portmoor PM1 1AA, Wales'
    [ADMINISTRATOR_NAME]='Zoë O'"'"'Hara'
    [WORLD_MAIL_LINE_1]='PO Box 12; Suite #3'
    [WORLD_MAIL_LINE_2]='Riverbend, QC H0H 0H0'
)
options=()
for name in "${!texts[@]}"; do
    options+=("-DMVGEN_CONTACT_$name=${texts[$name]}")
done
echo "-- a build with the network's own contact texts"
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$work/build" --target mvgen -j 4 >/dev/null

echo "-- an interview with it"
mkdir "$work/run"
tests/typical-answers >"$work/answers.txt"
(cd "$work/run" && "$work/build/app/mvgen" <"$work/answers.txt" >transcript.txt) ||
    fail "the interview ended with status $?"
for name in "${!texts[@]}"; do
    grep -qF -- "${texts[$name]}" "$work/run/transcript.txt" ||
        fail "the screens do not show MVGEN_CONTACT_$name as given: ${texts[$name]}"
done
echo "contact settings check passed"
