#!/usr/bin/env bash
# Runs every unit-test binary of a build directory once as a whole, each of its cases
# twice in a shuffled order (--gtest_repeat=2 --gtest_shuffle). CTest runs every case in a
# process of its own, so only this run catches a test that depends on process state
# another test left behind, or that fails when it runs a second time. Prints the whole
# output of each binary that fails (it names the shuffle seed, for --gtest_random_seed)
# and exits non-zero then. A seed, as the third argument, shuffles every binary by it.
#
#     contrib/run-repeated-unit-tests.sh <build directory> [jobs] [seed]
set -euo pipefail
build=${1:?usage: $0 <build directory> [jobs] [seed]}
jobs=${2:-$(nproc 2>/dev/null || echo 4)}
seed=${3:-0}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

mapfile -t binaries < <(find "$build/src/test" -maxdepth 1 -type f -name 'test_*' -perm -u+x | sort)
if [ "${#binaries[@]}" -eq 0 ]; then
  echo "run-repeated-unit-tests: no test binaries in $build/src/test" >&2
  exit 1
fi

# A binary that hangs fails after 10 minutes instead of holding up CI; the slowest takes
# about one on a loaded machine. Seed 0 is GoogleTest's own: a new one each run.
printf '%s\0' "${binaries[@]}" |
  xargs -0 -P "$jobs" -I{} sh -c '
    name=$(basename "$1")
    timeout 600 "$1" --gtest_repeat=2 --gtest_shuffle --gtest_random_seed="$3" >"$2/$name.log" 2>&1 ||
      echo "$name" >>"$2/failed"
  ' _ {} "$logs" "$seed"

if [ -s "$logs/failed" ]; then
  sort -o "$logs/failed" "$logs/failed"
  while read -r name; do
    echo "=== $name --gtest_repeat=2 --gtest_shuffle"
    cat "$logs/$name.log"
  done <"$logs/failed"
  echo "run-repeated-unit-tests: failed: $(tr '\n' ' ' <"$logs/failed")" >&2
  exit 1
fi
echo "run-repeated-unit-tests: all ${#binaries[@]} binaries passed every case twice, shuffled"
