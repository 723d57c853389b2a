#!/usr/bin/env bash
# Installs the dependencies, configures and builds everything into ./build with all cores.
set -euo pipefail
cd "$(dirname "$0")/.."
./contrib/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$jobs"
