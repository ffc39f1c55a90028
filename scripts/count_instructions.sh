#!/usr/bin/env bash
# Instructions per processBlock (callgrind counts them, so the figures do not depend on the machine's load).
#
#   scripts/count_instructions.sh [case/precision/rate/block ...]
#
# Default: the cases the speed targets name. CORVANE_BUILD_DIR picks the build (default build/), CORVANE_BLOCKS the
# number of counted blocks (default 50), CORVANE_TOOL another build of the counting program (to compare two
# builds). CORVANE_PROFILE=1 also prints the functions by self cost.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"
blocks="${CORVANE_BLOCKS:-50}"
tool="${CORVANE_TOOL:-$build/bench/corvane_block_instructions}"
[ -x "$tool" ] || { echo "build the target corvane_block_instructions first (-DCORVANE_BUILD_BENCH=ON)" >&2; exit 1; }

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
    cases=(Default/double/48000/512 Default/float/48000/512 Default/double/48000/64 Oversampling_In/double/48000/512
        Worst_Case/double/48000/512 Default/double/96000/512)
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work"
for c in "${cases[@]}"; do
    IFS=/ read -r name precision rate block <<<"$c"
    out="$work/cg.out"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
        "$tool" "$name" "$precision" "$rate" "$block" "$blocks" >/dev/null 2>&1
    total="$(grep -m1 '^summary:' "$out" | awk '{print $2}')"
    awk -v c="$c" -v t="$total" -v n="$blocks" -v b="$block" \
        'BEGIN { printf "%-34s %12.0f instructions/block %8.1f /sample\n", c, t / n, t / n / b }'
    if [ "${CORVANE_PROFILE:-0}" = "1" ]; then
        callgrind_annotate --inclusive=no "$out" 2>/dev/null | sed -n '1,40p' | grep -v '^--\|^$' | tail -n 25
    fi
done
