#!/usr/bin/env bash
# Installs every Debian package the daemon, its tests and its benchmarks need, with GCC's
# sanitizer run-times for the sanitizer passes of contrib/run-tests.sh.
# Packages already present are skipped; nothing is downloaded outside apt.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build lld pkg-config ccache git clang libclang-rt-14-dev
  libasan8 libubsan1 libtsan2
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-system-dev libboost-filesystem-dev libboost-program-options-dev
  libboost-thread-dev libboost-chrono-dev libboost-date-time-dev
  libleveldb-dev libsecp256k1-dev libdb5.3++-dev db5.3-util libssl-dev openssl libevent-dev
  libzmq3-dev libgmp-dev libminiupnpc-dev libunivalue-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages are present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "install-deps: not root and sudo is not available; install these packages: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update -q; then
  echo "install-deps: apt-get update failed" >&2
  exit 1
fi
if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  for p in "${missing[@]}"; do
    if ! apt-cache show "$p" >/dev/null 2>&1; then
      echo "install-deps: package '$p' cannot be found in the configured Debian sources" >&2
    fi
  done
  echo "install-deps: apt-get install failed" >&2
  exit 1
fi
echo "install-deps: done"
