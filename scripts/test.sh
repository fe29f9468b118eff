#!/usr/bin/env bash
# Builds from nothing and runs the whole suite through CTest.
# Usage: scripts/test.sh [preset]   (preset: default or asan; default: default)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}

if [ "$(id -u)" -eq 0 ]; then scripts/setup.sh; else sudo scripts/setup.sh; fi
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
