#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the example need.
# Does nothing when they are all there already; needs root (or sudo) otherwise.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config googletest libgtest-dev libbenchmark-dev
  libpq-dev postgresql postgresql-client libsqlite3-dev sqlite3
  libssl-dev libcurl4-openssl-dev libxml2-dev libxml2-utils libzip-dev zlib1g-dev
  nlohmann-json3-dev zip unzip openssl python3 xmlsec1 time libgtk-3-dev xvfb
  clang-14 libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Instalando pacotes: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
