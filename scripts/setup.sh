#!/usr/bin/env bash
# Makes sure every Debian package the project needs is installed and the Greek
# locale the number-format tests use is generated. It looks first, as whoever
# runs it, and does nothing when all is there; only what is missing needs root:
# as root it installs, otherwise it runs itself again through sudo when there
# is one, and otherwise it names what is missing and the command to run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libjpeg-dev libpng-dev
  fontconfig fonts-liberation2
  locales
  clang libclang-rt-14-dev
)
greek=el_GR.UTF-8

# One query for all; a package dpkg does not know is left out of its answer.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [ "$status" != 'install ok installed' ] || installed[$name]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
# locale -a spells it el_GR.utf8. Its list is read whole first: grep -q stops
# at the first match, and a writer cut off then would fail the pipe.
locales=$(locale -a 2>/dev/null || true)
locale_missing=
grep -qix 'el_GR\.utf-\?8' <<< "$locales" || locale_missing=$greek

if [ ${#missing[@]} -eq 0 ] && [ -z "$locale_missing" ]; then
  exit 0
fi

what=
[ ${#missing[@]} -eq 0 ] || what="packages ${missing[*]}"
[ -z "$locale_missing" ] || what="${what:+$what; }locale $locale_missing"

if [ "$(id -u)" -ne 0 ]; then
  self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  if command -v sudo >/dev/null; then
    echo "setup.sh: missing $what; installing with sudo" >&2
    exec sudo -- "$self"
  fi
  echo "setup.sh: missing $what" >&2
  echo "setup.sh: this needs root, and there is no sudo; as root, run: $self" >&2
  exit 1
fi

echo "setup.sh: installing $what" >&2
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Greek locale with its decimal comma, for the display-format tests.
if [ -n "$locale_missing" ]; then
  sed -i 's/^# *\(el_GR\.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
  grep -qx 'el_GR\.UTF-8 UTF-8' /etc/locale.gen || echo 'el_GR.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi
