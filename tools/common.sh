# Shared by the project's scripts: installs and builds every dependency, then configures and
# builds one configuration of the project. Sourced, not run.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS_DIR=${DEPS_DIR:-$HOME/.cache/tarnwick-deps}
JOBS=${JOBS:-$(nproc)}
export JOBS

setup_deps() {
  sh "$ROOT/tools/deps/install-apt-deps.sh"
  sh "$ROOT/tools/deps/fetch-deps.sh" "$DEPS_DIR"
}

# build_config DIR [cmake options...]
build_config() {
  dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -DDEPS_PREFIX="$DEPS_DIR/prefix" "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "$JOBS"
}

# The release build of the instrument, in build/release.
build_release() {
  build_config "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF
}

# The libFuzzer build: clang with coverage, address and undefined-behaviour sanitizers.
build_fuzz() {
  build_config "$ROOT/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
}

# fuzz_inputs NAME: the committed inputs of a target, one path a line: its seed corpus
# (fuzz/seeds/NAME) and the past findings (fuzz/regressions/NAME).
fuzz_inputs() {
  for d in "$ROOT/fuzz/seeds/$1" "$ROOT/fuzz/regressions/$1"; do
    [ -d "$d" ] && find "$d" -type f
  done | LC_ALL=C sort
}

# replay_fuzz_target BINARY LOG: runs every committed input of the target once, without
# exploring, so that the verdict depends only on the commit. Prints one line.
replay_fuzz_target() {
  name=$(basename "$1" _fuzz)
  inputs=$(fuzz_inputs "$name")
  if [ -z "$inputs" ]; then
    # A target with nothing committed yet still runs once, on the empty input.
    : > "$ROOT/build/fuzz/empty-input"
    inputs="$ROOT/build/fuzz/empty-input"
  fi
  count=$(printf '%s\n' "$inputs" | wc -l)
  if printf '%s\n' "$inputs" | tr '\n' '\0' | xargs -0 "$1" -timeout=60 -rss_limit_mb=4096 > "$2" 2>&1; then
    echo "$(basename "$1"): $count committed inputs, clean"
    return 0
  fi
  grep -E "^Running: |ERROR|runtime error|SUMMARY" "$2" | tail -n 20
  echo "$(basename "$1"): FAILED on a committed input (log: $2)"
  return 1
}
