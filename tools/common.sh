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
