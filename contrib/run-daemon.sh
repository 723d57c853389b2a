#!/usr/bin/env bash
# Installs, builds the daemon (only it and the libraries it links) and starts it on the
# regression-test network.
# Extra arguments go to zelquentd.
set -euo pipefail
cd "$(dirname "$0")/.."
./contrib/build.sh zelquentd
echo "Starting zelquentd on the regression-test network (data in ~/.zelquent/regtest unless -datadir is given)."
echo "Stop it with Ctrl-C, with 'kill $$' (SIGTERM), or with the RPC command stop; it then shuts down in order."
exec ./build/src/zelquentd -regtest "$@"
