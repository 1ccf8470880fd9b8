#!/usr/bin/env bash
# usage: cached_check.sh TARVEX DIR
#
# How long `tarvex --check` takes over a formatted copy of DIR when the cache answers for every file it accepts, as a
# multiple of the time `gzip -6` takes for a quarter of the copy's bytes. Both are timed by the wall clock, in turns,
# and the median of the ratios is given.
set -euo pipefail

tarvex=$(realpath "$1")
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$2"/. "$copy"
cd "$copy"

sources() { find . -path ./.tarvex_cache -prune -o -type f \( -name '*.v' -o -name '*.vh' -o -name '*.sv' -o -name '*.svh' \) -print0; }

# Formatting fills the cache; the files it refuses are read and parsed again by every run.
"$tarvex" --no-config . >/dev/null 2>&1 || true
sources | sort -z | xargs -0 cat >"$copy.all"
head -c $(($(stat -c %s "$copy.all") / 4)) "$copy.all" >"$copy.quarter"
rm "$copy.all"
trap 'rm -rf "$copy" "$copy.quarter"' EXIT

nanoseconds() {
  local start
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  echo $(($(date +%s%N) - start))
}

ratios=()
for _ in 1 2 3 4 5 6 7; do
  gzip_time=$(nanoseconds gzip -6 -c "$copy.quarter")
  check_time=$(nanoseconds "$tarvex" --no-config --check .)
  ratios+=("$(awk -v c="$check_time" -v g="$gzip_time" 'BEGIN { printf "%.3f", c / g }')")
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n 4p)
echo "cached --check of $(sources | tr -cd '\0' | wc -c) files: ${median}x gzip -6 of a quarter of the bytes (runs: ${ratios[*]})"
