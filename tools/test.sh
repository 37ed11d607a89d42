#!/bin/sh
# Sets everything up and runs the whole test suite: the normal build, the sanitizer build and
# every fuzz target over its committed inputs. Needs no display: windows open under xvfb-run.
#
#   sh tools/test.sh --stress [RUNS]
# instead runs the window and sketch tests of both builds RUNS times (5 by default) at full
# parallelism beside a CPU load on every core, and tells how many runs passed: a test that
# passes only on a quiet machine fails here.
. "$(dirname "$0")/common.sh"
stress_runs=0
if [ "${1:-}" = "--stress" ]; then
  stress_runs=${2:-5}
fi
setup_deps
mkdir -p "$ROOT/build"

export SDL_AUDIO_DRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# ctest_into DIR LOG [ctest options...]: one configuration's tests, their output in LOG.
# Without -noreset the server resets whenever its last client leaves, and a test that connects
# during the reset finds no display ("No available video device").
ctest_into() {
  dir=$1 log=$2; shift 2
  (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -j "$JOBS" --timeout 300 "$@") \
    > "$log" 2>&1
}

# Runs one configuration's tests; its summary is kept for the end of the run.
run_ctest() {
  status=0
  ctest_into "$1" "$1.ctest.log" || status=$?
  cat "$1.ctest.log"
  [ "$status" -eq 0 ] || { echo "ctest failed in $1"; exit "$status"; }
}

# Busy processes, one a core, for as long as the stress runs last.
load_pids=""
stop_cpu_load() {
  [ -z "$load_pids" ] || kill $load_pids 2>/dev/null || true
  load_pids=""
}
start_cpu_load() {
  trap stop_cpu_load EXIT
  trap 'stop_cpu_load; exit 130' INT TERM
  i=0
  while [ "$i" -lt "$(nproc)" ]; do
    yes > /dev/null &
    load_pids="$load_pids $!"
    i=$((i + 1))
  done
}

build_test() { build_config "$ROOT/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo; }
build_asan() { build_config "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON; }

if [ "$stress_runs" -gt 0 ]; then
  build_test
  build_asan
  echo "== window and sketch tests of both builds, $stress_runs runs beside a CPU load"
  start_cpu_load
  passed=0
  run=1
  while [ "$run" -le "$stress_runs" ]; do
    clean=1
    for c in test asan; do
      log="$ROOT/build/$c.stress-$run.log"
      if ! ctest_into "$ROOT/build/$c" "$log" -L "window|sketch"; then
        clean=0
        echo "run $run, $c: failed (log: $log)"
        grep -E "^[[:space:]]*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)" "$log" || true
      fi
    done
    [ "$clean" -eq 0 ] || passed=$((passed + 1))
    run=$((run + 1))
  done
  stop_cpu_load
  echo "stress: $passed of $stress_runs runs passed"
  [ "$passed" -eq "$stress_runs" ]
  exit
fi

echo "== build and test (RelWithDebInfo)"
build_test
run_ctest "$ROOT/build/test"

echo "== build and test with address and undefined-behaviour sanitizers"
build_asan
run_ctest "$ROOT/build/asan"

echo "== fuzz targets: committed corpora and past findings, replayed (tools/fuzz.sh explores)"
build_fuzz
failed=0
for f in "$ROOT"/build/fuzz/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  replay_fuzz_target "$f" "$f.replay.log" || failed=1
done
[ "$failed" -eq 0 ] || { echo "fuzz replay failed"; exit 1; }

echo "== summary"
for c in test asan; do
  echo "-- $c"
  grep -A 100 "tests passed" "$ROOT/build/$c.ctest.log" | head -n 3
done
