#!/bin/bash
# Runs heap_stale_record through tools/wine-run in each of its modes: the
# clean run must pass with no heap error; the write after free and the
# write past the end must each fail with wine-run's exit code for a heap
# error (125), an "err:heap:" line and wine-run's message in the output.
# Usage: heap_check.sh WINE_RUN HARNESS_DIR heap_stale_record.exe
set -uo pipefail
wine_run=$1
harness=$2
program=$3
export ZOTTA_HEAP_CHECK=1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
fail() {
    echo "FAILED: $*"
    sed 's/^/    /' "$out"
    exit 1
}

"$wine_run" --harness "$harness" "$program" clean >"$out" 2>&1 || fail "the clean run failed"
grep -q "clean: done" "$out" || fail "the clean run did not finish"
! grep -q ":err:heap:" "$out" || fail "the clean run has a heap error"
echo "clean run passed, no heap error"

for mode in after-free past-end; do
    "$wine_run" --harness "$harness" "$program" "$mode" >"$out" 2>&1
    rc=$?
    [ $rc = 125 ] || fail "the $mode run exited with $rc, not 125"
    grep -q ":err:heap:" "$out" || fail "the $mode run has no heap error"
    grep -q "^wine-run: the checking heap reported an error" "$out" ||
        fail "wine-run did not say why the $mode run failed"
    ! grep -q ":trace:heap:" "$out" || fail "the heap's trace lines reached the output"
    echo "$mode run failed as it must:"
    grep ":err:heap:" "$out" | head -3 | sed 's/^/    /'
done
echo "the checking heap caught both"
