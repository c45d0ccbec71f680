#!/bin/bash
# The manual page, the installation and the Debian package: lints the page,
# stages an installation and checks the paths its units and door script
# name, builds the package with dpkg-buildpackage (tools/build-package),
# runs lintian over it (any line it prints fails the check), checks what the
# package holds and declares and what its maintainer scripts do to the
# units, installs it with apt-get, runs a whole interview with the installed
# mvgen, and removes and purges the package again.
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

# debhelper and dpkg-dev: the package build; lintian: its check; groff-base
# and mandoc: the lint of the manual page.
tools/install-packages debhelper dpkg-dev lintian groff-base mandoc
# npm: the web door's page, which the installation and the package build.
command -v npm >/dev/null 2>&1 || tools/install-packages npm

work=$(mktemp -d)
installed_here=no
cleanup() {
    if [ "$installed_here" = yes ] && dpkg-query -W mvgen >/dev/null 2>&1; then
        apt_get purge mvgen || true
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

echo "-- build and stage an installation"
cmake --preset default >/dev/null
cmake --build --preset default
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' build/default/CMakeCache.txt)
stage=$work/stage
DESTDIR="$stage" cmake --install build/default >/dev/null
root=$stage$prefix
[ -x "$root/bin/mvgen" ] || fail "cmake --install put no bin/mvgen"
cmp -s man/mvgen.1 "$root/share/man/man1/mvgen.1" || fail "cmake --install put no share/man/man1/mvgen.1"
# The terminal entry that comes with mvgen, beside bin/ where mvgen looks.
TERMINFO="$root/share/mvgen/terminfo" infocmp syncterm >/dev/null ||
    fail "cmake --install put no readable share/mvgen/terminfo entry for syncterm"
# The units and the door script name the programs under the build's prefix.
# (A unit's command line, its continued lines joined.)
command_line() {
    sed -e ':a' -e '/\\$/{N;s/\\\n//;ba}' "$1" | grep '^ExecStart='
}
command_line "$root/lib/systemd/system/mvgen-telnet@.service" | grep -q " \"$prefix/libexec/mvgen/mvgen-door " ||
    fail "the telnet unit does not run $prefix/libexec/mvgen/mvgen-door"
command_line "$root/lib/systemd/system/mvgen-web.service" |
    grep -q "=$prefix/share/mvgen/web .* $prefix/libexec/mvgen/mvgen-web-door .* $prefix/libexec/mvgen/mvgen-door " ||
    fail "the web unit does not serve $prefix/share/mvgen/web and run the door's programs under $prefix/libexec/mvgen"
grep -qx "mvgen=$prefix/bin/mvgen" "$root/libexec/mvgen/mvgen-door" ||
    fail "the door script does not run $prefix/bin/mvgen"
# Installing under another prefix than the build's would leave units naming
# programs that are not there.
if cmake --install build/default --prefix "$work/elsewhere" >"$work/elsewhere.log" 2>&1; then
    fail "cmake --install --prefix installed under a prefix that the units do not name"
fi
[ ! -e "$work/elsewhere" ] || fail "cmake --install --prefix put files under a prefix it refused"

echo "-- package"
deb=$(tools/build-package 2>"$work/build-package.log") || {
    tail -40 "$work/build-package.log" >&2
    fail "tools/build-package failed"
}
[ -f "$deb" ] || fail "tools/build-package printed '$deb', which is no file"
echo "built $deb"
# The whole upload: the package, its debug symbols' package and the build's
# record.
changes=${deb%.deb}.changes
echo "-- lintian $changes"
# lintian says so when it runs as root (as CI does); that line is no finding.
lintian "$changes" 2>&1 | grep -vx 'running with root privileges is not recommended!' >"$work/lintian.log" || true
if [ -s "$work/lintian.log" ]; then
    cat "$work/lintian.log" >&2
    fail "lintian printed the lines above"
fi
# The system's shared terminfo and C++ libraries, found by dh_shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libtinfo6 libstdc++6; do
    grep -q "\b$library\b" <<<"$depends" || fail "the package does not depend on $library: '$depends'"
done
# The door's servers are suggested, never pulled in.
[ "$(dpkg-deb -f "$deb" Suggests)" = "inetutils-telnetd, openssh-server, websocketd, python3" ] ||
    fail "the package suggests '$(dpkg-deb -f "$deb" Suggests)', not the telnet, SSH and WebSocket servers"
if dpkg-deb -f "$deb" Depends Recommends | grep -Eq 'telnetd|openssh|websocketd'; then
    fail "the package depends on or recommends a server"
fi
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/mvgen ./usr/share/man/man1/mvgen.1.gz ./usr/share/doc/mvgen/copyright \
    ./usr/share/doc/mvgen/changelog.gz ./usr/share/doc/mvgen/README.md.gz \
    ./usr/share/doc/mvgen/doc/sysop-guide.md ./usr/share/doc/mvgen/doc/terminals.md \
    ./usr/libexec/mvgen/mvgen-door \
    ./usr/lib/systemd/system/mvgen-telnet.socket ./usr/lib/systemd/system/mvgen-telnet@.service \
    ./usr/share/doc/mvgen/examples/mvgen-door-sshd.conf ./usr/share/mvgen/terminfo/s/syncterm \
    ./usr/libexec/mvgen/mvgen-web-door ./usr/lib/systemd/system/mvgen-web.service \
    ./usr/share/mvgen/web/index.html ./usr/share/mvgen/web/door.js \
    ./usr/share/mvgen/web/xterm/xterm.js ./usr/share/mvgen/web/xterm/LICENSE; do
    grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
# The door's units and drop-in stay off until the sysop turns them on:
# nothing goes live under /etc, and nothing there is the package's.
if grep -q '^\./etc/' <<<"$contents"; then
    fail "the package installs under /etc: $(grep '^\./etc/' <<<"$contents" | tr '\n' ' ')"
fi
if dpkg-deb -f "$deb" Conffiles | grep -q . || dpkg-deb -I "$deb" conffiles >/dev/null 2>&1; then
    fail "the package has conffiles"
fi
# What the units' Documentation= names is installed.
mkdir "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
for unit in "$work"/deb/usr/lib/systemd/system/*; do
    sed -n 's/^Documentation=//p' "$unit" | tr ' ' '\n' >"$work/links"
    while read -r link; do
        case $link in
        man:*) file=$(sed -E 's|^man:([^()]+)\(([1-9])\)$|./usr/share/man/man\2/\1.\2.gz|' <<<"$link") ;;
        file:*) file=.${link#file:} ;;
        *) fail "${unit##*/} names $link, which is not on the machine" ;;
        esac
        grep -qx -- "$file" <<<"$contents" || fail "${unit##*/} names $link, which the package does not install ($file)"
    done <"$work/links"
done
# The install starts nothing (dh_installsystemd --no-start): a unit already
# running is restarted after an upgrade, and that is all. Enabling stays the
# sysop's (--no-enable: only a unit enabled before is enabled again).
dpkg-deb -e "$deb" "$work/control"
if grep -Eq 'deb-systemd-invoke (start|restart)|_dh_action' "$work/control/postinst"; then
    fail "the postinst starts units"
fi
if grep -q 'deb-systemd-helper enable' "$work/control/postinst" &&
    ! grep -q 'deb-systemd-helper debian-installed' "$work/control/postinst"; then
    fail "the postinst enables units on the first install"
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
[ ! -e /usr/bin/mvgen ] || fail "/usr/bin/mvgen is still there after apt-get remove"
[ ! -e /usr/share/man/man1/mvgen.1.gz ] || fail "the manual page is still there after apt-get remove"
[ ! -e /usr/share/doc/mvgen ] || fail "/usr/share/doc/mvgen is still there after apt-get remove"
echo "-- apt-get purge mvgen"
apt_get purge mvgen >/dev/null
installed_here=no
if dpkg-query -W -f='${Status}' mvgen >/dev/null 2>&1; then
    fail "dpkg still knows mvgen after apt-get purge: $(dpkg-query -W -f='${Status}' mvgen)"
fi
echo "package check passed"
