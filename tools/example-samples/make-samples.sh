#!/bin/sh
# Makes the samples of the example project with sox: a clockwork tick-tock loop, a cathedral
# bell and a low gear hum. Run it again to remake them; the output is committed beside the
# project. Usage: sh tools/example-samples/make-samples.sh [output-folder]
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-"$ROOT/examples/clockwork-cathedral.tarnwick/samples"}
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
# Mono, 16 bit, 44.1 kHz keeps the committed files small.
FMT="-r 44100 -c 1 -b 16"
# -R: repeatable dither and noise, so remaking the samples gives the same files.
run_sox() { sox -R "$@"; }

# A tick and a tock: a filtered click with a short resonant ping, the tock a fifth lower and
# softer. Each is padded to half a second so the pair loops at one beat per tick.
click() { # name ping-hz band-hz gain-db
    run_sox -n $FMT "$TMP/$1-ping.wav" synth 0.06 sine "$2" fade q 0.0005 0.06 0.055
    run_sox -n $FMT "$TMP/$1-noise.wav" synth 0.02 whitenoise band "$3" 600 fade q 0.0005 0.02 0.018
    run_sox -m -v 0.6 "$TMP/$1-ping.wav" -v 0.8 "$TMP/$1-noise.wav" $FMT "$TMP/$1.wav" gain "$4" pad 0 0.5 trim 0 0.5
}
click tick 2637 3500 -6
click tock 1760 1800 -9
run_sox "$TMP/tick.wav" "$TMP/tock.wav" $FMT "$OUT/clockwork.wav"

# A bell: inharmonic partials (hum, prime, tierce, quint, nominal) with longer decays for the
# low ones, as a struck bell rings. sox -m pads the shorter partials with silence.
partial() { # index hz seconds volume
    run_sox -n $FMT "$TMP/p$1.wav" synth "$3" sine "$2" fade q 0.002 "$3" "$3" vol "$4"
}
partial 1 196 3 0.35
partial 2 392 2.6 0.3
partial 3 466.2 2 0.25
partial 4 587.3 1.6 0.2
partial 5 784 1.2 0.25
partial 6 1046.5 0.6 0.12
run_sox -m "$TMP/p1.wav" "$TMP/p2.wav" "$TMP/p3.wav" "$TMP/p4.wav" "$TMP/p5.wav" "$TMP/p6.wav" $FMT \
    "$OUT/cathedral-bell.wav" fade q 0 3 2.4 gain -n -3

# A gear hum: a low sawtooth with a slow tremolo, low-passed, looped seamlessly by its length
# being whole cycles of both the tone (55 Hz) and the tremolo (1 Hz).
run_sox -n $FMT "$OUT/gear-hum.wav" synth 2 sawtooth 55 sawtooth 55.5 remix - lowpass 400 tremolo 1 40 gain -n -6
