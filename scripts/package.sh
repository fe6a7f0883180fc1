#!/usr/bin/env bash
# Builds the Debian package build-package/raport-vanzari_VERSION-1_ARCH.deb with CPack, checks it
# with lintian (an error or a warning fails the build) and checks in a scratch dpkg root that a
# site's changed report definition survives a reinstall. Install it with
# `sudo apt install ./build-package/raport-vanzari_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
# CPack reads the libraries the program needs with dpkg-shlibdeps (dpkg-dev), finding the
# binaries with file; lintian checks the result.
bash scripts/deps.sh dpkg-dev file lintian

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Debian's own flags, hardening included: fortify, stack protector, relro and bind-now. CMake
# reads no CPPFLAGS, so they go in front of the compilers' flags; given on every configure, they
# replace what an earlier run left in the cache.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
cmake -S . -B build-package -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DRV_TESTS=OFF -DRV_DEBIAN=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO=-DNDEBUG -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build build-package -j2
rm -f build-package/raport-vanzari_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/raport-vanzari_*.deb)

echo "lintian $deb"
lintian --fail-on error,warning --display-level '>=info' "$deb"

# A site's changed definition survives a reinstall, the installed program reads it, removing the
# package keeps it and purging removes it; dpkg works on a scratch root, not on this machine's.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
fail() {
  echo "scripts/package.sh: $*" >&2
  exit 1
}
# The scratch root has none of the dependencies; dpkg's complaints about them go to a log, shown
# when dpkg itself fails.
in_root() {
  dpkg --root="$root" --force-depends --log=/dev/null "$@" </dev/null >"$root/dpkg.out" 2>&1 ||
    { cat "$root/dpkg.out" >&2; fail "dpkg $* failed"; }
}
in_root --install "$deb"
site="$root/etc/raport-vanzari/reports/CRRaportVanzariUnboundSimplu.json"
grep -q 'RAPORT SUMAR AL VANZARILOR' "$site" || fail "the site's summary definition is missing"
sed -i 's/RAPORT SUMAR AL VANZARILOR/RAPORT SUMAR AL FIRMEI/' "$site"
in_root --install "$deb"
grep -q 'RAPORT SUMAR AL FIRMEI' "$site" || fail "a reinstall put the packaged definition back"
printf '%s' '{"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
  "lstSel": ["Grupa Produs"]}' >"$root/mai.json"
XDG_CONFIG_HOME="$root/config" "$root/usr/bin/raport-vanzari" export --request "$root/mai.json" \
  --out "$root/mai.txt" --format txt --demo "$root/demo.db" 2>/dev/null
grep -q 'RAPORT SUMAR AL FIRMEI' "$root/mai.txt" || fail "the program did not read the site's copy"
in_root --remove raport-vanzari
[ -f "$site" ] || fail "removing the package removed the site's definition"
[ ! -e "$root/usr/bin/raport-vanzari" ] || fail "removing the package left the program"
in_root --purge raport-vanzari
[ ! -e "$site" ] || fail "purging the package left the site's definition"
echo "reinstall, remove and purge keep and drop the site's definitions as they should"
echo "$deb"
