#!/bin/bash
# Harnesses side by side, each in a network namespace of its own as the
# suites of tools/test are, get displays that no other run shares:
#   - their numbers differ, and each number's lock names its own Xvfb;
#   - a client reaches that Xvfb by either way it connects to the number:
#     the abstract socket of the harness's namespace, and the socket file
#     that the whole machine shares;
#   - one harness going down leaves the other's display whole;
#   - once a harness's Xvfb is gone, its number is no longer its display,
#     even when another harness has taken that number since.
# Exits 77 (skipped) where no network namespace can be made.
#   tests/harness_display.sh SOURCE_DIR WORK_DIR
set -uo pipefail
harness=$1/tools/harness
work=$2
if [ "$(id -u)" != 0 ] || ! unshare -n true 2>/dev/null; then
    echo "no network namespace (needs root and unshare -n): skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
names=(first second third)
trap 'for h in "${names[@]}"; do "$harness" down "$work/$h"; done' EXIT
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

# up_apart NAME: that harness's display, brought up in a namespace of its own.
up_apart() {
    unshare -n bash -c 'ip link set lo up && exec "$0" up-display "$1"' "$harness" "$work/$1" ||
        fail "$1: up-display"
}
# served_by SOCKET [NETNS PID]: the pid of the server on a Unix socket
# (from the other end's credentials), seen from that process's namespace.
served_by() {
    local enter=()
    [ -n "${2:-}" ] && enter=(nsenter --net=/proc/$2/ns/net)
    "${enter[@]}" python3 -c '
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1].replace("@", "\0", 1))
print(struct.unpack("3i", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0])' "$1"
}
# own_display NAME: the harness's display is held by its Xvfb, whichever
# way a client connects.
own_display() {
    local display pid n
    display=$("$harness" display "$work/$1") || { fail "$1 has no display"; return; }
    n=${display#:}
    pid=$(cat "$work/$1/pids/xvfb.pid")
    [ "$(tr -dc 0-9 <"/tmp/.X$n-lock")" = "$pid" ] || fail "$1: the lock of $display names another server"
    [ "$(served_by "@/tmp/.X11-unix/X$n" "$pid")" = "$pid" ] ||
        fail "$1: the abstract socket of $display in its namespace is another server's"
    [ "$(served_by "/tmp/.X11-unix/X$n")" = "$pid" ] ||
        fail "$1: the socket file of $display is another server's"
}

up_apart first
up_apart second
first=$("$harness" display "$work/first")
second=$("$harness" display "$work/second")
echo "first on $first, second on $second"
[ "$first" != "$second" ] || fail "both harnesses are on display $first"
own_display first
own_display second

"$harness" down "$work/first"
own_display second

# The first harness's Xvfb ends without the harness: its number is free
# again, and a third harness may take it.
up_apart first
first=$("$harness" display "$work/first")
kill "$(cat "$work/first/pids/xvfb.pid")"
for _ in $(seq 50); do
    "$harness" display "$work/first" >/dev/null 2>&1 || break
    sleep 0.1
done
up_apart third
echo "first's Xvfb ended ($first), third on $("$harness" display "$work/third")"
if "$harness" display "$work/first" >/dev/null 2>&1; then
    fail "the first harness still names $first its display"
fi
own_display third
own_display second
[ $failed = 0 ] && echo "each harness on a display of its own"
exit $failed
