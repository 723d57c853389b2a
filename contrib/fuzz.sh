#!/usr/bin/env bash
# Fuzzes with libFuzzer for as long as asked: builds the fuzz targets with Clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into ./build-fuzz, then runs one target
# (or each in turn) on its seed corpus.
#
#   contrib/fuzz.sh [target|all] [seconds per target, default 600] [jobs, default 4]
#   contrib/fuzz.sh ci     the short form CI runs in build-asan (contrib/run-tests.sh): every
#                          target for ZELQ_FUZZ_SECONDS (default 20) seconds, in parallel
#                          through CTest (label fuzz)
#   contrib/fuzz.sh build  only builds them
#
# New inputs are kept in build-fuzz/src/test/fuzz/work/<target>/, a crash is written to
# build-fuzz/src/test/fuzz/<target>-crash-<hash>; copy inputs worth keeping into the seed
# corpus src/test/fuzz/corpus/<target>/ by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-600}
jobs=${3:-4}

# ZELQ_BUILD_JOBS bounds the build on a shared machine; all cores otherwise.
ncores=${ZELQ_BUILD_JOBS:-$(nproc 2>/dev/null || echo 4)}
./contrib/install-deps.sh
CC=clang CXX=clang++ ./contrib/configure.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELQ_FUZZ=ON \
  -DZELQ_BUILD_TESTS=OFF -DZELQ_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DZELQ_FUZZ_SECONDS=${ZELQ_FUZZ_SECONDS:-20}" >/dev/null
cmake --build build-fuzz --parallel "$ncores" --target fuzz_targets

if [ "$target" = build ]; then
  exit 0
fi
if [ "$target" = ci ]; then
  exec ctest --test-dir build-fuzz --output-on-failure --parallel "$ncores" -L fuzz --no-tests=error
fi

dir=build-fuzz/src/test/fuzz
if [ "$target" = all ]; then
  targets=$(cd "$dir" && ls fuzz_* | sed 's/^fuzz_//')
else
  targets=$target
fi
root=$PWD
for t in $targets; do
  mkdir -p "$dir/work/$t" "$dir/logs/$t"
  echo "fuzz: $t for $seconds s on $jobs jobs (worker logs in $dir/logs/$t)"
  # libFuzzer writes each job's log into the working directory.
  (cd "$dir/logs/$t" && "$root/$dir/fuzz_$t" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
     -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$root/$dir/$t-" \
     "$root/$dir/work/$t" "$root/src/test/fuzz/corpus/$t")
done
