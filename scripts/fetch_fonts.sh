#!/usr/bin/env bash
# Brings the embedded fonts into resources/fonts/ (never committed):
#   Baloo 2 Bold and SemiBold, Roboto Mono Bold: OFL fonts from pinned npm packages, checked against known hashes;
#   the geometric bold face of the knob labels: TeX Gyre Adventor Bold (GUST Font License) from Debian's
#   fonts-texgyre.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dest="$root/resources/fonts"
mkdir -p "$dest"

declare -A want=(
    [Baloo2_700Bold.ttf]=e1bc2e47cfd8897297d0713cbc22e6656b7e5eadddfac6ca16f78c5618c3fe60
    [Baloo2_600SemiBold.ttf]=b2e326e489d1f6b9cee91173850c924db5013e034fb78722216f046082cda998
    [RobotoMono_700Bold.ttf]=92649d819cc4c20480b23a47aaa111769924eb31c66b6ecdcf6f573662558c83
)

have_all=1
for f in "${!want[@]}"; do
    if [ ! -f "$dest/$f" ] || [ "$(sha256sum "$dest/$f" | cut -d' ' -f1)" != "${want[$f]}" ]; then
        have_all=0
    fi
done

if [ "$have_all" -eq 0 ]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && npm pack --silent @expo-google-fonts/baloo-2@0.4.2 @expo-google-fonts/roboto-mono@0.4.2 >/dev/null)
    for t in "$work"/*.tgz; do tar -xzf "$t" -C "$work"; done
    for f in "${!want[@]}"; do
        src="$(find "$work/package" -name "$f" -print -quit)"
        if [ -z "$src" ]; then
            echo "fetch_fonts: $f is not in the npm packages" >&2
            exit 1
        fi
        sum="$(sha256sum "$src" | cut -d' ' -f1)"
        if [ "$sum" != "${want[$f]}" ]; then
            echo "fetch_fonts: $f has hash $sum, expected ${want[$f]}" >&2
            exit 1
        fi
        install -m 0644 "$src" "$dest/$f"
    done
fi

adventor=/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreadventor-bold.otf
if [ ! -f "$adventor" ]; then
    echo "fetch_fonts: $adventor is missing (package fonts-texgyre)" >&2
    exit 1
fi
install -m 0644 "$adventor" "$dest/texgyreadventor-bold.otf"
