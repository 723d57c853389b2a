#!/usr/bin/env bash
# Installs the dependencies, configures ./build and builds the given targets with all cores,
# every target when none is given.
#
#     contrib/build.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
./contrib/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 4)
./contrib/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build build --parallel "$jobs" "${targets[@]}"
