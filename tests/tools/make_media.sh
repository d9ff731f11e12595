#!/usr/bin/env bash
# Makes the MP3 media the tests decode: a few seconds of tone, encoded by the real encoders.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
rm -f ./*.wav ./*.mp3 ./*.mp2
sox -q -n -r 44100 -c 2 -b 16 tone.wav synth 3 sine 440 sine 660 gain -3
lame --quiet -b 128 tone.wav mpeg1.mp3                      # MPEG 1 Layer III, 44.1 kHz
lame --quiet --resample 22050 -b 64 tone.wav mpeg2.mp3      # MPEG 2 Layer III, 22.05 kHz
lame --quiet --resample 8000 -b 32 tone.wav mpeg25.mp3      # MPEG 2.5 Layer III, 8 kHz
lame --quiet -t -b 96 tone.wav mpeg1-noinfo.mp3             # no Info frame in front
sox -q -n -r 44100 -c 2 -b 16 long.wav synth 60 sine 440 sine 660 gain -3
lame --quiet -b 128 long.wav long.mp3                       # a minute, for runs that must still be encoding
rm long.wav
twolame --quiet -b 192 tone.wav layer2.mp2                  # MPEG 1 Layer II
sox -q tone.wav -r 24000 tone-24k.wav
twolame --quiet -b 64 tone-24k.wav layer2-mpeg2.mp2        # MPEG 2 Layer II, 24 kHz
echo ready > ready
