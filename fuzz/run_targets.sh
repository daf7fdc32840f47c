#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, two at a time,
# and prints runs and crashes per target; exits 1 when any target crashed.
# Usage: fuzz/run_targets.sh BUILD_DIR SECONDS
# Each target starts from its seeds (fuzz/corpus/NAME) and the inputs found
# by earlier runs (BUILD_DIR/fuzz-runs/corpus/NAME); a crash's input is
# written to BUILD_DIR/fuzz-runs/crashes/.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
runs=$build/fuzz-runs
mkdir -p "$runs/corpus" "$runs/crashes" "$runs/logs"

# What a crashed target leaves in its scratch directory is removed with this.
scratch=$(mktemp -d /dev/shm/valtren-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export VALTREN_FUZZ_SCRATCH=$scratch

targets=()
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] && targets+=("${bin##*/fuzz_}")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 2
fi

run_one() { # run_one NAME
  local name=$1
  mkdir -p "$runs/corpus/$name" "$runs/crashes/$name"
  local seeds=()
  [ -d "$top/fuzz/corpus/$name" ] && seeds=("$top/fuzz/corpus/$name")
  # ASan's and UBSan's reports stop the run at the first finding.
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -reload=0 -print_final_stats=1 -artifact_prefix="$runs/crashes/$name/" \
    "$runs/corpus/$name" "${seeds[@]}" >"$runs/logs/$name.log" 2>&1
  echo $? >"$runs/logs/$name.status"
}

for name in "${targets[@]}"; do
  rm -f "$runs/logs/$name.status"
  find "$runs/crashes/$name" -type f -delete 2>/dev/null
done
# Two at a time: the machine is shared.
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge 2 ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait

failed=0
# "files": the target writes its input to a file first, because the parser
# only reads files by name; "bytes": the parser takes the bytes themselves.
printf '%-14s %-6s %12s %10s %8s\n' target input runs runs/s crashes
for name in "${targets[@]}"; do
  input=bytes
  grep -q 'scratch_dir.h' "$top/fuzz/$name.cpp" 2>/dev/null && input=files
  log=$runs/logs/$name.log
  count=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  crashes=$(find "$runs/crashes/$name" -type f | wc -l)
  status=$(cat "$runs/logs/$name.status" 2>/dev/null || echo 1)
  # A target that ended badly without leaving an input still failed.
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  rate=-
  [ -n "${count:-}" ] && [ -n "${took:-}" ] && [ "$took" -gt 0 ] && rate=$((count / took))
  printf '%-14s %-6s %12s %10s %8s\n' "$name" "$input" "${count:--}" "$rate" "$crashes"
  [ "$crashes" -gt 0 ] && failed=1
done
if [ "$failed" -ne 0 ]; then
  echo
  for name in "${targets[@]}"; do
    for f in "$runs/crashes/$name"/*; do
      [ -f "$f" ] && echo "crash input: $f"
    done
    if [ "$(cat "$runs/logs/$name.status" 2>/dev/null || echo 1)" -ne 0 ]; then
      echo "== $name: $runs/logs/$name.log"
      grep -E 'ERROR|runtime error|check failed|SUMMARY' "$runs/logs/$name.log" | head -5
    fi
  done
  exit 1
fi
