#!/usr/bin/env bash
# Installs, builds and runs every test; exits non-zero when any test fails.
#
# Three passes, each in a build directory of its own (ccache serves all three):
#   build       the release build: every test (unit, daemon and build-step tests), each
#               benchmark once, every unit-test binary once more as a whole with its
#               cases repeated and shuffled, Clang's lock analysis;
#   build-asan  the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, with
#               the lock-order checker on (no benchmarks; any report fails the test);
#   build-tsan  only the concurrency tests (CTest label "concurrency") under ThreadSanitizer;
#   build-fuzz  the fuzz targets with libFuzzer (Clang), each fuzzing for ZELQ_FUZZ_SECONDS
#               (contrib/fuzz.sh ci; contrib/fuzz.sh runs one target for longer).
# Each pass builds only what it runs, and CTest runs the test cases in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)
# ccache also hits for a clone in another folder: paths inside the tree are hashed
# relative to it, and the working directory is left out of the hash.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The sanitizer passes compile at -O1 with line tables only: about half the compile time
# of -O2 -g, and reports still name file and line.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELQ_BUILD_BENCH=OFF
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1")

# The free disk, for a build that stops on a full one.
df -h . | sed -n 2p | awk '{print "run-tests: " $4 " free on the disk of the build"}'

pass_start=$SECONDS
pass_done() {
  echo "run-tests: $1 took $((SECONDS - pass_start)) s"
  pass_start=$SECONDS
}

./contrib/build.sh
ctest --test-dir build --output-on-failure --parallel "$jobs" --no-tests=error
# CTest runs each case in a process of its own; this run finds the tests that depend on
# state another left. In the release tree, where it costs least.
repeat_start=$SECONDS
./contrib/run-repeated-unit-tests.sh build "$jobs"
echo "run-tests: the repeated and shuffled unit-test run took $((SECONDS - repeat_start)) s"
# Clang's lock analysis over every unit of the build just made.
python3 contrib/check-thread-safety.py build --jobs "$jobs"
pass_done "release build, tests and lock analysis"

cmake -S . -B build-asan "${sanitizer_flags[@]}" -DZELQ_ASAN=ON -DZELQ_DEBUG_LOCKORDER=ON
cmake --build build-asan --parallel "$jobs"
# The unit tests only: the daemon and build-step tests (test/) ran in the release pass.
ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1:detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --no-tests=error \
    --exclude-regex '^(functional|build)\.'
pass_done "AddressSanitizer and UndefinedBehaviorSanitizer"

cmake -S . -B build-tsan "${sanitizer_flags[@]}" -DZELQ_TSAN=ON
cmake --build build-tsan --parallel "$jobs" --target concurrency_tests
TSAN_OPTIONS=second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --no-tests=error -L concurrency
pass_done "ThreadSanitizer"

./contrib/fuzz.sh ci
pass_done "libFuzzer short runs"
