#!/bin/sh
# Editor frame benchmark: projects of N sine oscillators, each carried by its own circle
# transporter, on a square grid 40 units apart (so neighbouring icons overlap), every generator
# heard within 400. Runs `--benchmark` under Xvfb at 1920 x 1080 and prints the drawing thread's
# CPU time per frame, the main thread's time building frames and in the graphics driver, and the
# peak resident memory.
# Usage: sh tools/bench/editor-frame.sh [N ...] (default 1000). TARNWICK=<program> uses that
# program instead of building the release configuration; KEEP=<folder> writes the projects there.
HERE=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C
. "$HERE/../common.sh"
ROOT=$(cd "$HERE/../.." && pwd)

SECONDS_MEASURED=8
BLOCK=512

if [ -z "${TARNWICK:-}" ]; then
    setup_deps > /dev/null
    mkdir -p "$ROOT/build"
    build_release > /dev/null
    TARNWICK="$ROOT/build/release/tarnwick"
fi

if [ -n "${KEEP:-}" ]; then
    WORK=$KEEP
    mkdir -p "$WORK"
else
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
fi

# write_project FOLDER N
write_project() {
    mkdir -p "$1"
    awk -v n="$2" 'BEGIN {
        side = int(sqrt(n)); if (side * side < n) side++
        printf "{\n  \"version\": 4,\n  \"id_counter\": %d,\n", 2 * n + 2
        printf "  \"global\": {\"master\": 1.0, \"reverb_wet\": 0.0},\n"
        printf "  \"view\": {\"pan\": {\"x\": 0.0, \"y\": 0.0}, \"scale\": 1.0, \"play\": true},\n"
        printf "  \"listeners\": [{\"type\": \"listener_stereo\", \"id\": 1, \"position\": {\"x\": 0.0, \"y\": 0.0}, \"orientation\": 0.0, \"volume\": 1.0}],\n"
        printf "  \"comments\": [], \"manipulators\": [],\n"
        printf "  \"generators\": [\n"
        for (i = 0; i < n; i++) {
            x = 40.0 * (i % side - side / 2); y = 40.0 * (int(i / side) - side / 2)
            f = 100.0 * exp(log(2.0) * (i % 120) / 24.0)
            printf "    {\"type\": \"generator_oscillator\", \"id\": %d, \"waveform\": \"SINE\", \"playback\": \"CONTINUOUS\", ", i + 2
            printf "\"frequency\": %.4f, \"position\": {\"x\": %.1f, \"y\": %.1f}, \"radius\": 400.0, ", f, x + 20.0, y
            printf "\"volume\": %.6f, \"cutoff\": 5000.0}%s\n", 1.0 / n, (i + 1 < n) ? "," : ""
        }
        printf "  ],\n  \"transporters\": [\n"
        for (i = 0; i < n; i++) {
            x = 40.0 * (i % side - side / 2); y = 40.0 * (int(i / side) - side / 2)
            printf "    {\"type\": \"transporter_circle\", \"id\": %d, \"passengers\": [%d], ", n + 2 + i, i + 2
            printf "\"position\": {\"x\": %.1f, \"y\": %.1f}, \"radius\": 20.0, \"beats\": 1.0, \"speed\": 1.0, \"loop\": true}%s\n", x, y, (i + 1 < n) ? "," : ""
        }
        printf "  ]\n}\n"
    }' > "$1/project.json"
}

printf '%8s %16s %16s %16s %16s %14s\n' "entities" "draw_cpu p50" "draw_cpu p99" "build_cpu p50" "driver_cpu p50" "peak MB"
# figure SERIES STATISTIC REPORT: one number of the report's frames section.
figure() {
    awk -v key="\"$1\"" -v stat="\"$2\"" 'index($0, key) {
        match($0, stat ": *[0-9.]+"); s = substr($0, RSTART, RLENGTH); sub(/.*: */, "", s); print s }' "$3"
}

[ $# -eq 0 ] && set -- 1000
for N in "$@"; do
    project="$WORK/editor-$N.tarnwick"
    write_project "$project" "$N"
    report="$WORK/report-$N.json"
    if ! SDL_AUDIO_DRIVER=dummy /usr/bin/time -v -o "$WORK/time-$N.txt" xvfb-run -a -s "-screen 0 1920x1080x24" \
        "$TARNWICK" --benchmark "$project" --buffer "$BLOCK" --seconds "$SECONDS_MEASURED" \
        --window-size=1920x1080 --report "$report" > "$WORK/run-$N.log" 2>&1; then
        echo "the benchmark of $N failed:" >&2
        cat "$WORK/run-$N.log" >&2
        exit 1
    fi
    p50=$(figure draw_cpu p50 "$report")
    p99=$(figure draw_cpu p99 "$report")
    build=$(figure build_cpu p50 "$report")
    driver=$(figure driver_cpu p50 "$report")
    peak=$(awk -F: '/Maximum resident/ { printf "%.0f", $2 / 1024 }' "$WORK/time-$N.txt")
    printf '%8s %13s ms %13s ms %13s ms %13s ms %14s\n' "$((2 * N))" "$p50" "$p99" "$build" "$driver" "$peak"
done
