#!/bin/sh
# Sets everything up and runs the whole test suite: the normal build, the sanitizer build and
# every fuzz target over its committed inputs. Needs no display: windows open under xvfb-run.
. "$(dirname "$0")/common.sh"
setup_deps
mkdir -p "$ROOT/build"

export SDL_AUDIO_DRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs one configuration's tests; its summary is kept for the end of the run.
run_ctest() {
  status=0
  (cd "$1" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$JOBS" --timeout 300) \
    > "$1.ctest.log" 2>&1 || status=$?
  cat "$1.ctest.log"
  [ "$status" -eq 0 ] || { echo "ctest failed in $1"; exit "$status"; }
}

echo "== build and test (RelWithDebInfo)"
build_config "$ROOT/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest "$ROOT/build/test"

echo "== build and test with address and undefined-behaviour sanitizers"
build_config "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON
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
