#!/bin/sh
# Sets everything up, builds, and runs the instrument's main job: the offline render of the
# example project to a WAV file under build/. Extra arguments are added to the render's command
# line (for example `--seconds 10`; a later option wins).
. "$(dirname "$0")/common.sh"
setup_deps
mkdir -p "$ROOT/build"
build_release > /dev/null
cd "$ROOT"
OUT="$ROOT/build/clockwork-cathedral.wav"
# Its own resource folder, so samples in the user's library cannot change the render.
mkdir -p "$ROOT/build/resources"
"$ROOT/build/release/tarnwick" --render-offline examples/clockwork-cathedral.tarnwick --seconds 60 \
    --out "$OUT" --resource-path "$ROOT/build/resources" "$@"
echo "the example project 'examples/clockwork-cathedral.tarnwick' is rendered to '$OUT'"
