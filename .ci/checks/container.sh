#!/bin/bash
# The doors as a sysop runs them: boots Debian 12 with systemd as its init
# under systemd-nspawn (its own network namespace, nothing but a loopback),
# installs the package that dpkg-buildpackage builds (tools/build-package),
# and takes calls there with the real clients, one step of the table below
# after the other. The container's root comes from debootstrap out of the
# Debian archive that apt reaches here; it is kept in /var/cache/mvgen-ci
# between runs and made again when it is missing. Each run boots a copy of
# it, thrown away afterwards. A machine that cannot boot a container skips
# the check with its reason (which CI counts as a failure).
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "container check: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "debootstrap and systemd-nspawn need root"
tools/install-packages systemd-container debootstrap debhelper dpkg-dev
command -v npm >/dev/null 2>&1 || tools/install-packages npm
command -v systemd-nspawn >/dev/null 2>&1 || skip "no systemd-nspawn (package systemd-container)"

# What the calls need inside: systemd to boot, the doors' servers and their
# clients, python3 for the web door's relay and the caller.
suite=bookworm
packages=systemd,systemd-sysv,dbus,procps,login,passwd,adduser,inetutils-telnetd,inetutils-telnet,openssh-server,openssh-client,websocketd,python3
cache=/var/cache/mvgen-ci
base=$cache/debian-$suite-$(printf '%s' "$packages" | sha256sum | cut -c1-12)

# The archive apt already reaches: the first URI of a source for the suite.
mirror() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            /^$/ { if (uri != "" && suites ~ "(^| )" suite "( |$)") { print uri; exit } uri = suites = "" }
            /^URIs:/ { uri = $2 }
            /^Suites:/ { $1 = ""; suites = substr($0, 2) }
            END { if (uri != "" && suites ~ "(^| )" suite "( |$)") print uri }' "$file"
    done
    { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || :; } |
        awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2 }'
}

make_base() {
    [ -e "$base/.complete" ] && return 0
    local url
    url=$(mirror | head -1)
    [ -n "$url" ] || skip "no Debian archive for $suite in apt's sources"
    echo "-- debootstrap $suite from $url into $base"
    rm -rf "$base.new"
    mkdir -p "$cache"
    if ! debootstrap --variant=minbase --include="$packages" "$suite" "$base.new" "$url" \
        >"$cache/debootstrap.log" 2>&1; then
        tail -5 "$cache/debootstrap.log" >&2
        skip "debootstrap could not make a $suite root (log: $cache/debootstrap.log)"
    fi
    echo mvgen-ci >"$base.new/etc/hostname"
    touch "$base.new/.complete"
    rm -rf "$base"
    mv "$base.new" "$base"
}

work=$(mktemp -d /var/tmp/mvgen-container.XXXXXX)
nspawn=""
cleanup() {
    if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
        # SIGTERM asks the container's systemd to power off.
        kill -TERM "$nspawn" 2>/dev/null || :
        for _ in $(seq 100); do
            kill -0 "$nspawn" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$nspawn" 2>/dev/null || :
        wait "$nspawn" 2>/dev/null || :
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "container check: a command at line $LINENO failed" >&2' ERR

# A command in the booted container, as root, with a plain environment.
in_ct() {
    nsenter -t "$leader" -a -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 TERM=xterm "$@"
}
# The caller (container_caller.py): DOOR HOW [TEXT], the typical run's steps
# on its input.
call() {
    in_ct python3 /opt/mvgen-ci/container_caller.py "$@" </"$top/tests/typical_run.tsv"
}
# Waits up to 10 s for a shell condition inside the container.
wait_in_ct() {
    local what=$1
    shift
    for _ in $(seq 100); do
        in_ct sh -c "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "waited in vain for $what"
}
calls_over() {
    # shellcheck disable=SC2016 # expanded inside the container
    wait_in_ct "the telnet calls' units to end" \
        '[ -z "$(systemctl list-units --no-legend --state=active,activating,deactivating "mvgen-telnet@*")" ]'
}
no_failed_unit() {
    local failed
    failed=$(in_ct systemctl --failed --no-legend --plain)
    [ -z "$failed" ] || fail "failed units after $1: $failed"
}
no_call_left() {
    wait_in_ct "$1/calls to empty" "[ -z \"\$(ls -A $1/calls)\" ]"
}
spooled_form() {
    local forms
    forms=$(in_ct sh -c "ls $1/spool")
    [ "$(wc -w <<<"$forms")" -eq 1 ] || fail "$1/spool holds '$forms', not one form"
    in_ct cat "$1/spool/$forms"
}
# The telnet unit with its door's command line changed by a sed expression
# in a drop-in; with none, as it is shipped.
telnet_door_with() {
    in_ct rm -rf /etc/systemd/system/mvgen-telnet@.service.d
    if [ -n "${1-}" ]; then
        local line
        line=$(in_ct sed -n 's/^ExecStart=//p' "$telnet_unit" | sed "$1")
        in_ct mkdir /etc/systemd/system/mvgen-telnet@.service.d
        printf '[Service]\nExecStart=\nExecStart=%s\n' "$line" |
            in_ct tee /etc/systemd/system/mvgen-telnet@.service.d/check.conf >/dev/null
    fi
    in_ct systemctl daemon-reload
}

step_install() {
    in_ct dpkg -i /opt/mvgen-ci/mvgen.deb >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
    local enabled running
    # (systemctl says 1 when it lists nothing.)
    enabled=$(in_ct systemctl list-unit-files --no-legend --state=enabled 'mvgen*' || :)
    [ -z "$enabled" ] || fail "enabled after the install: $enabled"
    running=$(in_ct systemctl list-units --no-legend --state=active 'mvgen*')
    [ -z "$running" ] || fail "running after the install: $running"
    telnet_unit=$(in_ct systemctl show -P FragmentPath mvgen-telnet@x.service)
    [ -n "$telnet_unit" ] || fail "systemd finds no mvgen-telnet@.service"
}
step_telnet_call() {
    in_ct systemctl enable --now mvgen-telnet.socket >/dev/null 2>&1
    call telnet whole >"$work/telnet.txt" || { cat "$work/telnet.txt"; fail "the telnet call did not go through"; }
    calls_over
    spooled_form /var/lib/mvgen >"$work/telnet.frm"
    # shellcheck disable=SC2016 # expanded inside the container
    in_ct sh -c 'cd "$(mktemp -d)" && mvgen </opt/mvgen-ci/answers >/dev/null && cat APPLY.FRM' \
        >"$work/redirected.frm"
    cmp "$work/redirected.frm" "$work/telnet.frm" || fail "the spooled form differs from a redirected run's"
    no_failed_unit "a whole call"
    no_call_left /var/lib/mvgen
}
step_telnet_hang_up() {
    call telnet hang-up "Street Address: " >"$work/hang-up.txt" || { cat "$work/hang-up.txt"; fail "no street address prompt"; }
    calls_over
    no_failed_unit "a hang-up"
    no_call_left /var/lib/mvgen
}
# A silent call under a limit shortened by the sed expression: its notice,
# no failed unit, nothing left.
limit_ends_call() {
    local shorten=$1 notice=$2 what=$3
    telnet_door_with "$shorten"
    call telnet silent >"$work/limit.txt" || { cat "$work/limit.txt"; fail "$what did not end the call"; }
    grep -qF "$notice" "$work/limit.txt" || fail "no notice of $what"
    calls_over
    no_failed_unit "$what"
    no_call_left /var/lib/mvgen
}
step_telnet_idle_limit() {
    limit_ends_call 's/--idle-limit 600/--idle-limit 2/' \
        "No key has come for too long: this call ends now." "the idle limit"
}
step_telnet_call_limit() {
    limit_ends_call 's/--call-limit=3600/--call-limit=3/' \
        "Your time online is nearly up: this call ends now." "the call limit"
}
# A call that fails, then the fault taken away again.
telnet_fault() {
    call telnet silent >/dev/null || :
    calls_over
    [ -n "$(in_ct systemctl list-units --failed --no-legend 'mvgen-telnet@*')" ] ||
        fail "a call whose $1 left no failed unit"
    in_ct systemctl reset-failed
}
step_telnet_fault() {
    telnet_door_with 's|--idle-limit|--mvgen /nonexistent/mvgen --idle-limit|'
    telnet_fault "mvgen is missing"
    telnet_door_with ""
    local door
    door=$(in_ct sed -n 's/^ExecStart=[^"]*"\([^ ]*\) .*/\1/p' "$telnet_unit")
    in_ct chmod a-x "$door"
    telnet_fault "door cannot start"
    in_ct chmod a+x "$door"
}
step_sandbox() {
    telnet_door_with 's|--idle-limit|--mvgen /opt/mvgen-ci/probe --idle-limit|'
    call telnet until "probe done" >"$work/probe.txt" || { cat "$work/probe.txt"; fail "the probe did not run"; }
    for place in /run/lock /dev/shm "state directory"; do
        grep -q "^$place: " "$work/probe.txt" || { cat "$work/probe.txt"; fail "the probe says nothing of $place"; }
    done
    if grep -E '^/(run/lock|dev/shm): written' "$work/probe.txt"; then fail "a call can write there"; fi
    grep -q '^state directory: written' "$work/probe.txt" || fail "a call cannot write its state directory"
    calls_over
    telnet_door_with ""
}
step_web_call() {
    in_ct systemctl enable --now mvgen-web.service >/dev/null 2>&1
    wait_in_ct "websocketd to listen" 'python3 -c "import socket; socket.create_connection((\"127.0.0.1\", 8023))"'
    call web whole >"$work/web.txt" || { cat "$work/web.txt"; fail "the web call did not go through"; }
    no_call_left /var/lib/mvgen-web
    spooled_form /var/lib/mvgen-web >"$work/web.frm"
    cmp "$work/redirected.frm" "$work/web.frm" || fail "the web door's form differs from a redirected run's"
    no_failed_unit "a web call"
}
step_ssh_call() {
    in_ct /usr/libexec/mvgen/mvgen-ssh-door on >/dev/null
    call ssh until "Press any key to continue..." >"$work/ssh-first.txt"
    [ "$(head -1 "$work/ssh-first.txt" | tr -d "\r")" = "Morva Application Generator v.2.6" ] ||
        fail "the SSH caller's first screen is not the title: $(head -3 "$work/ssh-first.txt")"
    call ssh whole >"$work/ssh.txt" || { cat "$work/ssh.txt"; fail "the SSH call did not go through"; }
    no_call_left /var/lib/mvgen-ssh
    spooled_form /var/lib/mvgen-ssh >"$work/ssh.frm"
    cmp "$work/redirected.frm" "$work/ssh.frm" || fail "the SSH door's form differs from a redirected run's"
}
step_ssh_account() {
    in_ct useradd --create-home local-user
    if printf '\n' | in_ct runuser -u local-user -- su -c id apply >"$work/su.txt" 2>&1; then
        fail "a local user became the door's account: $(cat "$work/su.txt")"
    fi
    if in_ct runuser -u local-user -- sh -c 'cat /var/lib/mvgen-ssh/spool/*' >/dev/null 2>&1; then
        fail "a local user reads the SSH door's spool"
    fi
    # A connection that runs no door is closed by the server (its limit
    # shortened here); timeout's 124 would say it was not.
    in_ct sed -i 's/UnusedConnectionTimeout .*/UnusedConnectionTimeout 2s/' /etc/ssh/sshd_config.d/mvgen-door.conf
    in_ct systemctl reload ssh
    local status=0
    in_ct timeout 30 ssh -N -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o LogLevel=QUIET apply@127.0.0.1 </dev/null || status=$?
    [ "$status" -ne 124 ] || fail "ssh -N held its connection for 30 s"
}
step_remove() {
    in_ct /usr/libexec/mvgen/mvgen-ssh-door off >/dev/null
    # The telnet socket and the web door are still on.
    in_ct dpkg -r mvgen >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
    local left
    left=$(in_ct find /etc/systemd -name 'mvgen*' -not -path '*/mvgen-telnet@.service.d*')
    [ -z "$left" ] || fail "left in /etc/systemd after the removal: $left"
    [ -z "$(in_ct systemctl list-units --no-legend --state=active 'mvgen*')" ] ||
        fail "units still run after the removal: $(in_ct systemctl list-units --no-legend 'mvgen*')"
    if in_ct pgrep -x websocketd >/dev/null || in_ct pgrep -x telnetd >/dev/null; then
        fail "a door's server still runs"
    fi
    if in_ct python3 -c 'import socket; socket.create_connection(("127.0.0.1", 2323))' 2>/dev/null; then
        fail "something still listens on the telnet door's port"
    fi
    no_failed_unit "the removal"
}
step_purge() {
    in_ct dpkg --purge mvgen >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
    in_ct rm -rf /etc/systemd/system/mvgen-telnet@.service.d
    # What the sysop's guide says stays: the SSH door's account and its
    # state directory with the callers' forms.
    local left
    left=$(in_ct find / -xdev -name '*mvgen*' -not -path '/opt/mvgen-ci*' -not -path '/var/lib/mvgen-ssh*' \
        -not -path '/proc/*' -not -path '/var/cache/apt/*')
    [ -z "$left" ] || fail "left after the purge: $left"
    in_ct id apply >/dev/null || fail "the purge removed the SSH door's account, which the sysop made"
    if in_ct grep -q apply /etc/pam.d/sshd; then fail "the SSH door's PAM line outlived mvgen-ssh-door off"; fi
}

steps=(
    "install: the package installs with nothing enabled or running"
    "telnet_call: a whole call over telnet spools the form that a redirected run writes"
    "telnet_hang_up: a hang-up in the middle of a call leaves no failed unit and no call's directory"
    "telnet_idle_limit: the idle limit (2 s) ends a call with its notice, no failed unit, nothing left"
    "telnet_call_limit: the call's time limit (3 s) ends a call with its notice, no failed unit, nothing left"
    "telnet_fault: a call whose mvgen is missing, or whose door cannot start, shows as a failed unit"
    "sandbox: a call writes its state directory, and not /run/lock or /dev/shm"
    "web_call: a whole call through the web door spools the form"
    "ssh_call: the SSH caller's first screen is the title, and a whole call spools the form"
    "ssh_account: a local user cannot su to the door's account or read its spool; ssh -N is cut off"
    "remove: removing the package leaves no enabled unit, no running door, nothing listening"
    "purge: a purge leaves only the SSH door's account and its forms"
)

started=$(date +%s)
echo "-- the package (tools/build-package)"
deb=$(tools/build-package 2>"$work/build.log") || { tail -20 "$work/build.log"; fail "tools/build-package failed"; }
make_base
echo "-- boot a copy of $base"
root=$work/root
cp -a "$base" "$root"
mkdir -p "$root/opt/mvgen-ci"
cp "$deb" "$root/opt/mvgen-ci/mvgen.deb"
cp .ci/checks/container_caller.py "$root/opt/mvgen-ci/"
tests/typical-answers >"$root/opt/mvgen-ci/answers"
# Stands in for mvgen in the sandbox step: tries to write where a call
# must not, and where it must.
cat >"$root/opt/mvgen-ci/probe" <<'EOF'
#!/bin/sh
for place in /run/lock /dev/shm "${PWD%/calls/*}"; do
    name=$place
    [ "$place" != "${PWD%/calls/*}" ] || name="state directory"
    if (: >"$place/probe.$$") 2>/dev/null; then
        rm -f "$place/probe.$$"
        echo "$name: written"
    else
        echo "$name: refused"
    fi
done
echo "probe done"
EOF
chmod 755 "$root/opt/mvgen-ci/probe"
systemd-nspawn --quiet -D "$root" --register=no --keep-unit -b --private-network \
    --console=passive -M "mvgen-ci-$$" </dev/null >"$work/boot.log" 2>&1 &
nspawn=$!
leader=""
for _ in $(seq 300); do
    leader=$(pgrep -P "$nspawn" | head -1) || :
    [ -n "$leader" ] && [ "$(cat "/proc/$leader/comm" 2>/dev/null)" = systemd ] && break
    kill -0 "$nspawn" 2>/dev/null || { cat "$work/boot.log"; skip "systemd-nspawn could not boot the container"; }
    leader=""
    sleep 0.1
done
[ -n "$leader" ] || skip "the container's systemd did not start within 30 s"
state=$(in_ct timeout 60 systemctl is-system-running --wait 2>&1) || :
[ "$state" = running ] || fail "the container booted to '$state', not running: $(in_ct systemctl --failed --no-legend)"
echo "booted in $(($(date +%s) - started)) s"

for step in "${steps[@]}"; do
    echo "-- ${step#*: }"
    "step_${step%%:*}"
done
echo "container check passed in $(($(date +%s) - started)) s"
