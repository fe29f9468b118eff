#!/usr/bin/env bash
# Runs the README's examples as a reader would, and compares its file examples
# with what chart-host wrote while running them.
#
# An HTML comment right before a fenced block says what to do with it:
#   <!-- readme-test: run -->              run the shell block (all run blocks
#                                          in order, in one bash, from the checkout)
#   <!-- readme-test: same as FILE -->     the block is FILE, byte for byte
#   <!-- readme-test: excerpt of FILE -->  the block's paragraphs (split at blank
#                                          lines) are paragraphs of FILE, in order
# FILE is relative to the checkout. Every sh block of "Running a chart by hand"
# must be run. The examples run in a scratch copy of a checkout after
# scripts/run.sh: build/default is the build tree under test, out/ starts
# empty, HOME is a scratch folder. The file examples show the libraries
# installed in /usr/lib/eqcharts, so the build tree's library folder is
# written that way before comparing. Every out/ file the run blocks name must
# exist afterwards (a failed render in a pipeline leaves none).
# Usage: readme_test.sh README BUILD_DIR
set -euo pipefail
readme=$(realpath "$1")
build=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checkout=$work/checkout
mkdir -p "$checkout/build" "$checkout/out" "$work/home" "$work/expected"
ln -s "$build" "$checkout/build/default"

# Split the README into the script to run and the expected files; awk writes
# only its complaints to its standard output, which goes to standard error.
awk -v work="$work" '
  function fail(msg) { printf "README line %d: %s\n", NR, msg; bad = 1; exit 1 }
  /^## / { section = substr($0, 4) }
  !inblock && /^<!-- readme-test: .* -->$/ {
    if (pending != "") fail("two readme-test comments before one block")
    pending = $0; sub(/^<!-- readme-test: /, "", pending); sub(/ -->$/, "", pending)
    if (pending != "run" && pending !~ /^(same as|excerpt of) [^ ]+$/) fail("unknown readme-test \"" pending "\"")
    next
  }
  !inblock && /^```/ {
    inblock = 1; lang = substr($0, 4); kind = pending; pending = ""
    if (kind == "" && lang == "sh" && section == "Running a chart by hand")
      fail("shell example without <!-- readme-test: run -->")
    if (kind == "run") {
      if (lang != "sh") fail("readme-test: run on a block that is not sh")
      out = work "/examples.sh"; runs++
      printf "\n# README line %d\n", NR + 1 >> out
    } else if (kind != "") {
      n++; out = work "/expected/" n
      split(kind, w, " "); printf "%s %s\t%s\t%s\n", w[1], w[2], w[3], out >> (work "/compare.list")
      printf "" > out
    }
    next
  }
  inblock && /^```$/ { inblock = 0; if (kind != "") close(out); kind = ""; next }
  inblock { if (kind != "") print >> out; next }
  pending != "" && NF { fail("readme-test comment not right before a code block") }
  END {
    if (bad) exit 1
    if (inblock) { print "README: unclosed code block"; exit 1 }
    if (!runs || !n) { print "README: no readme-test blocks found"; exit 1 }
  }' "$readme" >&2

echo "== running the README's examples"
(cd "$checkout" && env -u XDG_DATA_HOME -u LD_LIBRARY_PATH -u PKG_CONFIG_PATH HOME="$work/home" \
  bash -euxo pipefail "$work/examples.sh")

failures=0
for f in $(grep -o 'out/[A-Za-z0-9._-]*' "$work/examples.sh" | sort -u); do
  if [ ! -s "$checkout/$f" ]; then
    echo "FAIL: the examples name $f, but it is missing or empty"
    failures=$((failures + 1))
  fi
done

# The file as the README shows it: the build tree's library folder, through the
# link and resolved, reads /usr/lib/eqcharts.
as_installed() {
  local text
  text=$(cat "$1")
  text=${text//"$checkout/build/default/lib"/\/usr\/lib\/eqcharts}
  text=${text//"$build/lib"/\/usr\/lib\/eqcharts}
  printf '%s\n' "$text"
}

while IFS=$'\t' read -r mode file expected; do
  actual=$checkout/$file
  if [ ! -f "$actual" ]; then
    echo "FAIL: the README shows $file, which the examples did not write"
    failures=$((failures + 1))
    continue
  fi
  as_installed "$actual" > "$work/actual"
  case $mode in
    "same as")
      if ! diff -u --label "README" --label "$file" "$expected" "$work/actual"; then
        echo "FAIL: the README's $file differs from what chart-host wrote"
        failures=$((failures + 1))
      fi ;;
    "excerpt of")
      # Prints the first paragraph of the excerpt not found in order in the file.
      missing=$(awk 'BEGIN { RS = "" }
                     FILENAME == ARGV[1] { want[++n] = $0; next }
                     i < n && $0 == want[i + 1] { i++ }
                     END { if (n == 0) print "(an empty block)"; else if (i < n) print want[i + 1] }' \
                "$expected" "$work/actual")
      if [ -n "$missing" ]; then
        echo "FAIL: this paragraph of the README's excerpt of $file is not in it (or not in this order):"
        echo "$missing"
        echo "--- $file, as the README would show it:"
        cat "$work/actual"
        failures=$((failures + 1))
      fi ;;
  esac
done < "$work/compare.list"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "README examples ok"
