#!/bin/bash
# The sample host's command line through the real exe: --help prints its
# usage on standard output and exits 0; bad arguments end it with exit code
# 2 and, on standard error, a message that names the argument in full
# followed by the whole usage.
# Usage: host_zottaterm_cli.sh WINE_RUN HARNESS_DIR zottaterm.exe
set -uo pipefail
wine_run=$1 harness=$2 exe=$3
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect RC STREAM TEXT ARGS...: exit code RC and TEXT on STREAM (out or
# err); the other stream stays empty.
expect() {
    local want_rc=$1 stream=$2 want_text=$3
    shift 3
    local rc other
    "$wine_run" --harness "$harness" "$exe" "$@" >"$work/out" 2>"$work/err"
    rc=$?
    other=err
    [ "$stream" = err ] && other=out
    if [ "$rc" != "$want_rc" ] || ! grep -qF -- "$want_text" "$work/$stream" \
        || [ -s "$work/$other" ]; then
        echo "FAILED: zottaterm ${*:1:3}: exit $rc (want $want_rc), want on std$stream:"
        echo "  $want_text"
        echo "standard output:"; cat "$work/out"
        echo "standard error:"; cat "$work/err"
        failed=1
    fi
}

usage_end="--geometry WxH+X+Y  size and place of the main window"
long_arg=--$(printf 'x%.0s' $(seq 600))

expect 2 err "zottaterm: --baud: 'fast' is not a line speed from 50 to 4000000" --com 1 --baud fast
expect 2 err "zottaterm: --com: '0' is not a port number from 1 to 255" --com 0
expect 2 err "zottaterm: unknown argument '--colour'" --colour
expect 2 err "zottaterm: unknown argument '$long_arg'" "$long_arg"
expect 2 err "$usage_end" "$long_arg"
expect 0 out "usage: zottaterm" --help
expect 0 out "$usage_end" --help
[ $failed = 0 ] && echo "zottaterm command line checks passed"
exit $failed
