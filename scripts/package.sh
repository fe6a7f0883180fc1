#!/usr/bin/env bash
# Builds the Debian package build-package/raport-vanzari_VERSION-1_ARCH.deb with CPack; install it
# with `sudo apt install ./build-package/raport-vanzari_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# CPack reads the libraries the program needs with dpkg-shlibdeps (dpkg-dev), finding the
# binaries with file.
missing=()
for p in dpkg-dev file; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Debian's own flags: optimised with debug information, stripped when packed.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DRV_TESTS=OFF >/dev/null
cmake --build build-package -j2
(cd build-package && cpack -G DEB)
ls -1 build-package/raport-vanzari_*.deb
