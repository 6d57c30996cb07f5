#!/usr/bin/env bash
# The README's example commands, run as written from a fresh copy of the bundled examples beside
# the build: the bundled example, the plot, the converter and the suite. Each command and the line
# it prints must stand in the README word for word, so that the README cannot drift from what the
# programs do.
#
# usage: readme_commands_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1"
build_dir="$2"
readme="$source_dir/README.md"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A fresh copy: the example files the repository holds, and the build where the README expects it.
mkdir "$work/examples"
cp "$source_dir/examples/example.answers" "$source_dir/examples/site.case" \
  "$source_dir/examples/bedrock-motion.txt" "$source_dir/examples/SYN2026.AT2" "$work/examples"
ln -s "$build_dir" "$work/build"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# in_readme TEXT: TEXT is a line of the README's code blocks (indented by four blanks).
in_readme() {
  grep -qxF "    $1" "$readme" || fail "the README has no line '    $1'"
}

# check FOLDER COMMAND EXPECTED: COMMAND, run in FOLDER of the copy, prints EXPECTED as a line of
# its standard output (nothing is looked for when EXPECTED is empty); both are lines of the README.
check() {
  local folder="$1" command="$2" expected="$3"
  in_readme "$command"
  [ -z "$expected" ] || in_readme "$expected"
  local output
  if ! output="$(cd "$work/$folder" && bash -c "$command" 2>/dev/null)"; then
    fail "'$command' failed"
    return
  fi
  [ -z "$expected" ] && return
  printf '%s\n' "$output" | tr -d '\r' | grep -qxF "$expected" ||
    fail "'$command' did not print '$expected' but:"$'\n'"$output"
}

# The bundled example and its plot.
check . "cd examples && ../build/terraquake < example.answers > /dev/null" ""
[ -s "$work/examples/example-results.txt" ] || fail "the example wrote no results file"
check examples "../build/terraquake-plot example-spectra.txt --results example-results.txt" \
  "example-spectra.txt: 151 rows plotted into example-spectra.txt.svg"

# The converter on the bundled PEER record.
check . "cd examples && ../build/terraquake-convert SYN2026.AT2 -o syn2026.acc" \
  "SYN2026.AT2: 2004 points, DT 0.01 s, peak 0.25 g at sample 628 (t = 6.28 s)"
check examples "head -2 syn2026.acc" \
  " 0.000000-0.000003-0.000006-0.000009-0.000010 0.000013 0.000009 0.000031"

# The suite's worked example.
in_readme "cd examples"
check examples \
  "for seed in 101 102 103; do ../build/tools/synthetic_accelerogram \$seed 2400 0.01 0.25 > motion-\$seed.txt; done" ""
summary="$(cd "$work/examples" &&
  ../build/terraquake-suite site.case motion-101.txt motion-102.txt motion-103.txt 2>/dev/null)" ||
  fail "the suite's example failed"
in_readme "../build/terraquake-suite site.case motion-101.txt motion-102.txt motion-103.txt"
printf '%s\n' "$summary" | grep -qF "suite/summary.csv: 3 of 3 motions completed" ||
  fail "the suite's example printed: $summary"
grep -qF 'prints `suite/summary.csv: 3 of 3 motions completed`' "$readme" ||
  fail "the README does not show the suite's summary line"
check examples "../build/terraquake-plot suite/mean-spectra.txt --overlay suite/*/spectra.txt -o mean-spectra.svg" \
  "suite/mean-spectra.txt: 151 rows plotted into mean-spectra.svg"

if [ "$failures" -gt 0 ]; then
  echo "$failures of the README's example commands did not run as written" >&2
  exit 1
fi
echo "the README's example commands ran as written"
