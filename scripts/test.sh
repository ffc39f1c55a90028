#!/usr/bin/env bash
# Builds everything (plug-ins, unit tests, host harness) and runs the whole test suite.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/scripts/install_deps.sh"

# Our C++ files must be exactly as the repository's .clang-format lays them out (the forwarding headers of the VST2
# shim are not ours to format).
git -C "$root" ls-files -z -- '*.cpp' '*.h' ':!:source/vst2_shim/*' |
    (cd "$root" && xargs -0 clang-format --dry-run -Werror)

# No test build may contact the outside world, so the update check gets no server.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON -DCORVANE_UPDATE_SERVER=
cmake --build "$build" --parallel "$jobs"

ctest --test-dir "$build" --no-tests=error --output-on-failure --parallel "$jobs"

# Without address-space randomisation where the machine allows it: ThreadSanitizer refuses to start on kernels with
# high randomisation entropy.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
fi

# The unit and processor tests again under ThreadSanitizer (the multi-threaded stress test above all) and under
# AddressSanitizer with UndefinedBehaviorSanitizer. Any report fails the run.
# The address build also runs the editor tests (under Xvfb): the editor opened and closed again and again must leak
# nothing.
for sanitizer in thread address; do
    sbuild="$build-$sanitizer"
    targets=(corvane_tests)
    labels=unit
    if [ "$sanitizer" = address ]; then
        targets+=(corvane_editor_tests)
        labels="unit|editor"
    fi
    cmake -S "$root" -B "$sbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE="$sanitizer" -DCORVANE_UPDATE_SERVER=
    cmake --build "$sbuild" --target "${targets[@]}" --parallel "$jobs"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ASAN_OPTIONS="detect_leaks=1 abort_on_error=1" \
    UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
        "${norandom[@]}" ctest --test-dir "$sbuild" -L "$labels" --no-tests=error --output-on-failure --parallel "$jobs"
done

# Every reader of outside input (preset files, bank archives, the options file, the plug-in state, the update reply)
# under libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, built with clang, from the committed seeds, a
# bounded time each (CORVANE_FUZZ_SECONDS, default 60; the targets run side by side). Any crash, leak, hang or memory
# blow-up fails the run.
fbuild="$build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$fbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=fuzzer \
    -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF -DCORVANE_WERROR=OFF -DCORVANE_UPDATE_SERVER=
cmake --build "$fbuild" --target corvane_fuzz_targets --parallel "$jobs"
CORVANE_FUZZ_BUILD_DIR="$fbuild" "${norandom[@]}" "$root/scripts/fuzz.sh" "${CORVANE_FUZZ_SECONDS:-60}"
