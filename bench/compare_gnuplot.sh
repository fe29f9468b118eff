#!/usr/bin/env bash
# Whole-process comparison of chart-host with gnuplot drawing an equivalent
# chart: the same 100 Vitrane points (from a chart-host --dump), axes 300-700
# and 0-100 with tick labels, a Greek title, an 800 x 600 pngcairo PNG; the
# Olefane job against two gnuplot bars; and 2400 x 1800 renders.
#
#   bench/compare_gnuplot.sh [RUNS]     (RUNS per command, at least 20; default 30)
#
# Installs gnuplot-nox, hyperfine and GNU time from Debian when they are
# missing, builds the default preset when chart-host is not built, and prints
# medians, the median of the paired ratios, peak resident sizes and the load
# average. hyperfine runs the two commands of a job alternately: each round is
# one run of each, after one warm-up run of each.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
if [ "$runs" -lt 20 ]; then
  echo "compare_gnuplot.sh: RUNS must be at least 20, not $runs" >&2
  exit 2
fi

missing=()
command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=$PWD/build/default
host=$build/bin/chart-host
if [ ! -x "$host" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target chart-host Ammonia Ethylene Vitrane
fi

work=$(mktemp -d /tmp/eqcharts-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
registry=$work/registry.txt
"$host" --registry "$registry" register \
  "$build/lib/Ammonia.ocx" "$build/lib/Ethylene.ocx" "$build/lib/Vitrane.ocx" >/dev/null

# The same command lines whether or not chart-host shows the control by itself
# after set-up; each job must succeed on its own before it is timed.
vitrane=("$host" --registry "$registry" render Vitralab.Vitrane --size 12000x9000 --run
  --call GetData --set Temperature=450 --call CmdTemperature)
olefane=("$host" --registry "$registry" render Ethylene.Olefane --size 12000x9000 --run --call GetData)
# Vitrane lays its form out in 16-bit twips and cannot take 36,000 twips
# (2400 pixels) across, so the large render is Olefane's.
olefane_large=("$host" --registry "$registry" render Ethylene.Olefane --size 36000x27000 --run --call GetData)

# The 100 points of the Vitrane chart, in its user scale, from the dump.
"${vitrane[@]}" --dump "$work/vitrane.json" >/dev/null
grep -o '"kind":"Point","x1":[^,]*,"y1":[^,]*' "$work/vitrane.json" |
  sed 's/.*"x1":\([^,]*\),"y1":\(.*\)/\1 \2/' >"$work/points.dat"
points=$(wc -l <"$work/points.dat")
if [ "$points" -ne 100 ]; then
  echo "compare_gnuplot.sh: expected 100 points in the Vitrane dump, found $points" >&2
  exit 1
fi
# Olefane's bars: the degree of reaction now, beside a previous one.
degree=$("${olefane[@]}" --get ReactionDegree | sed -n 's/^ReactionDegree = //p')

cat >"$work/vitrane.gp" <<EOF
set terminal pngcairo size WIDTH,HEIGHT font "Liberation Sans,8"
set output "$work/gnuplot.png"
set title "12% Διοξείδιο Θείου σε Αέρα"
set xlabel "Θερμοκρασία (°C)"
set ylabel "Απόδοση (%)"
set xrange [300:700]
set yrange [0:100]
set xtics 100
set ytics 10
unset key
plot "$work/points.dat" using 1:2 with points pointtype 5 pointsize 0.3 linecolor rgb "red"
EOF
sed 's/WIDTH,HEIGHT/800,600/' "$work/vitrane.gp" >"$work/vitrane-800.gp"
sed 's/WIDTH,HEIGHT/2400,1800/' "$work/vitrane.gp" >"$work/vitrane-2400.gp"
cat >"$work/bars.gp" <<EOF
set terminal pngcairo size 800,600 font "Liberation Sans,8"
set output "$work/gnuplot.png"
set title "Βαθμός μετατροπής (%)"
set yrange [0:100]
set ytics 10
set style fill solid
set boxwidth 0.6
unset key
plot "-" using 1:2:xtic(3) with boxes linecolor rgb "blue"
1 60 "πριν"
2 $degree "τώρα"
e
EOF
for script in vitrane-800 vitrane-2400 bars; do gnuplot "$work/$script.gp"; done

quoted() { printf '%q ' "$@"; }

# Median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Peak resident size in MiB of one run of a quoted command (GNU time's maximum resident set size).
peak_mib() { eval "/usr/bin/time -f %M $1" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f", $1 / 1024}'; }

# compare NAME CHART_HOST_COMMAND GNUPLOT_COMMAND: one line of the table.
compare() {
  local name=$1 ours=$2 theirs=$3
  local round ratios=() ours_times=() theirs_times=()
  hyperfine --shell=none --warmup 1 --runs 1 "$ours" "$theirs" >/dev/null
  for ((round = 0; round < runs; round++)); do
    hyperfine --shell=none --runs 1 --export-csv "$work/round.csv" "$ours" "$theirs" >/dev/null
    local a b
    a=$(awk -F, 'NR == 2 {print $2 * 1000}' "$work/round.csv")  # the mean of one run, in ms
    b=$(awk -F, 'NR == 3 {print $2 * 1000}' "$work/round.csv")
    ours_times+=("$a")
    theirs_times+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')")
  done
  local ours_median theirs_median ratio
  ours_median=$(printf '%s\n' "${ours_times[@]}" | median)
  theirs_median=$(printf '%s\n' "${theirs_times[@]}" | median)
  ratio=$(printf '%s\n' "${ratios[@]}" | median)
  printf '| %s | %.1f ms, %s MiB | %.1f ms, %s MiB | %.2f |\n' "$name" "$ours_median" "$(peak_mib "$ours")" \
    "$theirs_median" "$(peak_mib "$theirs")" "$ratio"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$runs alternating runs of each command; medians; ratio = median of the paired ratios"
echo
echo "| job | chart-host | gnuplot pngcairo | ratio |"
echo "|---|---|---|---|"
compare "Vitrane 800 x 600, -o" "$(quoted "${vitrane[@]}" -o "$work/chart.png")" \
  "$(quoted gnuplot "$work/vitrane-800.gp")"
compare "Vitrane 800 x 600, no PNG" "$(quoted "${vitrane[@]}")" "$(quoted gnuplot "$work/vitrane-800.gp")"
compare "Olefane 800 x 600, -o (gnuplot: two bars)" "$(quoted "${olefane[@]}" -o "$work/chart.png")" \
  "$(quoted gnuplot "$work/bars.gp")"
compare "2400 x 1800, -o (chart-host: Olefane; gnuplot: the Vitrane points)" \
  "$(quoted "${olefane_large[@]}" -o "$work/chart.png")" "$(quoted gnuplot "$work/vitrane-2400.gp")"
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
