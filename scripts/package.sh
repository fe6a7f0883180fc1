#!/usr/bin/env bash
# Builds the Debian package build-package/raport-vanzari_VERSION-1_ARCH.deb with CPack; install it
# with `sudo apt install ./build-package/raport-vanzari_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
# CPack reads the libraries the program needs with dpkg-shlibdeps (dpkg-dev), finding the
# binaries with file.
bash scripts/deps.sh dpkg-dev file

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Debian's own flags: optimised with debug information, stripped when packed.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DRV_TESTS=OFF >/dev/null
cmake --build build-package -j2
(cd build-package && cpack -G DEB)
ls -1 build-package/raport-vanzari_*.deb
