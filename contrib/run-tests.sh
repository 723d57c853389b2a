#!/usr/bin/env bash
# Installs, builds and runs every test; exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
./contrib/build.sh
jobs=$(nproc 2>/dev/null || echo 4)
ctest --test-dir build --output-on-failure --parallel "$jobs" --no-tests=error
# Clang's lock analysis over every unit of the build just made.
python3 contrib/check-thread-safety.py build --jobs "$jobs"
