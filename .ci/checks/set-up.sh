#!/bin/bash
# tools/install-packages starts and enables nothing. It runs here against
# stand-ins for apt-get and dpkg that bring one package with a service and
# record what the package's maintainer scripts would be told by policy-rc.d
# when they ask to start it. For a machine without a policy-rc.d, with one
# that allows, and with one that refuses, and for a failed install: a
# refusing policy is in place while apt-get runs, the machine's own is back
# (or none) afterwards, and the new package's unit is disabled. All of it in
# a mount namespace of its own, over an empty /usr/sbin, so the machine's
# policy-rc.d is never touched.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
    echo "set-up check: $*" >&2
    exit 1
}
# A record that may not have been written.
record() {
    cat "$1" 2>/dev/null || true
}
[ "$(id -u)" -eq 0 ] || fail "needs root, for a mount namespace of its own"
command -v unshare >/dev/null || fail "needs unshare (util-linux)"
if ! unshare -m true 2>/dev/null; then
    # A container without the right to make mount namespaces.
    echo "SKIP: set-up check: this machine allows no mount namespace of its own"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# apt-get: records policy-rc.d's answer to a start; "install" brings the
# package, unless MVGEN_TEST_APT_FAILS says the install fails.
cat >"$work/bin/apt-get" <<'STAND_IN'
#!/bin/sh
answer=none
[ ! -x /usr/sbin/policy-rc.d ] || { /usr/sbin/policy-rc.d ssh start >/dev/null 2>&1; answer=$?; }
echo "$answer" >>"$MVGEN_TEST_WORK/answers"
case " $* " in *" install "*) ;; *) exit 0 ;; esac
[ -z "${MVGEN_TEST_APT_FAILS:-}" ] || exit 100
echo "fake-server" >>"$MVGEN_TEST_WORK/installed"
STAND_IN
cat >"$work/bin/dpkg-query" <<'STAND_IN'
#!/bin/sh
touch "$MVGEN_TEST_WORK/installed"
case $1 in
-L) printf '%s\n' /lib/systemd/system/fake-server.service \
        /lib/systemd/system/fake-server@.service /usr/share/doc/fake-server ;;
*)
    if [ "$3" = "\${db:Status-Abbrev} \${Package}\\n" ] || [ $# -eq 2 ]; then
        printf 'ii  base-files\n'
        sed 's/^/ii  /' "$MVGEN_TEST_WORK/installed"
    elif grep -qx -- "$3" "$MVGEN_TEST_WORK/installed"; then
        printf 'install ok installed'
    fi ;;
esac
STAND_IN
cat >"$work/bin/deb-systemd-helper" <<'STAND_IN'
#!/bin/sh
echo "$*" >>"$MVGEN_TEST_WORK/helper"
STAND_IN
chmod 755 "$work/bin"/*

# Each row: the machine's policy-rc.d (none, or its exit status), whether
# the install fails.
status=0
for row in "none ok" "0 ok" "101 ok" "0 fails" "none fails"; do
    read -r machine outcome <<<"$row"
    case_dir="$work/$machine-$outcome"
    mkdir "$case_dir"
    result=0
    # shellcheck disable=SC2016 # the script's own variables, expanded inside
    MVGEN_TEST_WORK=$case_dir MVGEN_TEST_APT_FAILS=$([ "$outcome" = fails ] && echo yes || true) \
        unshare -m bash -c '
            set -e
            mount -t tmpfs tmpfs /usr/sbin
            if [ "$1" != none ]; then
                printf "#!/bin/sh\n# the machine'"'"'s own\nexit %s\n" "$1" >/usr/sbin/policy-rc.d
                chmod 755 /usr/sbin/policy-rc.d
                cp /usr/sbin/policy-rc.d "$MVGEN_TEST_WORK/policy-before"
            fi
            rc=0
            PATH="$2:$PATH" tools/install-packages fake-server >/dev/null 2>&1 || rc=$?
            echo "$rc" >"$MVGEN_TEST_WORK/status"
            ls -A /usr/sbin >"$MVGEN_TEST_WORK/sbin-after"
            [ ! -e /usr/sbin/policy-rc.d ] || cp /usr/sbin/policy-rc.d "$MVGEN_TEST_WORK/policy-after"
        ' check "$machine" "$work/bin" || result=$?
    what="machine's policy-rc.d: $machine, install: $outcome"
    problems=()
    [ "$result" -eq 0 ] || problems+=("the namespace run failed ($result)")
    grep -qvx 101 "$case_dir/answers" && problems+=("a start was not refused during the install: $(record "$case_dir/answers" | tr '\n' ' ')")
    if [ "$machine" = none ]; then
        [ -s "$case_dir/sbin-after" ] && problems+=("left in /usr/sbin: $(record "$case_dir/sbin-after")")
    else
        cmp -s "$case_dir/policy-before" "$case_dir/policy-after" 2>/dev/null ||
            problems+=("the machine's policy-rc.d is not as it was")
        [ "$(record "$case_dir/sbin-after")" = policy-rc.d ] ||
            problems+=("left in /usr/sbin: $(record "$case_dir/sbin-after" | tr '\n' ' ')")
    fi
    if [ "$outcome" = ok ]; then
        [ "$(record "$case_dir/status")" -eq 0 ] || problems+=("status $(record "$case_dir/status")")
        [ "$(record "$case_dir/helper")" = "disable fake-server.service" ] ||
            problems+=("the new unit was not disabled alone: $(record "$case_dir/helper")")
    else
        [ "$(record "$case_dir/status")" -ne 0 ] || problems+=("a failed install ended with status 0")
    fi
    if [ "${#problems[@]}" -gt 0 ]; then
        printf 'set-up check: %s:\n' "$what" >&2
        printf '    %s\n' "${problems[@]}" >&2
        status=1
    else
        echo "ok: $what"
    fi
done
[ "$status" -eq 0 ] || exit 1
echo "set-up check passed"
