#!/usr/bin/env bash
# Keeps the editor snapshots of a build and compares later ones with them, picture by picture: a change to how the
# editor draws keeps the snapshots written before it, then runs the editor, panel and control tests again and checks
# that every picture stays within 2/255 in every channel of every pixel.
#
#     scripts/compare_snapshots.sh keep <folder>                 copies <build>/snapshots into <folder>
#     scripts/compare_snapshots.sh compare <folder> [options]    compares <folder> with <build>/snapshots
#
# Options go to corvane_snapshot_compare (--tolerance N, --skip <file name>). The diagnostic overlay's snapshot shows
# a measured frame rate and differs between any two runs; skip it by name.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"

if [ $# -lt 2 ]; then
    echo "usage: $0 keep|compare <folder> [options]" >&2
    exit 2
fi
action="$1"
folder="$2"
shift 2

case "$action" in
keep)
    mkdir -p "$folder"
    cp -a "$build/snapshots/." "$folder/"
    echo "kept $(find "$folder" -name '*.png' | wc -l) snapshots in $folder"
    ;;
compare)
    cmake --build "$build" --target corvane_snapshot_compare --parallel 3
    tool="$(find "$build" -type f -name corvane_snapshot_compare -perm -u+x | head -n 1)"
    "$tool" "$folder" "$build/snapshots" "$@"
    ;;
*)
    echo "unknown action: $action" >&2
    exit 2
    ;;
esac
