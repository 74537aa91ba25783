#!/bin/sh
# System calls and directory reads of one whole visit, counted with strace.
#
# Usage: bench/road_syscalls.sh BUILD_DIR
#
# A demo host game gets the casino installed by quillby from BUILD_DIR/package;
# then one visit runs through the stand-in host on node 1 in remote mode, the
# caller typing ahead: the casino from the add-on list, a key at the entrance
# and at the title, Q on the floor and q back in the host. The first visit
# creates the casino's per-player and per-node files; the second, counted, is
# a visit like every later one.
set -eu
build=$(cd "$1" && pwd)
command -v strace >/dev/null || { echo "strace is needed (apt-get install strace)" >&2; exit 2; }
work=$(mktemp -d /tmp/road_syscalls_XXXXXX)
trap 'rm -rf "$work"' EXIT
host=$work/wyrm
"$build/bin/wyrmhold" --setup "$host" >/dev/null
(cd "$build/package" && printf 'I3%s\r4' "$host" | ./quillby >/dev/null)

visit() {
  (cd "$host" && printf '1  Qq' | "$@" "$build/bin/wyrmhold" "$host" 1 1 --port 1 >/dev/null)
}
visit
touch "$work/before"
visit strace -f -qq -c -o "$work/summary"
# The launcher rewrites wyrmtmp.<node> when it settles a visit.
[ "$host/ewcasino/wyrmtmp.1" -nt "$work/before" ] || { echo "the visit was not settled" >&2; exit 1; }
visit strace -f -qq -e trace=openat,getdents64 -o "$work/reads"

calls=$(awk '$NF == "total" {print $(NF-2)}' "$work/summary")
# A directory read ends with the getdents64 that returns 0; a directory only
# opened to be synced is not read.
directories=$(grep -c 'getdents64(.*) = 0$' "$work/reads" || true)
echo "system calls per visit:     $calls (strace -f -c; the table follows)"
echo "directories read per visit: $directories"
grep 'O_DIRECTORY' "$work/reads" | sed 's/^/  opened: /' || true
cat "$work/summary"
