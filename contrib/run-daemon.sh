#!/usr/bin/env bash
# Installs, builds and starts the daemon on the regression-test network.
# Extra arguments go to zelquentd.
set -euo pipefail
cd "$(dirname "$0")/.."
./contrib/build.sh
exec ./build/src/zelquentd -regtest "$@"
