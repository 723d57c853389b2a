#!/usr/bin/env bash
# Installs the dependencies, configures ./build and builds the given targets with all cores,
# every target when none is given.
#
#     contrib/build.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
./contrib/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 4)
# Line tables only (-g1): -g changes no instruction, failures and backtraces still name file
# and line, and the build takes about a fifth less time. The layers compile in batches
# (ZELQ_UNITY_BUILD), in less than half the time. The test script builds ./build the same
# way, so that either script finds the other's objects current.
./contrib/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELQ_UNITY_BUILD=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1"
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build build --parallel "$jobs" "${targets[@]}"
