#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, then the fonts that are embedded in the plug-in.
# Safe to run again: packages already present are not fetched twice.
#
#   --bench  also what scripts/bench.sh needs beyond the build (valgrind, for the profile by function where perf
#            cannot sample)
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    juce-modules-source fst-dev
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev libgl-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libgtk-3-dev
    libfftw3-dev
    nlohmann-json3-dev libpugixml-dev libminizip-dev
    clang-14 libfuzzer-14-dev libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    zlib1g-dev libssl-dev openssl
    xvfb xauth
    clang-format
    ca-certificates
    fonts-texgyre
    python3-reportlab python3-fonttools fonts-noto-cjk poppler-utils
)
if [ "${1:-}" = "--bench" ]; then
    packages+=(valgrind)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# npm fetches the fonts; a machine may already carry its own Node.js with npm, which Debian's npm would clash with.
if ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
fi

if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "install_deps: missing packages (${missing[*]}); run as root" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/fetch_fonts.sh"
