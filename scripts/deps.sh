#!/usr/bin/env bash
# Installs the Debian packages the build, the module and the tests need, when any is missing;
# a caller may name further packages as arguments.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ninja-build qt6-base-dev libqt6opengl6-dev qt6-charts-dev
  libqt6sql6-sqlite libqt6sql6-odbc libsqlite3-dev unixodbc-dev unixodbc tdsodbc
  libsqliteodbc libgtest-dev xvfb xauth fonts-dejavu-core fonts-liberation
  poppler-utils unzip python3-sqlglot python3-openpyxl sqlite3 ccache qt6-l10n-tools qt6-tools-dev libxml2-utils
  man-db zlib1g-dev libreoffice-calc-nogui
  "$@"
)
missing=()
for p in "${packages[@]}"; do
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
