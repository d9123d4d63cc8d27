#!/bin/bash
# A real shell at the far end of a serial line: bash, TERM=vt100, on the far
# end of COM3 through a pty of its own (so that it has a line discipline),
# with what it sends kept; then tests/shell_ansi_check.cpp in an ANSI window
# on COM3, and, once the shell is gone, the kept stream replayed into an
# ANSI and a teletype window.
# Usage: shell_ansi_serial.sh WINE_RUN HARNESS_DIR shell_ansi_check.exe
set -uo pipefail
wine_run=$1 harness=$2 exe=$3
work=$(mktemp -d)
relay=
stop_relay() {
    if [ -n "$relay" ]; then
        kill "$relay" 2>/dev/null
        wait "$relay" 2>/dev/null
        relay=
    fi
}
trap 'stop_relay; rm -rf "$work"' EXIT

mkdir -p "$work/home"
cat >"$work/shell" <<SHELL
#!/bin/sh
exec env -i HOME=$work/home PATH=/usr/bin:/bin TERM=vt100 bash --norc --noprofile -i
SHELL
chmod +x "$work/shell"
# -R keeps what flows from the shell to the line.
socat -R "$work/stream" FILE:"$harness/lines/com3-peer",raw,echo=0 \
    EXEC:"$work/shell",pty,setsid,ctty,stderr,sane 2>"$work/relay.log" &
relay=$!
sleep 0.5

export ZOTTA_SHELL_PORT=3
export ZOTTA_SHELL_SCREEN="Z:$work/screen"
export ZOTTA_SHELL_STREAM="Z:$work/stream"
status=0
"$wine_run" --harness "$harness" "$exe" --gtest_filter='ShellLine.*' || status=1
stop_relay
if [ $status = 0 ]; then
    "$wine_run" --harness "$harness" "$exe" --gtest_filter='Replay.*' || status=1
fi
if [ $status != 0 ]; then
    echo "--- the shell's relay:"; cat "$work/relay.log"
    echo "--- what the shell sent:"; od -c "$work/stream" | head -60
fi
exit $status
