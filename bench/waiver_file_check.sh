#!/usr/bin/env bash
# usage: waiver_file_check.sh TARVEX [OTHER_TARVEX...]
#
# What a long waiver file costs a check: 4,000 small files, and a waiver file of 2,000 directives, each for one of the
# files by its location. For each build given, the time of `tarvex check` with the waiver file as a multiple of the
# same check without it, on one thread and without the cache. The builds are timed by the wall clock, in turns, and
# the median of the seven ratios of each is given. A waiver file should cost about a match of a path per file,
# whatever its length, so the multiple stays near 1.
set -euo pipefail

builds=()
for build in "$@"; do builds+=("$(realpath "$build")"); done
((${#builds[@]} > 0)) || { echo "usage: waiver_file_check.sh TARVEX [OTHER_TARVEX...]" >&2 && exit 2; }

files=4000
directives=2000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/rtl"
cd "$work"
for ((n = 0; n < files; ++n)); do echo "module m$n (input logic a); endmodule" >"rtl/m$n.sv"; done
for ((n = 0; n < directives; ++n)); do echo "waive --rule=line-length --location=rtl/m$n.sv --line=1"; done >w.waivers

nanoseconds() {
  local start
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  echo $(($(date +%s%N) - start))
}

declare -A ratios
for _ in 1 2 3 4 5 6 7; do
  for build in "${builds[@]}"; do
    plain=$(nanoseconds "$build" check --no-cache --threads 1 rtl)
    waived=$(nanoseconds "$build" check --no-cache --threads 1 --waiver-file w.waivers rtl)
    ratios[$build]+="$(awk -v w="$waived" -v p="$plain" 'BEGIN { printf "%.2f", w / p }') "
  done
done
for build in "${builds[@]}"; do
  read -r -a runs <<<"${ratios[$build]}"
  median=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 4p)
  echo "$build: check of $files files with $directives located waivers: ${median}x the check without (runs: ${runs[*]})"
done
