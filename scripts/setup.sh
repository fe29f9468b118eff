#!/usr/bin/env bash
# Installs every Debian package the project needs and generates the Greek
# locale the number-format tests use. Idempotent; run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libjpeg-dev libpng-dev
  fontconfig fonts-liberation2
  locales
  clang libclang-rt-14-dev
)

if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: run as root (it installs Debian packages)" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Greek locale with its decimal comma, for the display-format tests.
if ! locale -a 2>/dev/null | grep -qi '^el_GR\.utf-\?8$'; then
  sed -i 's/^# *\(el_GR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^el_GR.UTF-8 UTF-8' /etc/locale.gen || echo 'el_GR.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi
