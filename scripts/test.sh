#!/usr/bin/env bash
# Builds everything (plug-ins, unit tests, host harness) and runs the whole test suite.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/scripts/install_deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON
cmake --build "$build" --parallel "$jobs"

cd "$build"
ctest --no-tests=error --output-on-failure --parallel "$jobs"
