#!/usr/bin/env bash
# Builds everything in build/<preset> (what an earlier build left there is
# reused, so only what changed is rebuilt) and runs the whole suite through CTest.
# Usage: scripts/test.sh [preset]   (preset: default or asan; default: default)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}

scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
