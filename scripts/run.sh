#!/usr/bin/env bash
# Builds what the charts need (the `charts` target: chart-host, the three
# control libraries and the libraries they load, no tests) and renders the
# three equilibrium charts into out/:
#   out/ammonia.png, out/ethylene.png, out/vitrane.png
# The controls are registered into out/registry.txt, so nothing outside the
# checkout is touched.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target charts

build=build/default
host=$build/bin/chart-host
mkdir -p out
registry=$PWD/out/registry.txt
rm -f "$registry"
"$host" --registry "$registry" register \
  "$PWD/$build/lib/Ammonia.ocx" "$PWD/$build/lib/Ethylene.ocx" "$PWD/$build/lib/Vitrane.ocx"

# A bar chart shows the current result beside the previous one, which the
# container hands back: compute the previous conditions first, then the current.
reaction_degree() {  # PROGID SETTINGS... -> prints ReactionDegree
  local progid=$1; shift
  "$host" --registry "$registry" render "$progid" --run "$@" --call GetData --get ReactionDegree \
    | sed -n 's/^ReactionDegree = //p'
}

# Ammonia synthesis at 450 °C and 300 atm with a 3:1 feed, beside 200 atm.
previous=$(reaction_degree Ammonia.Nitrane --set Temperature=450 --set Pressure=200 --set Feed=3)
"$host" --registry "$registry" render Ammonia.Nitrane --size 11340x8265 --run \
  --set Temperature=450 --set Pressure=300 --set Feed=3 --set ReactionDegreeOld="$previous" \
  --call GetData --get ReactionDegree -o out/ammonia.png

# Ethane dehydrogenation at 800 °C, 1 atm, steam ratio 0.4, beside 750 °C.
previous=$(reaction_degree Ethylene.Olefane --set Temperature=750)
"$host" --registry "$registry" render Ethylene.Olefane --size 11340x8265 --run \
  --set Temperature=800 --set ReactionDegreeOld="$previous" \
  --call GetData --get ReactionDegree -o out/ethylene.png

# Sulfur dioxide oxidation, 12 % feed, with a read-out at 450 °C.
"$host" --registry "$registry" render Vitralab.Vitrane --size 11340x8265 --run \
  --set SulfurDioxideFeed=1 --call GetData --set Temperature=450 --call CmdTemperature \
  -o out/vitrane.png

echo "Charts written to out/ammonia.png, out/ethylene.png and out/vitrane.png"
