#!/usr/bin/env bash
# Builds the project and renders the three equilibrium charts into out/:
#   out/ammonia.png, out/ethylene.png, out/vitrane.png
# The controls are registered into out/registry.txt, so nothing outside the
# checkout is touched.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then scripts/setup.sh; else sudo scripts/setup.sh; fi
cmake --preset default >/dev/null
cmake --build --preset default

build=build/default
host=$build/bin/chart-host
mkdir -p out
registry=$PWD/out/registry.txt
rm -f "$registry"
"$host" --registry "$registry" register \
  "$PWD/$build/lib/Ammonia.ocx" "$PWD/$build/lib/Ethylene.ocx" "$PWD/$build/lib/Vitrane.ocx"

# Ammonia synthesis at 450 °C and 300 atm, beside a previous result at 200 atm.
"$host" --registry "$registry" render Ammonia.Nitrane --size 11340x8265 --run \
  --set Temperature=450 --set Pressure=200 --call GetData --get ReactionDegree \
  --set ReactionDegreeOld=0 --set Pressure=300 --call GetData --get ReactionDegree \
  -o out/ammonia.png

# Ethane dehydrogenation at 800 °C, 1 atm, steam ratio 0.4, beside 750 °C.
"$host" --registry "$registry" render Ethylene.Olefane --size 11340x8265 --run \
  --set Temperature=750 --call GetData --get ReactionDegree \
  --set ReactionDegreeOld=0 --set Temperature=800 --call GetData --get ReactionDegree \
  -o out/ethylene.png

# Sulfur dioxide oxidation, 12 % feed, with a read-out at 450 °C.
"$host" --registry "$registry" render Vitralab.Vitrane --size 11340x8265 --run --show \
  --set SulfurDioxideFeed=1 --call GetData --set Temperature=450 --call CmdTemperature \
  -o out/vitrane.png

echo "Charts written to out/ammonia.png, out/ethylene.png and out/vitrane.png"
