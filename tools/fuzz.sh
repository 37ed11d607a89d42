#!/bin/sh
# Explores the fuzz targets from their committed corpora and keeps what it finds.
#   sh tools/fuzz.sh [seconds-per-target] [target...]      (60 s each, every target by default)
# Each new crash, hang, leak or sanitizer report is minimised into fuzz/regressions/<target>/,
# where CI replays it once it is committed. Prints one line per target.
. "$(dirname "$0")/common.sh"
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
setup_deps
mkdir -p "$ROOT/build"
build_fuzz > "$ROOT/build/fuzz.build.log" 2>&1 || { tail -n 40 "$ROOT/build/fuzz.build.log"; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}

TARGETS=" $* "
wanted() {
  [ "$TARGETS" = "  " ] && return 0
  case "$TARGETS" in *" $1 "* | *" $1_fuzz "*) return 0 ;; esac
  return 1
}

# failure_of BINARY INPUT: the sanitizer's or fuzzer's summary of how the input fails.
failure_of() {
  "$1" -timeout=30 "$2" 2>&1 | grep -m1 -E "^SUMMARY: " | sed 's/ in .*//'
}

status=0
for f in "$ROOT"/build/fuzz/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  name=$(basename "$f" _fuzz)
  wanted "$name" || continue
  work="$ROOT/build/fuzz/explore/$name"
  artifacts="$ROOT/build/fuzz/artifacts/$name"
  log="$ROOT/build/fuzz/explore/$name.log"
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  # A committed finding that fails again is reported as such, not found anew.
  if ! replay_fuzz_target "$f" "$log" > /dev/null; then
    echo "${name}_fuzz: a committed input fails (log: $log)"
    status=1
    continue
  fi
  dirs=""
  for d in "$ROOT/fuzz/seeds/$name" "$ROOT/fuzz/regressions/$name"; do [ -d "$d" ] && dirs="$dirs $d"; done
  # shellcheck disable=SC2086
  "$f" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" $dirs > "$log" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=""
  for a in "$artifacts"/*; do
    [ -f "$a" ] || continue
    kind=$(basename "$a" | sed 's/-.*//')
    mkdir -p "$ROOT/fuzz/regressions/$name"
    out="$ROOT/fuzz/regressions/$name/$kind-$(sha1sum "$a" | cut -c1-12)"
    # Minimising keeps an input failing, but not always in the same way (a crash can become a
    # hang): the smaller input is kept only where it fails as the found one did.
    "$f" -minimize_crash=1 -max_total_time=60 -timeout=30 -exact_artifact_path="$out" "$a" \
      > "$log.minimise" 2>&1 || true
    if [ ! -s "$out" ] || [ "$(failure_of "$f" "$a")" != "$(failure_of "$f" "$out")" ]; then
      cp "$a" "$out"
    fi
    found="$found ${out#"$ROOT"/}"
  done
  if [ -n "$found" ]; then
    echo "${name}_fuzz: FOUND after ${runs:-?} runs:$found (commit it with its fix; log: $log)"
    status=1
  else
    echo "${name}_fuzz: clean, ${runs:-?} runs in $SECONDS_EACH s, corpus $(find "$work" -type f | wc -l) new inputs"
  fi
done
exit "$status"
