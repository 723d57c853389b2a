#!/usr/bin/env bash
# Installs, builds and runs every test; exits non-zero when any test fails.
#
# Three passes, each in a build directory of its own (ccache serves all of them):
#   build       the release build: every test (unit, daemon and build-step tests), each
#               benchmark once, every unit-test binary once more as a whole with its
#               cases repeated and shuffled, Clang's lock analysis (beside the last tests);
#   build-asan  a Clang build under AddressSanitizer and UndefinedBehaviorSanitizer with
#               libFuzzer's coverage (-DZELQ_FUZZ=ON, its libraries compiled once for both):
#               the unit tests with the lock-order checker on, each fuzz target replaying its
#               corpus, and each fuzzing with libFuzzer for ZELQ_FUZZ_SECONDS (contrib/fuzz.sh
#               runs one target for longer); any report fails the test. Being a Clang build,
#               it runs the lock analysis on its units as it compiles them;
#   build-tsan  only the concurrency tests (CTest label "concurrency") under ThreadSanitizer.
# Each pass builds only what it runs, and CTest runs the test cases in parallel. While one
# pass runs its tests, the next pass builds beside them at a lower priority: much of a test
# run waits for daemons, sockets and other threads, and the build takes the cores it leaves.
# Every test has a time limit: its own, or --timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)
# ccache also hits for a clone in another folder: paths inside the tree are hashed
# relative to it, and the working directory is left out of the hash.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The sanitizer passes compile with line tables only, at -O1: about half the compile time
# of -O2 -g, and reports still name file and line. The ThreadSanitizer pass, whose few tests
# take seconds, compiles its libraries at -Og, a sixth faster still. The release and the
# AddressSanitizer builds compile the layers in batches (as contrib/build.sh does); the
# ThreadSanitizer build compiles them unit by unit, so a unit that leans on the includes of
# another in its batch fails there.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELQ_BUILD_BENCH=OFF -DZELQ_UNITY_BUILD=ON
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1")
tsan_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELQ_BUILD_BENCH=OFF -DZELQ_UNITY_BUILD=OFF
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-Og -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-Og -g1")
ctest_flags=(--output-on-failure --parallel "$jobs" --no-tests=error --timeout 300)

# The free disk, for a build that stops on a full one.
df -h . | sed -n 2p | awk '{print "run-tests: " $4 " free on the disk of the build"}'

times=()
# timed <what> <command...>: runs the command and notes how long it took.
timed() {
  local what=$1 start=$SECONDS
  shift
  "$@"
  times+=("$what: $((SECONDS - start)) s")
  echo "run-tests: $what took $((SECONDS - start)) s"
}

# beside <what> <command...>: runs the command in the background at a lower priority, its
# output kept in a log; beside_wait prints the log and fails when the command failed.
beside_log=$(mktemp)
trap 'rm -f "$beside_log"' EXIT
beside() {
  beside_what=$1
  shift
  beside_start=$SECONDS
  ( "$@"; echo "$SECONDS" >"$beside_log.end" ) >"$beside_log" 2>&1 &
  beside_pid=$!
}
beside_wait() {
  local status=0
  wait "$beside_pid" || status=$?
  cat "$beside_log"
  if [ "$status" -ne 0 ]; then
    echo "run-tests: $beside_what failed" >&2
    exit "$status"
  fi
  local took=$(($(cat "$beside_log.end") - beside_start))
  rm -f "$beside_log.end"
  times+=("$beside_what (beside tests): $took s")
  echo "run-tests: $beside_what took $took s"
}

build_asan() {
  # A build-asan configured before with another compiler (GCC's sanitizer build) starts anew.
  if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^ZELQ_FUZZ:BOOL=ON' build-asan/CMakeCache.txt; then
    rm -rf build-asan/CMakeCache.txt build-asan/CMakeFiles
  fi
  ./contrib/configure.sh build-asan "${sanitizer_flags[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZELQ_FUZZ=ON "-DZELQ_FUZZ_SECONDS=${ZELQ_FUZZ_SECONDS:-20}" -DZELQ_DEBUG_LOCKORDER=ON
  nice -n 10 cmake --build build-asan --parallel "$jobs"
}
build_tsan() {
  ./contrib/configure.sh build-tsan "${tsan_flags[@]}" -DZELQ_TSAN=ON
  nice -n 10 cmake --build build-tsan --parallel "$jobs" --target concurrency_tests
}

# --- release ---------------------------------------------------------------------------
timed "release build" ./contrib/build.sh
beside "AddressSanitizer build" build_asan
timed "release CTest" ctest --test-dir build "${ctest_flags[@]}"
# CTest runs each case in a process of its own; this run finds the tests that depend on
# state another left. In the release tree, where it costs least.
timed "repeated and shuffled unit-test run" ./contrib/run-repeated-unit-tests.sh build "$jobs"

# --- AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer ----------------------------
beside_wait
beside "ThreadSanitizer build" build_tsan
# The unit tests and the fuzz targets only: the daemon and build-step tests (test/) ran in
# the release pass.
ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1:detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  timed "AddressSanitizer and libFuzzer CTest" ctest --test-dir build-asan "${ctest_flags[@]}" \
    --exclude-regex '^(functional|build)\.'

# --- ThreadSanitizer and the lock analysis -----------------------------------------------
beside_wait
# Clang's lock analysis over every unit of the release build; the sanitizer build, a Clang
# build, analysed its units as it compiled them.
beside "lock analysis" python3 contrib/check-thread-safety.py build --jobs "$jobs" --skip-built build-asan
TSAN_OPTIONS=second_deadlock_stack=1 \
  timed "ThreadSanitizer CTest" ctest --test-dir build-tsan "${ctest_flags[@]}" -L concurrency
beside_wait

for line in "${times[@]}"; do
  echo "run-tests: $line"
done
echo "run-tests: all passes took $SECONDS s"
