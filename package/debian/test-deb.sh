#!/usr/bin/env bash
# The Debian package as a sysop meets it, on this machine (as root):
#
#   package/debian/test-deb.sh [BUILD_DIR]
#
# builds the .deb with cpack in BUILD_DIR (default build), runs lintian (any
# error fails), installs it with dpkg -i and checks the user, files, modes,
# man pages, units and logrotate file; plays a call through the installed
# front door (the unit's ExecStart as user ewcasino behind
# systemd-socket-activate on loopback, systemd not being PID 1 here);
# installs it again as an upgrade, and purges it, checking that nothing of
# it is left. It refuses to run where the package, its user or its game
# directory exist already.
set -euo pipefail

build=$(realpath "${1:-build}")
home=/var/lib/ewcasino
programs=(vexmoor tarnlip pelvan quillby zendel wyrmhold)
work=$(mktemp -d)
activator=

fail() {
	echo "test-deb: $*" >&2
	exit 1
}

# Installed, half installed or removed with its configuration kept.
known_to_dpkg() {
	dpkg-query -W ewcasino >/dev/null 2>&1
}

cleanup() {
	if [[ -n $activator ]]; then
		kill "$activator" 2>/dev/null || true
		wait "$activator" 2>/dev/null || true
	fi
	if known_to_dpkg; then dpkg --purge ewcasino >/dev/null || true; fi
	rm -rf "$work"
}

as_ewcasino() {
	runuser -u ewcasino -- "$@"
}

# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
	[[ $2 == "$3" ]] || fail "$1: \"$2\", expected \"$3\""
}

[[ $(id -u) -eq 0 ]] || fail "needs root (dpkg -i)"
if known_to_dpkg || getent passwd ewcasino >/dev/null || getent group ewcasino >/dev/null || [[ -e $home ]]; then
	fail "ewcasino is installed here already (package, user or $home): not touching it"
fi
trap cleanup EXIT
trap 'echo "test-deb: the command at line $LINENO failed" >&2' ERR

echo "== cpack"
(cd "$build" && cpack -G DEB >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/ewcasino_${version}_amd64.deb
[[ -f $deb ]] || fail "no $deb"

echo "== lintian"
lintian --fail-on error --info "$deb" || fail "lintian reports an error"

echo "== dpkg -i"
dpkg -i "$deb"

# The user: a system account of its own, no login, the game as its home.
IFS=: read -r _ _ uid gid _ user_home shell < <(getent passwd ewcasino)
((uid < 1000)) || fail "ewcasino is no system user (uid $uid)"
expect_eq "ewcasino's group" "$(getent group ewcasino | cut -d: -f3)" "$gid"
expect_eq "ewcasino's home" "$user_home" "$home"
expect_eq "ewcasino's shell" "$shell" /usr/sbin/nologin

# The programs, the installation package, man pages and documents.
for program in "${programs[@]}"; do
	expect_eq "/usr/games/$program" "$(stat -c '%U:%G %a' "/usr/games/$program")" "root:root 755"
	expect_eq "$program --version" "$("/usr/games/$program" --version)" \
		"$program (Ember Wyvern Casino) $version"
done
for file in config.dat embrcas.ans ewcasino.cfg readme.txt; do
	[[ -f /usr/share/ewcasino/package/$file ]] || fail "no /usr/share/ewcasino/package/$file"
done
for page in wyrmhold.6 vexmoor.6 tarnlip.6 pelvan.6 zendel.6 quillby.8; do
	expect_eq "man -w ${page%.*}" "$(man -w "${page##*.}" "${page%.*}")" \
		"/usr/share/man/man${page##*.}/$page.gz"
done
/usr/games/wyrmhold --help | grep -q "man 6 wyrmhold" || fail "wyrmhold --help names no man page"
for doc in copyright changelog.gz README.md readme.txt docs/bbs-door.md docs/setup-telnet-port.md; do
	[[ -f /usr/share/doc/ewcasino/$doc ]] || fail "no /usr/share/doc/ewcasino/$doc"
done

# The front door's units, as systemd reads them.
for unit in ewcasino.socket ewcasino@.service; do
	expect_eq "$unit" "$(stat -c '%U:%G %a' "/lib/systemd/system/$unit")" "root:root 644"
done
systemd-analyze verify --man=no /lib/systemd/system/ewcasino.socket ||
	fail "systemd-analyze rejects the units"
exec_start=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/ewcasino@.service)
expect_eq "the service's ExecStart" "$exec_start" \
	"/usr/games/wyrmhold /var/lib/ewcasino --front-door --telnet"
expect_eq "the service's user" "$(sed -n 's/^User=//p' /lib/systemd/system/ewcasino@.service)" \
	ewcasino
grep -qx "ListenStream=2323" /lib/systemd/system/ewcasino.socket || fail "the socket is not on 2323"
grep -qx "Accept=yes" /lib/systemd/system/ewcasino.socket || fail "the socket does not accept"

# The ready game: the host game with the casino installed, all the user's.
expect_eq "$home" "$(stat -c '%U:%G %a' "$home")" "ewcasino:ewcasino 750"
for file in player.dat lognow.txt 3rdparty.dat ewcasino.bat zendel ewcasino/config.dat \
	ewcasino/ewcasino.cfg ewcasino/embrcas.ans ewcasino/vexmoor ewcasino/tarnlip ewcasino/pelvan; do
	[[ -f $home/$file ]] || fail "no $home/$file"
done
grep -q "call ewcasino.bat info.\*" "$home/3rdparty.dat" || fail "the casino is not in 3rdparty.dat"
strangers=$(find "$home" ! -user ewcasino -o ! -group ewcasino)
[[ -z $strangers ]] || fail "not the user's: $strangers"
(cd / && as_ewcasino /usr/games/quillby check "$home") || fail "quillby check fails on the ready game"

# logrotate turns the logs over as the user, and the programs' next lines
# land in a fresh log of the user's.
if command -v logrotate >/dev/null; then
	as_ewcasino sh -c "echo a visit >> $home/ewcasino/ewcasino.log"
	logrotate --force --state "$work/logrotate.state" /etc/logrotate.d/ewcasino
	expect_eq "the rotated log" "$(cat "$home/ewcasino/ewcasino.log.1")" "a visit"
	expect_eq "the new log" "$(stat -c '%U:%G %a %s' "$home/ewcasino/ewcasino.log")" \
		"ewcasino:ewcasino 640 0"
fi

# A call through the installed front door, the unit's command run as the
# unit runs it (its user and umask; the sandbox is systemd's and is not
# applied here).
if /usr/games/wyrmhold --help | grep -q -- --front-door; then
	echo "== the front door"
	caller=$build/tests/package/telnet_script
	[[ -x $caller ]] || fail "no $caller: the build has no tests (GoogleTest missing?)"
	port=$("$caller" --free-port)
	# shellcheck disable=SC2086 # ExecStart is a command line, split as systemd splits it
	(umask 0027 && cd / && exec systemd-socket-activate --accept --inetd -l "127.0.0.1:$port" \
		runuser -u ewcasino -- $exec_start 2>>"$work/front-door.err") &
	activator=$!
	# Quinby signs up, which leads into the casino, banks 50 of a new
	# character's 500 and leaves through the host's menu; on the next call
	# the password is asked and the gold is kept.
	"$caller" "$port" wait "Name: " type $'Quinby\r' wait "Create it (Y/N)? " type Y \
		wait "Choose a password: " type $'tulip-7-gravel\r' \
		wait "Type it again: " type $'tulip-7-gravel\r' \
		wait "Press a key" type " " wait "Smash a key" type " " \
		wait "Your Command" type V wait "Your command" type D wait "AMOUNT:" type $'50\r' \
		wait "Your command" type R wait "Your Command" type Q \
		wait "Your choice: " type Q closed >"$work/call1.out" ||
		{ cat -v "$work/call1.out" "$work/front-door.err"; fail "the first call"; }
	"$caller" "$port" wait "Name: " type $'quinby\r' wait "Password: " type $'tulip-7-gravel\r' \
		wait "Press a key" type " " wait "Smash a key" type " " wait "Your Command" type Q \
		wait "Your choice: " type Q closed >"$work/call2.out" ||
		{ cat -v "$work/call2.out" "$work/front-door.err"; fail "the second call"; }
	sed 's/\x1b\[[0-9;]*[A-Za-z]//g' "$work/call2.out" | grep -q "Gold in hand: 450   Gold in bank: 50" ||
		{ cat -v "$work/call2.out"; fail "the second call did not find Quinby's gold"; }
	grep -q "Quinby" "$home/ewcasino/ewcasino.log" || fail "the visit left no line in ewcasino.log"
	expect_eq "passwords" "$(stat -c '%U:%G %a' "$home/passwords")" "ewcasino:ewcasino 600"
	if grep -q "tulip-7-gravel" "$home/passwords"; then fail "a password in the clear"; fi
	# Others cannot enter the game's folder, whatever the modes inside.
	expect_eq "$home after the calls" "$(stat -c '%U:%G %a' "$home")" "ewcasino:ewcasino 750"
	strangers=$(find "$home" ! -user ewcasino -o ! -group ewcasino)
	[[ -z $strangers ]] || fail "after the calls, not the user's: $strangers"
	kill "$activator"
	wait "$activator" 2>/dev/null || true
	activator=
fi

echo "== dpkg -i again (an upgrade)"
before=$(md5sum "$home/player.dat")
dpkg -i "$deb"
expect_eq "player.dat after the upgrade" "$(md5sum "$home/player.dat")" "$before"
cmp -s /usr/games/vexmoor "$home/ewcasino/vexmoor" || fail "the casino's vexmoor is not the package's"

echo "== dpkg --purge"
systemctl enable ewcasino.socket 2>/dev/null
[[ -L /etc/systemd/system/sockets.target.wants/ewcasino.socket ]] || fail "systemctl enable made no link"
dpkg --purge ewcasino
for gone in "$home" /etc/logrotate.d/ewcasino /lib/systemd/system/ewcasino.socket \
	/lib/systemd/system/ewcasino@.service /etc/systemd/system/sockets.target.wants/ewcasino.socket \
	/usr/share/ewcasino /usr/share/doc/ewcasino /usr/share/man/man8/quillby.8.gz \
	"${programs[@]/#//usr/games/}"; do
	[[ ! -e $gone && ! -L $gone ]] || fail "$gone is left after the purge"
done
if getent passwd ewcasino >/dev/null; then fail "the user ewcasino is left"; fi
if getent group ewcasino >/dev/null; then fail "the group ewcasino is left"; fi
if known_to_dpkg; then fail "dpkg still knows ewcasino"; fi
# find's status is no finding: other programs' files come and go in /tmp.
left=$(find /etc /usr /var /tmp /run -xdev -uid "$uid" -print -quit 2>/dev/null || true)
[[ -z $left ]] || fail "files of the user are left: $left"
echo "test-deb: all checks passed"
