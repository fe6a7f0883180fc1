#!/usr/bin/env bash
# Builds the Debian package build-package/raport-vanzari_VERSION-1_ARCH.deb with CPack, checks it
# with lintian (an error or a warning fails the build) and checks in a scratch dpkg root that a
# site's changed report definition survives a reinstall and an upgrade with no terminal. Install
# it with `sudo apt install ./build-package/raport-vanzari_*.deb`.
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

# The next version changes the packaged summary definition too. Upgrading with no terminal over
# the site's changed copy stops at dpkg's conffile question; with --force-confdef --force-confold
# (what the administrator's guide gives for an unattended upgrade) the site's copy stays in use
# and the package's new copy is put beside it as .dpkg-dist.
next="$root/next"
dpkg-deb -R "$deb" "$next"
version=$(dpkg-deb -f "$deb" Version)
sed -i "s/^Version: .*/Version: $version+1/" "$next/DEBIAN/control"
sed -i 's/RAPORT SUMAR AL VANZARILOR/RAPORT SUMAR NOU/' \
  "$next/etc/raport-vanzari/reports/CRRaportVanzariUnboundSimplu.json" \
  "$next/usr/share/raport-vanzari/reports/CRRaportVanzariUnboundSimplu.json"
(cd "$next" && cut -c35- DEBIAN/md5sums | xargs -d '\n' md5sum >"$root/md5sums" &&
  cat "$root/md5sums" >DEBIAN/md5sums)
dpkg-deb --root-owner-group -b "$next" "$root/next.deb" >/dev/null
rm -rf "$next"
installed_version() {
  dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version} ${Status}' raport-vanzari
}
in_root --force-confdef --force-confold --install "$root/next.deb"
[ "$(installed_version)" = "$version+1 install ok installed" ] || fail "the upgrade did not finish"
grep -q 'RAPORT SUMAR AL FIRMEI' "$site" || fail "the upgrade replaced the site's definition"
grep -q 'RAPORT SUMAR NOU' "$site.dpkg-dist" || fail "the package's new definition is not beside it"
# Back to the first version with no option and no terminal: dpkg stops at the question and leaves
# the package unconfigured; the guide's dpkg --configure -a with the same options finishes it.
if dpkg --root="$root" --force-depends --log=/dev/null --install "$deb" </dev/null \
  >"$root/dpkg.out" 2>&1; then
  fail "an upgrade over a changed definition with no terminal did not stop at dpkg's question"
fi
grep -q 'conffile prompt' "$root/dpkg.out" ||
  { cat "$root/dpkg.out" >&2; fail "dpkg stopped for another reason"; }
[ "$(installed_version)" = "$version install ok unpacked" ] || fail "dpkg did not leave it unpacked"
in_root --force-confdef --force-confold --configure -a
[ "$(installed_version)" = "$version install ok installed" ] || fail "configure -a did not finish"
grep -q 'RAPORT SUMAR AL FIRMEI' "$site" || fail "configure -a replaced the site's definition"
in_root --remove raport-vanzari
[ -f "$site" ] || fail "removing the package removed the site's definition"
[ ! -e "$root/usr/bin/raport-vanzari" ] || fail "removing the package left the program"
in_root --purge raport-vanzari
[ ! -e "$site" ] && [ ! -e "$site.dpkg-dist" ] ||
  fail "purging the package left the site's definitions"
echo "reinstall, upgrade, remove and purge keep and drop the site's definitions as they should"
echo "$deb"
