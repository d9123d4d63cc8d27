#!/bin/bash
# The sample host refuses bad arguments with exit code 2 and a message that
# names the argument, and prints its usage for --help.
# Usage: host_zottaterm_cli.sh WINE_RUN HARNESS_DIR zottaterm.exe
set -uo pipefail
wine_run=$1 harness=$2 exe=$3
failed=0

expect() {
    local want_rc=$1 want_text=$2
    shift 2
    local out rc
    out=$("$wine_run" --harness "$harness" "$exe" "$@" 2>&1)
    rc=$?
    if [ "$rc" != "$want_rc" ] || ! grep -qF -- "$want_text" <<<"$out"; then
        echo "FAILED: zottaterm $*: exit $rc (want $want_rc), output:"
        echo "$out"
        failed=1
    fi
}

expect 2 "zottaterm: --baud: 'fast' is not a line speed from 50 to 4000000" --com 1 --baud fast
expect 2 "zottaterm: --com: '0' is not a port number from 1 to 255" --com 0
expect 2 "zottaterm: unknown argument '--colour'" --colour
expect 0 "usage: zottaterm" --help
[ $failed = 0 ] && echo "zottaterm command line checks passed"
exit $failed
