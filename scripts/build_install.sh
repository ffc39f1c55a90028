#!/usr/bin/env bash
# Builds the two plug-ins and installs them into the user's plug-in folders:
#   ~/.vst3/Corvane.vst3   (Corvane VST3)
#   ~/.vst/Corvane.so      (Corvane VST2)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install_deps.sh"

# The installed plug-ins ask the real update server, even where a test run configured this folder before.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -UCORVANE_UPDATE_SERVER
cmake --build "$build" --target Corvane_VST3 Corvane_VST --parallel "$(nproc)"

artefacts="$build/Corvane_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/Corvane.vst3"
cp -R "$artefacts/VST3/Corvane.vst3" "$HOME/.vst3/"
install -m 0755 "$artefacts/VST/Corvane.so" "$HOME/.vst/Corvane.so"

echo "Installed $HOME/.vst3/Corvane.vst3 and $HOME/.vst/Corvane.so"
