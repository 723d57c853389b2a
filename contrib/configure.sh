#!/usr/bin/env bash
# Configures a build directory with CMake: a new one with Ninja, which starts every compile
# whose inputs are ready where Make waits for each library before the next; a directory
# configured before keeps its generator.
#
#     contrib/configure.sh <build directory> [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: $0 <build directory> [cmake options...]}
shift
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
exec cmake -S . -B "$dir" "${generator[@]}" "$@"
