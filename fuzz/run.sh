#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (cmake -DEWC_FUZZ=ON) from the seeds
# in fuzz/corpus/, with each target's dictionary and libFuzzer options
# (fuzz/TARGET.dict, fuzz/TARGET.options; -max_len=4096 without one). A crash,
# a hang, a memory blow-up or a failed invariant in any target fails the run.
#
#   fuzz/run.sh [--seconds S | --runs N] [--parallel P] BUILD_DIR [TARGET...]
#
# Each target runs for S seconds (default 25) or N executions, P at a time
# (default 2). Logs, the corpus grown from the seeds and any crash input go
# to BUILD_DIR/fuzz-runs/TARGET/; one line per target sums up the run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
limit=(-max_total_time=25)
parallel=2
while (($# > 0)); do
  case $1 in
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    *) break ;;
  esac
done
if (($# < 1)); then
  sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
targets=("$@")
if ((${#targets[@]} == 0)); then
  for seeds in "$here"/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

run_target() {
  local target=$1 out=$build/fuzz-runs/$1
  rm -rf "$out"
  mkdir -p "$out/corpus"
  local dict=() options=(-max_len=4096)
  [[ -f $here/$target.dict ]] && dict=(-dict="$here/$target.dict")
  [[ -f $here/$target.options ]] && read -r -a options <"$here/$target.options"
  local start=$SECONDS status=0
  "$build/fuzz/fuzz_$target" "${limit[@]}" "${dict[@]}" "${options[@]}" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" "$here/corpus/$target" \
    >"$out/log" 2>&1 || status=$?
  local runs cov ft findings
  runs=$(sed -n 's/^stat::number_of_executed_units: //p' "$out/log")
  cov=$(grep -o 'cov: [0-9]*' "$out/log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$out/log" | tail -1 | cut -d' ' -f2)
  findings=$(find "$out" -maxdepth 1 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \
    -o -name 'leak-*' \) | wc -l)
  printf '%-14s %10s runs %6ss  cov %5s  ft %6s  findings %s  exit %s\n' "$target" \
    "${runs:-?}" "$((SECONDS - start))" "${cov:-?}" "${ft:-?}" "$findings" "$status"
  if ((status != 0 || findings != 0)); then
    printf '\n--- %s failed; the end of %s:\n' "$target" "$out/log" >&2
    tail -40 "$out/log" >&2
    return 1
  fi
}

failed=0
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
