#!/bin/sh
# Draws the guides' pictures under a private Xvfb screen:  draw_pictures.sh <xvfb-run> <program> <folder>
# xvfb-run -a can lose a race for a display number to another X server starting at the same moment (a parallel build
# or test run), and the program then fails before it draws anything; it is started again, at most three times. Each
# failed try's output is printed, so a real fault still fails the build after the third.
set -u
xvfb_run="$1"
program="$2"
folder="$3"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for try in 1 2 3; do
    rm -rf "$folder"
    if "$xvfb_run" -a -s "-screen 0 1920x1080x24" "$program" "$folder" >"$log" 2>&1; then
        cat "$log"
        exit 0
    fi
    echo "draw_pictures: try $try failed:" >&2
    cat "$log" >&2
done
exit 1
