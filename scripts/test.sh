#!/usr/bin/env bash
# Builds everything (plug-ins, unit tests, host harness) and runs the whole test suite.
#
# Each stage prints its wall time and the machine's load as it ends, and the run ends with every stage's time and the
# total (also when a stage fails), so that a slow CI run shows where its time went.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

run_started=$SECONDS
stage_names=()
stage_times=()
stage_cpu=()
current_stage=""

duration() {
    printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# The processor time, in whole seconds, that the finished commands of this shell have used (user and system): a stage's
# share, against its wall time, tells how it would grow on a machine with fewer cores.
children_cpu_seconds() {
    # Fields 16 and 17 of the shell's own stat line (after the command name, which may hold spaces): its waited-for
    # children's user and system time, in clock ticks.
    local stat
    stat=$(cat "/proc/$$/stat")
    echo "${stat##*) }" | awk -v hz="$(getconf CLK_TCK)" '{ printf "%d\n", ($14 + $15) / hz }'
}

# stage <name> <command...>: runs one stage and reports its time.
stage() {
    local name="$1"
    shift
    current_stage="$name"
    echo "=== stage: $name"
    local started=$SECONDS
    local cpu_before
    cpu_before=$(children_cpu_seconds)
    "$@"
    local took=$((SECONDS - started))
    local cpu=$(($(children_cpu_seconds) - cpu_before))
    stage_names+=("$name")
    stage_times+=("$took")
    stage_cpu+=("$cpu")
    current_stage=""
    echo "=== stage: $name took $(duration "$took"), processor time $(duration "$cpu") (load average $(cut -d' ' -f1-3 /proc/loadavg))"
}

summary() {
    local status=$?
    echo "=== stage times"
    for i in "${!stage_names[@]}"; do
        printf '  %-32s %-9s processor time %s\n' "${stage_names[$i]}" "$(duration "${stage_times[$i]}")" \
            "$(duration "${stage_cpu[$i]}")"
    done
    if [ -n "$current_stage" ]; then
        printf '  %-32s failed\n' "$current_stage"
    fi
    printf '  %-32s %s (load average %s)\n' total "$(duration $((SECONDS - run_started)))" \
        "$(cut -d' ' -f1-3 /proc/loadavg)"
    return "$status"
}
trap summary EXIT

# run_tests <build dir> <ctest arguments...>: runs ctest there (through the launcher in test_launcher, if any) and then
# lists the slowest tests it ran, so that a run that grows shows which tests took its time.
test_launcher=()
run_tests() {
    local dir="$1"
    shift
    local log="$dir/ctest-output.log"
    local status=0
    ${test_launcher[@]+"${test_launcher[@]}"} ctest --test-dir "$dir" --no-tests=error --output-on-failure "$@" | tee "$log" || status=$?
    echo "slowest tests:"
    grep -E '^ *[0-9]+/[0-9]+ +Test +#' "$log" | awk '{ printf "%10s s  %s\n", $(NF - 1), $4 }' | sort -rn | head -n 12 || true
    return "$status"
}

stage "dependencies" "$root/scripts/install_deps.sh"

# Our C++ files must be exactly as the repository's .clang-format lays them out (the forwarding headers of the VST2
# shim are not ours to format).
check_format() {
    git -C "$root" ls-files -z -- '*.cpp' '*.h' ':!:source/vst2_shim/*' |
        (cd "$root" && xargs -0 clang-format --dry-run -Werror)
}
stage "format" check_format

# No test build may contact the outside world, so the update check gets no server.
build_plain() {
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=ON -DCORVANE_UPDATE_SERVER=
    cmake --build "$build" --parallel "$jobs"
}
stage "build" build_plain
stage "tests" run_tests "$build" --parallel "$jobs"

# Without address-space randomisation where the machine allows it: ThreadSanitizer refuses to start on kernels with
# high randomisation entropy.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
fi

# The unit and processor tests again under ThreadSanitizer (the multi-threaded stress test above all) and under
# AddressSanitizer with UndefinedBehaviorSanitizer, with the pictures embedded: the image tests (the row decoder and
# the compact filmstrips), the editor tests (under Xvfb: the decoding workers, the needle strips handed over to the
# message thread, the filmstrip and image caches, and under AddressSanitizer the editor opened and closed again and
# again leaking nothing; ThreadSanitizer runs the editor tests that put the decoding threads to work).
# Only the targets these tests run are built (no plug-ins, guide pictures or benchmark), and the build tools and what
# they make (pictures, impulse responses, presets, guides) come from the plain build above. Any report fails the run.
# AddressSanitizer also runs the plug-in clients' in-process tests: a read past a host's buffer shows only there.
# The address build is clang's, and makes the fuzz targets too (below), so that the shared code is compiled once for
# both; warnings fail the plain build, which is GCC's, so clang's own are not made errors here.
sanitizer_targets=(corvane_tests corvane_image_tests corvane_editor_tests)
sanitizer_labels="unit|images|editor"
for sanitizer in thread address; do
    sbuild="$build-$sanitizer"
    targets=("${sanitizer_targets[@]}")
    labels="$sanitizer_labels"
    compiler=()
    options=()
    if [ "$sanitizer" = address ]; then
        targets+=(corvane_vst3_client_tests corvane_vst2_client_tests corvane_fuzz_targets)
        labels="$labels|clients"
        compiler=(CC=clang-14 CXX=clang++-14)
        options=(-DCORVANE_WERROR=OFF)
    fi
    build_sanitized() {
        env ${compiler[@]+"${compiler[@]}"} cmake -S "$root" -B "$sbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCORVANE_SANITIZE="$sanitizer" -DCORVANE_UPDATE_SERVER= -DCORVANE_GENERATED_FROM="$build" \
            ${options[@]+"${options[@]}"}
        cmake --build "$sbuild" --target "${targets[@]}" --parallel "$jobs"
    }
    stage "$sanitizer build" build_sanitized
    test_launcher=(${norandom[@]+"${norandom[@]}"})
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ASAN_OPTIONS="detect_leaks=1 abort_on_error=1" \
    UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
        stage "$sanitizer tests" run_tests "$sbuild" -L "$labels" --parallel "$jobs"
    test_launcher=()
done

# Every reader of outside input (preset files, bank archives, the options file, the plug-in state, the VST3 state, the
# update reply, folder listings, fonts, host text) under libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer,
# built in the address build above, from the committed seeds, a bounded time each (CORVANE_FUZZ_SECONDS, default 60;
# the targets run side by side). Any crash, leak, hang or memory blow-up fails the run.
CORVANE_FUZZ_BUILD_DIR="$build-address" stage "fuzz run" "${norandom[@]}" "$root/scripts/fuzz.sh" \
    "${CORVANE_FUZZ_SECONDS:-60}"
