#!/usr/bin/env bash
# Builds the fuzz targets when needed and runs them for a given time.
#
#   fuzz/run.sh TARGET|all SECONDS      run one target (or every one, one after another)
#   fuzz/run.sh list                    the target names
#
# TARGET is the name without its prefix: property_bag, registry, numbers,
# command_line, ammonia_bag, ethylene_bag, vitrane_bag.
# Environment: BUILD_DIR (default build/fuzz), WORKERS (parallel processes per
# target, default 1), PARALLEL=1 to run the targets of "all" at the same time,
# MERGE=1 to pick afterwards, from the committed seeds and what was found, at
# most 40 inputs that bring the most code edges, into $BUILD_DIR/merged/TARGET
# (fuzz/corpus/TARGET is left alone; copy them over to commit them).
# New inputs collect in $BUILD_DIR/corpus/TARGET; the committed seeds in
# fuzz/corpus/TARGET are only read. A finding stops the target, leaves its
# input in $BUILD_DIR/findings/TARGET and makes the script exit 1.
set -euo pipefail

targets=(property_bag registry numbers command_line ammonia_bag ethylene_bag vitrane_bag)

usage() {
  echo "usage: $0 TARGET|all SECONDS   (targets: ${targets[*]})" >&2
  exit 2
}

# Longest input worth trying: a bag or registry of a few dozen lines, a command
# line of a few dozen arguments, one number with a pattern after it.
max_len() {
  case $1 in
    numbers) echo 64 ;;
    command_line | *_bag) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local target=$1 program="$build/fuzz/fuzz_$1"
  local work="$build/corpus/$target" findings="$build/findings/$target" log="$build/logs/$target.log"
  [ -x "$program" ] || { echo "$target: not built (is its control library in the tree?)" >&2; return 1; }
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local options=(-max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds"
    -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$workers" -gt 1 ] && options+=(-fork="$workers")
  local status=0 started=$SECONDS
  touch "$log.start"  # inputs newer than this are this run's findings
  (cd "$work" && "$program" "${options[@]}" "$work" "$here/corpus/$target") >"$log" 2>&1 || status=$?
  # Plain runs print their count in the final statistics; forked ones on each status line.
  local runs took
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  [ "$runs" != 0 ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  runs=${runs:-0}
  took=$((SECONDS - started))
  [ "$took" -gt 0 ] || took=1
  printf '%-14s %12s executions in %ss (%s exec/s)%s\n' "$target" "$runs" "$took" "$((runs / took))" \
    "$([ $status -eq 0 ] || echo "  FINDING, see $log and $findings")"
  if [ $status -ne 0 ]; then
    # The log alone must be enough to reproduce a finding on another machine:
    # the fuzzer's report, then each input it kept, in base64.
    echo "--- $target: end of $log"
    tail -n 40 "$log"
    local input
    for input in $(find "$findings" -type f -newer "$log.start"); do
      echo "--- $target: reproducer $input (base64; decode with base64 -d, replay with $program FILE)"
      base64 -w 76 "$input"
    done
  fi
  if [ "${MERGE:-0}" = 1 ] && [ $status -eq 0 ]; then
    # libFuzzer's merge keeps every input with a feature of its own (hundreds);
    # the seeds worth committing are the few that bring the most edges.
    local merged="$build/merged/$target" control="$build/merged/$target.control"
    rm -rf "$merged" "$build/merged/$target.all" "$control" && mkdir -p "$merged" "$build/merged/$target.all"
    "$program" -merge=1 -merge_control_file="$control" -max_len="$(max_len "$target")" \
      "$build/merged/$target.all" "$here/corpus/$target" "$work" >/dev/null 2>&1
    echo "$target: $("$here/pick_seeds.py" "$control" "$merged" 40) (in $merged)"
  fi
  return $status
}

# All in one function, so the script can be edited while it runs.
main() {
  here=$(cd "$(dirname "$0")" && pwd)
  root=$(dirname "$here")
  build=${BUILD_DIR:-$root/build/fuzz}
  workers=${WORKERS:-1}

  [ $# -ge 1 ] || usage
  if [ "$1" = list ]; then
    printf '%s\n' "${targets[@]}"
    exit 0
  fi
  [ $# -eq 2 ] || usage
  [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ] || { echo "$0: SECONDS must be a positive whole number, not \"$2\"" >&2; exit 2; }
  seconds=$2
  local chosen
  if [ "$1" = all ]; then
    chosen=("${targets[@]}")
  else
    [[ " ${targets[*]} " == *" $1 "* ]] || { echo "$0: unknown target \"$1\" (targets: ${targets[*]})" >&2; exit 2; }
    chosen=("$1")
  fi

  # Warnings fail the fuzz build as they fail the presets; an older build folder is switched over.
  if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^EQCHARTS_WERROR:BOOL=ON$' "$build/CMakeCache.txt"; then
    CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DEQCHARTS_BUILD_FUZZERS=ON -DEQCHARTS_BUILD_TESTS=OFF -DEQCHARTS_BUILD_BENCHMARKS=OFF -DEQCHARTS_WERROR=ON >/dev/null
  fi
  cmake --build "$build" -j"$(nproc)" --target eqcharts_fuzzers >/dev/null

  export LSAN_OPTIONS="suppressions=$here/../tests/lsan.supp:print_suppressions=0"
  # A small quarantine and no fill of new blocks: the inputs are small, and a
  # large quarantine turns every allocation into fresh pages (half the speed).
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=16:max_malloc_fill_size=0:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

  local failed=0 t p pids=()
  if [ "${PARALLEL:-0}" = 1 ]; then
    for t in "${chosen[@]}"; do
      run_one "$t" &
      pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || failed=1; done
  else
    for t in "${chosen[@]}"; do run_one "$t" || failed=1; done
  fi
  exit $failed
}

main "$@"
