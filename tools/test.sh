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

# Runs one configuration's tests (further ctest options after the folder); its summary is kept
# for the end of the run.
run_ctest() {
  dir=$1; shift
  status=0
  (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$JOBS" --timeout 300 "$@") \
    > "$dir.ctest.log" 2>&1 || status=$?
  cat "$dir.ctest.log"
  [ "$status" -eq 0 ] || { echo "ctest failed in $dir"; exit "$status"; }
}

echo "== build and test (RelWithDebInfo)"
build_config "$ROOT/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest "$ROOT/build/test"

echo "== build and test with address and undefined-behaviour sanitizers"
build_config "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON
# On a loaded machine the leak checker's own tracer now and then crashes while it stops the GL
# driver's threads at exit ("Tracer caught signal 11"), failing a test that passed; such a test
# runs once more, and a real fault fails both times.
run_ctest "$ROOT/build/asan" --repeat until-pass:2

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
