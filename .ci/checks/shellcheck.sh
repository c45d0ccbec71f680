#!/bin/bash
# The project's shell scripts pass shellcheck: the door script,
# the set-up tools, CI and its checks, the package's maintainer scripts, the
# benchmark's runner and the tests' helpers. A script is found by its first line (a sh, dash or bash #!) or
# its .sh ending, not by its name, so that a script without an ending, or
# one the build fills in from a template, is checked all the same.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-packages shellcheck

is_shell_script() {
    case $1 in *.sh) return 0 ;; esac
    head -n 1 "$1" | grep -qE '^#!.*[/ ](sh|dash|bash)( |$)'
}

dirs=()
for d in door tools .ci debian bench tests; do
    [ -d "$d" ] && dirs+=("$d")
done
scripts=()
while IFS= read -r -d '' file; do
    is_shell_script "$file" && scripts+=("$file")
done < <(find "${dirs[@]}" -name node_modules -prune -o -type f -print0 | sort -z)
[ "${#scripts[@]}" -gt 0 ] || { echo "shellcheck check: no shell scripts found" >&2; exit 1; }

# -x follows the files a script sources; findings of every severity count.
if ! shellcheck -x "${scripts[@]}"; then
    echo "shellcheck check: shellcheck $(shellcheck --version | sed -n 's/^version: //p') found the above" >&2
    exit 1
fi
echo "shellcheck check passed: ${#scripts[@]} scripts"
