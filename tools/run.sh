#!/bin/sh
# Sets everything up and runs the instrument's main job. Extra arguments go to the program.
. "$(dirname "$0")/common.sh"
setup_deps
mkdir -p "$ROOT/build"
build_config "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF > /dev/null
cd "$ROOT"
exec "$ROOT/build/release/tarnwick" "$@"
