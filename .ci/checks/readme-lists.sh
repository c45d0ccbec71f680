#!/bin/bash
# The README's set-up lists against what the set-up scripts install. Each
# script runs here with a stand-in for tools/install-packages that prints
# the packages it is given (and with no npm on PATH, so that the packages a
# script adds only where npm is missing are listed too); the README's item
# for the script names each package in backticks. Both ways must agree, so
# that neither list can drift from the other.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in dirname cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
# shellcheck disable=SC2016 # the stand-in's own "$@", written as it stands
printf '#!/bin/sh\nfor p in "$@"; do echo "$p"; done\n' >"$work/install-packages"
chmod +x "$work/install-packages"

# A word in backticks.
# shellcheck disable=SC2016 # backticks, not a command
quoted='[`][^`]*[`]'
failed=0
for script in install-build-deps install-test-deps; do
    cp "tools/$script" "$work/$script"
    PATH="$work/bin" /bin/sh "$work/$script" | sort -u >"$work/$script.installs"
    # The README's bullet for the script: from "- `tools/NAME`:" up to the
    # next bullet or blank line; every `word` in it but the script's name.
    awk -v item="- \`tools/$script\`:" '
        index($0, item) == 1 { inside = 1 }
        inside && /^(- |$)/ && index($0, item) != 1 { inside = 0 }
        inside { print }
    ' README.md | grep -o "$quoted" | tr -d '`' | grep -vx "tools/$script" |
        sort -u >"$work/$script.readme"
    if [ ! -s "$work/$script.readme" ]; then
        echo "README.md has no item '- \`tools/$script\`:' listing its packages"
        failed=1
        continue
    fi
    if ! diff -u --label "tools/$script installs" --label "README.md lists" \
        "$work/$script.installs" "$work/$script.readme"; then
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "the README lists what the set-up scripts install"
exit "$failed"
