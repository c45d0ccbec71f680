#!/bin/bash
# The door's systemd units and SSH drop-in, as the build fills in their
# paths (build/default/door). systemd-analyze verify reads the units as
# systemd would and reports unknown keys, bad values and programs that are
# missing as warnings, often with status 0: any line it prints fails the
# check. It needs no running systemd (--man=no: the units' man:
# links are not looked up). The programs named inside a command line (the
# door script behind telnetd, the drop-in's forced command) are looked for
# in an installation staged in a scratch directory (DESTDIR), or on the
# machine.
set -euo pipefail
cd "$(dirname "$0")/../.."

# systemd: systemd-analyze; inetutils-telnetd and websocketd: the programs
# the telnet and web doors run; npm: the web door's page, which the
# installation below builds.
tools/install-packages systemd inetutils-telnetd websocketd
command -v npm >/dev/null 2>&1 || tools/install-packages npm

fail() {
    echo "units check: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The units as the build fills them in, with the installed paths.
cmake --preset default >/dev/null
configured=build/default/door
units=("$configured"/*.socket "$configured"/*.service)
[ -e "${units[0]}" ] || fail "no units in $configured"
echo "-- systemd-analyze verify ${units[*]}"
status=0
systemd-analyze verify --man=no "${units[@]}" >"$work/verify.log" 2>&1 || status=$?
if [ -s "$work/verify.log" ] || [ "$status" -ne 0 ]; then
    cat "$work/verify.log" >&2
    fail "systemd-analyze verify printed the lines above (status $status)"
fi

echo "-- the programs the units and the drop-in name"
cmake --build --preset default >/dev/null
DESTDIR="$work/root" cmake --install build/default >/dev/null
checked=0
# Every word of the command lines (continued lines joined) that names a
# program (/usr, /bin, /sbin).
# shellcheck disable=SC2020 # blanks and quotes each end a word
while read -r program; do
    checked=$((checked + 1))
    [ -x "$work/root$program" ] || [ -x "$program" ] ||
        fail "$program, named in $configured, is neither installed by the build nor on this machine"
done < <(sed -e ':a' -e '/\\$/{N;s/\\\n//;ba}' "$configured"/*.service "$configured"/*.conf |
    sed -n 's/^ *\(ExecStart\|ForceCommand\)[= ]//p' |
    tr ' "' '\n\n' | grep -E '^/(usr|bin|sbin)/' | sort -u)
[ "$checked" -gt 0 ] || fail "found no program in the units' command lines"
# The door script's own default for mvgen.
default=$(sed -n 's/^mvgen=//p' "$configured"/mvgen-door)
[ -x "$work/root$default" ] || fail "the door script runs $default, which the build does not install"
echo "units check passed"
