#!/usr/bin/env bash
# Runs a benchmark's quickest case, for the test command's bench_quick_* tests, so that no benchmark breaks
# unseen. Fails when the program fails, when it prints no figure line, or when a figure line is not of the
# form "figure: NAME: MEASURED | goal: GOAL | met" (or "NOT met"). A figure NOT met does not fail it: the
# figures are measurements, taken here on a shared machine from the shortest case.
#   run-quick.sh [--no-figures] PROGRAM [ARGS...]
set -uo pipefail
want_figures=1
if [[ ${1-} == --no-figures ]]; then
  want_figures=0
  shift
fi
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if ((status != 0)); then
  echo "run-quick: $(basename "$1") exited with $status"
  exit 1
fi
figures=$(grep '^figure: ' <<<"$output" || true)
if ((want_figures)) && [[ -z $figures ]]; then
  echo "run-quick: $(basename "$1") printed no figure line"
  exit 1
fi
malformed=$(grep -v -E '^figure: .+: .+ \| goal: .+ \| (met|NOT met)$' <<<"$figures" | grep . || true)
if [[ -n $malformed ]]; then
  echo "run-quick: figure lines not of the form \"figure: NAME: MEASURED | goal: GOAL | met\":"
  printf '  %s\n' "$malformed"
  exit 1
fi
