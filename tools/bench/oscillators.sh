#!/bin/sh
# Offline render benchmark, 60 s each at 48 kHz, one core. For each N: N sine oscillators
# (CONTINUOUS) on a half circle in front of one stereo listener, at rest ("resting"), the same
# oscillators carried round the listener by 4 circle transporters ("moving"), and by the same
# transporters synced to the beat at the same pace ("synced"); then the example project. Prints
# the realtime factor and the cost per generator-sample of each, and for each N what moving costs
# against resting and synced against moving.
# Usage: sh tools/bench/oscillators.sh [N ...] (default 100 1000).
# TARNWICK=<program> uses that program instead of building the release configuration;
# SECONDS_RENDERED=<s> renders that long instead of 60 s.
HERE=$(cd "$(dirname "$0")" && pwd)
# The projects are written with awk; their numbers must not follow the locale.
export LC_ALL=C
. "$HERE/../common.sh"
# common.sh finds the root from the script's folder, which is one level deeper here.
ROOT=$(cd "$HERE/../.." && pwd)

RATE=48000
SECONDS_RENDERED=${SECONDS_RENDERED:-60}
BLOCK=1024

if [ -z "${TARNWICK:-}" ]; then
    setup_deps > /dev/null
    mkdir -p "$ROOT/build"
    build_release > /dev/null
    TARNWICK="$ROOT/build/release/tarnwick"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# write_project FOLDER N [moving|synced]: N oscillators from 100 Hz up in quarter tones, on a
# half circle of 200 in front of (above, as drawn) the listener, each heard within 400 and
# through a 5 kHz low-pass. Moving: oscillator i rides circle transporter i % 4 (centred on the
# listener, radius 150, speed 0.125, phases 0, 0.25, 0.5 and 0.75). Synced: the same transporters
# take 16 beats a cycle at 120 bpm, the same 8 s.
write_project() {
    mkdir -p "$1"
    awk -v n="$2" -v moving="${3:-}" 'BEGIN {
        pi = 3.14159265358979
        printf "{\n  \"version\": 4,\n  \"id_counter\": %d,\n", n + 6
        printf "  \"global\": {\"master\": 1.0, \"reverb_wet\": 0.0},\n"
        printf "  \"view\": {\"pan\": {\"x\": 0.0, \"y\": 0.0}, \"scale\": 1.0, \"play\": true},\n"
        printf "  \"listeners\": [{\"type\": \"listener_stereo\", \"id\": 1, \"position\": {\"x\": 0.0, \"y\": 0.0}, \"orientation\": 0.0, \"volume\": 1.0}],\n"
        printf "  \"transporters\": ["
        if (moving != "") {
            for (t = 0; t < 4; t++) {
                printf "%s\n    {\"type\": \"transporter_circle\", \"id\": %d, \"position\": {\"x\": 0.0, \"y\": 0.0}, ", (t > 0) ? "," : "", n + 2 + t
                printf "\"radius\": 150.0, \"speed\": 0.125, \"phase\": %.2f, \"loop\": true, ", t * 0.25
                printf "\"sync\": %s, \"beats\": 16.0, \"passengers\": [", (moving == "synced") ? "true" : "false"
                first = 1
                for (i = t; i < n; i += 4) {
                    printf "%s%d", first ? "" : ", ", i + 2
                    first = 0
                }
                printf "]}"
            }
            printf "\n  "
        }
        printf "], \"comments\": [], \"manipulators\": [],\n"
        printf "  \"generators\": [\n"
        for (i = 0; i < n; i++) {
            a = pi + pi * (i + 0.5) / n
            f = 100.0 * exp(log(2.0) * (i % 120) / 24.0)
            printf "    {\"type\": \"generator_oscillator\", \"id\": %d, \"waveform\": \"SINE\", \"playback\": \"CONTINUOUS\", ", i + 2
            printf "\"frequency\": %.4f, \"position\": {\"x\": %.4f, \"y\": %.4f}, \"radius\": 400.0, ", f, 200.0 * cos(a), 200.0 * sin(a)
            printf "\"volume\": %.6f, \"cutoff\": 5000.0}%s\n", 1.0 / n, (i + 1 < n) ? "," : ""
        }
        printf "  ]\n}\n"
    }' > "$1/project.json"
}

mkdir -p "$WORK/resources"
# render NAME PROJECT GENERATORS: one render and its line of the table.
render() {
    log="$WORK/render-$1.log"
    if ! "$TARNWICK" --render-offline "$2" --seconds "$SECONDS_RENDERED" --sample-rate "$RATE" \
        --buffer "$BLOCK" --resource-path "$WORK/resources" --report "$WORK/report-$1.json" > "$log" 2>&1; then
        echo "the render of $1 failed:" >&2
        cat "$log" >&2
        exit 1
    fi
    # "rendered 60 s in X s ( Yx realtime )"
    awk -v name="$1" -v n="$3" -v rate="$RATE" -v secs="$SECONDS_RENDERED" -v block="$BLOCK" '
        /rendered .* s in .* s \(/ {
            for (i = 1; i <= NF; i++) if ($i == "in") elapsed = $(i + 1)
            blocks = int((rate * secs + block - 1) / block)
            frames = blocks * block
            printf "%-14s %10d %10.3f %11.1fx %20.2f\n", name, n, elapsed, secs / elapsed, elapsed * 1e9 / (n * frames)
            print elapsed > (work "/elapsed-" name)
            found = 1
        }
        END { if (!found) { print "no timing line in the render output" > "/dev/stderr"; exit 1 } }' work="$WORK" "$log"
}

# ratio A B: the seconds of render A over those of render B.
ratio() {
    awk -v a="$(cat "$WORK/elapsed-$1")" -v b="$(cat "$WORK/elapsed-$2")" 'BEGIN { printf "%.3f", a / b }'
}

printf '%-14s %10s %10s %12s %20s\n' "workload" "generators" "seconds" "realtime" "ns/generator-sample"
[ $# -eq 0 ] && set -- 100 1000
for N in "$@"; do
    write_project "$WORK/resting-$N.tarnwick" "$N"
    write_project "$WORK/moving-$N.tarnwick" "$N" moving
    write_project "$WORK/synced-$N.tarnwick" "$N" synced
    render "resting-$N" "$WORK/resting-$N.tarnwick" "$N"
    render "moving-$N" "$WORK/moving-$N.tarnwick" "$N"
    render "synced-$N" "$WORK/synced-$N.tarnwick" "$N"
done
for N in "$@"; do
    echo "N = $N: moving/resting $(ratio "moving-$N" "resting-$N"), synced/moving $(ratio "synced-$N" "moving-$N")"
done
EXAMPLE="$ROOT/examples/clockwork-cathedral.tarnwick"
# Every generator of the project, those of its rooms included.
render "example" "$EXAMPLE" "$(grep -c '"type": "generator_' "$EXAMPLE/project.json")"
