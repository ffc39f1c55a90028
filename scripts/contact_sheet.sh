#!/usr/bin/env bash
# Writes the contact sheet of the editor's images: a few PNG pages that show every picture of
# resources/images/manifest.csv scaled down, with its name, size, frame count and the component that draws it. Builds
# the image generator and the pictures first when needed. The pages land in <build>/contact_sheet/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target corvane_contact_sheet --parallel "$(nproc)"
echo "Contact sheet: $build/contact_sheet/"
