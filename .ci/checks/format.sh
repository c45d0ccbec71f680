#!/bin/bash
# The sources follow .clang-format: clang-format would change nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-packages clang-format

dirs=()
for d in console record interview form app tests bench fuzz; do
    [ -d "$d" ] && dirs+=("$d")
done
mapfile -t sources < <(find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)
[ "${#sources[@]}" -gt 0 ] || { echo "format check: no sources found" >&2; exit 1; }

unformatted=()
for f in "${sources[@]}"; do
    clang-format --dry-run --Werror "$f" 2>/dev/null || unformatted+=("$f")
done
if [ "${#unformatted[@]}" -gt 0 ]; then
    echo "format check: these files differ from .clang-format ($(clang-format --version)):" >&2
    printf '    %s\n' "${unformatted[@]}" >&2
    echo "see the changes with: clang-format --dry-run FILE; apply them with: clang-format -i FILE" >&2
    exit 1
fi
echo "format check passed: ${#sources[@]} files"
