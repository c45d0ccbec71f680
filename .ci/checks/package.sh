#!/bin/bash
# The manual page, the installation and the Debian package: lints the page,
# installs into a prefix, builds the package, installs it with apt-get, runs
# a whole interview with the installed mvgen, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/../.."

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
apt_get() {
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"
}
fail() {
    echo "package check: $*" >&2
    exit 1
}

# dpkg-dev: dpkg-shlibdeps for the dependencies; groff-base and mandoc: the lint.
tools/install-packages dpkg-dev groff-base mandoc
# npm: the web door's page, which the installation and the package build.
command -v npm >/dev/null 2>&1 || tools/install-packages npm

work=$(mktemp -d)
installed_here=no
cleanup() {
    if [ "$installed_here" = yes ] && dpkg-query -W -f='${Status}' mvgen 2>/dev/null | grep -q "ok installed"; then
        apt_get remove mvgen || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "-- manual page"
groff -man -ww -z man/mvgen.1 2>"$work/groff.log" || fail "groff failed on man/mvgen.1"
if [ -s "$work/groff.log" ]; then
    cat "$work/groff.log" >&2
    fail "groff warns about man/mvgen.1"
fi
mandoc -Tlint man/mvgen.1 || fail "mandoc warns about man/mvgen.1"

echo "-- build and install into a prefix"
cmake --preset default >/dev/null
cmake --build --preset default
cmake --install build/default --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/mvgen" ] || fail "cmake --install put no bin/mvgen"
cmp -s man/mvgen.1 "$work/prefix/share/man/man1/mvgen.1" || fail "cmake --install put no share/man/man1/mvgen.1"
# The terminal entry that comes with mvgen, beside bin/ where mvgen looks.
TERMINFO="$work/prefix/share/mvgen/terminfo" infocmp syncterm >/dev/null ||
    fail "cmake --install put no readable share/mvgen/terminfo entry for syncterm"

echo "-- package"
rm -f build/default/mvgen_*.deb
cpack --preset default >/dev/null
debs=(build/default/mvgen_*.deb)
{ [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ]; } || fail "cpack made no single mvgen_*.deb"
deb=$(realpath "${debs[0]}")
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package declares no dependency on libc6"
# The door's servers are suggested, never pulled in.
[ "$(dpkg-deb -f "$deb" Suggests)" = "inetutils-telnetd, openssh-server, websocketd, python3" ] ||
    fail "the package suggests '$(dpkg-deb -f "$deb" Suggests)', not the telnet, SSH and WebSocket servers"
if dpkg-deb -f "$deb" Depends Recommends | grep -Eq 'telnetd|openssh|websocketd'; then
    fail "the package depends on or recommends a server"
fi
# The dependencies declared by hand for a machine without dpkg-shlibdeps
# are the ones it finds.
depends=$(dpkg-deb -f "$deb" Depends)
by_hand=$(sed -n 's/.*set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' cmake/cpack-options.cmake)
[ "$depends" = "$by_hand" ] ||
    fail "dpkg-shlibdeps gives '$depends', cmake/cpack-options.cmake declares '$by_hand' without it"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/mvgen ./usr/share/man/man1/mvgen.1.gz ./usr/share/doc/mvgen/copyright \
    ./usr/share/doc/mvgen/changelog.gz ./usr/share/doc/mvgen/README.md.gz \
    ./usr/libexec/mvgen/mvgen-door \
    ./usr/lib/systemd/system/mvgen-telnet.socket ./usr/lib/systemd/system/mvgen-telnet@.service \
    ./usr/share/doc/mvgen/examples/mvgen-door-sshd.conf ./usr/share/mvgen/terminfo/s/syncterm \
    ./usr/libexec/mvgen/mvgen-web-door ./usr/lib/systemd/system/mvgen-web.service \
    ./usr/share/mvgen/web/index.html ./usr/share/mvgen/web/door.js \
    ./usr/share/mvgen/web/xterm/xterm.js ./usr/share/mvgen/web/xterm/LICENSE; do
    grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
# The door's units and drop-in stay off until the sysop turns them on:
# nothing goes live under /etc.
if grep -q '^\./etc/' <<<"$contents"; then
    fail "the package installs under /etc: $(grep '^\./etc/' <<<"$contents" | tr '\n' ' ')"
fi
echo "the package installs:"
grep -v '/$' <<<"$contents" | sed 's/^\./    /'

if dpkg-query -W -f='${Status}' mvgen 2>/dev/null | grep -q "ok installed"; then
    fail "mvgen is installed already; remove it before this check"
fi
echo "-- apt-get install $deb"
installed_here=yes
apt_get install "$deb" >/dev/null
[ "$(command -v mvgen)" = /usr/bin/mvgen ] || fail "the package installed no /usr/bin/mvgen"
gzip -t /usr/share/man/man1/mvgen.1.gz || fail "the installed manual page is not gzip data"

echo "-- an interview with the installed mvgen"
mkdir "$work/run"
# The typical run (tests/typical_run.tsv); the form keeps 55 characters of
# its description.
description=$(awk -F '\t' '$1 == "description" { print $3 }' tests/typical_run.tsv)
tests/typical-answers >"$work/answers.txt"
status=0
(cd "$work/run" && /usr/bin/mvgen <"$work/answers.txt" >transcript.txt) || status=$?
[ "$status" -eq 0 ] || fail "the interview ended with status $status"
form="$work/run/APPLY.FRM"
[ -f "$form" ] || fail "the interview wrote no APPLY.FRM"
[ "$(wc -l <"$form")" -eq 36 ] || fail "APPLY.FRM has $(wc -l <"$form") lines, not 36"
[ "$(grep -c $'\r$' "$form")" -eq 36 ] || fail "not every line of APPLY.FRM ends with CR LF"
[ "$(tail -c 2 "$form" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "APPLY.FRM does not end with CR LF"
line() { sed -n "$1p" "$form" | tr -d '\r'; }
[ "$(line 1)" = "$(printf '%.0s*' {1..52})" ] || fail "line 1 of APPLY.FRM is not the header's 52 asterisks"
[ "$(line 2)" = "*          PLEASE DO NOT EDIT THIS FORM!           *" ] || fail "line 2 of APPLY.FRM: $(line 2)"
[ "$(line 7)" = "New Member Application" ] || fail "line 7 of APPLY.FRM: $(line 7)"
[ "$(line 8)" = "Sam Sample" ] || fail "line 8 of APPLY.FRM: $(line 8)"
{ [ -n "$description" ] && [ "$(line 36)" = "${description:0:55}" ]; } || fail "line 36 of APPLY.FRM: $(line 36)"
tail -c 40 "$work/run/transcript.txt" | grep -q ', Morva Admissions Administrator$' ||
    fail "the transcript does not end with the signature"

echo "-- apt-get remove mvgen"
apt_get remove mvgen >/dev/null
installed_here=no
[ ! -e /usr/bin/mvgen ] || fail "/usr/bin/mvgen is still there after apt-get remove"
[ ! -e /usr/share/man/man1/mvgen.1.gz ] || fail "the manual page is still there after apt-get remove"
[ ! -e /usr/share/doc/mvgen ] || fail "/usr/share/doc/mvgen is still there after apt-get remove"
echo "package check passed"
