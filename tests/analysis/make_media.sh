#!/usr/bin/env bash
# Makes the media the analysis's encoder tests read, with the real encoders:
#  - rate-<Hz>-<channels>.mp3: a third of a second at each MPEG sample rate, mono and stereo;
#  - 6.5 seconds of tone and noise (so that VBR varies) as the kinds of file a user adds: CBR, VBR,
#    MPEG 2, MPEG 2.5, mono, without an Info frame, Layer II at MPEG 1 and 2 rates, with a 500 KB
#    cover in its ID3v2 tag, with an ID3v1 record, and with junk in front that looks like a header.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
rm -f ./*.wav ./*.mp3 ./*.mp2 ready

for rate in 8000 11025 12000 16000 22050 24000 32000 44100 48000; do
    sox -q -n -r "$rate" -c 1 -b 16 mono.wav synth 0.3 sine 440
    sox -q -n -r "$rate" -c 2 -b 16 stereo.wav synth 0.3 sine 440 sine 660
    khz=$(awk "BEGIN { print $rate / 1000 }")
    lame --quiet --resample "$khz" -m m -b 32 mono.wav "rate-$rate-1.mp3"
    lame --quiet --resample "$khz" -m j -b 32 stereo.wav "rate-$rate-2.mp3"
done
rm mono.wav stereo.wav

sox -q -n -r 44100 -c 2 -b 16 song.wav synth 6.5 sine 440 sine 660 whitenoise gain -9
sox -q -n -r 44100 -c 1 -b 16 mono.wav synth 6.5 sine 440 whitenoise gain -9
lame --quiet -b 128 song.wav cbr.mp3
lame --quiet -V 2 song.wav vbr.mp3
lame --quiet --resample 22.05 -b 64 song.wav mpeg2.mp3
lame --quiet --resample 8 -b 32 song.wav mpeg25.mp3
lame --quiet -b 64 mono.wav mono.mp3
lame --quiet -t -b 160 song.wav noinfo.mp3
lame --quiet -b 128 --id3v1-only --tt "Title" --ta "Artist" song.wav id3v1.mp3
twolame --quiet -b 192 song.wav layer2.mp2
sox -q -V1 song.wav -r 24000 song-24k.wav
twolame --quiet -b 96 song-24k.wav layer2-mpeg2.mp2
/usr/bin/python3 - <<'PY'
import os
from mutagen.id3 import ID3, APIC, TIT2
import shutil
shutil.copy("cbr.mp3", "cover.mp3")
tag = ID3()
tag.add(TIT2(encoding=3, text="Cover"))
tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=b"\xff\xd8\xff\xe0" + os.urandom(500 * 1024)))
tag.save("cover.mp3", v2_version=3)
# Junk in front that begins like a 48 kHz header, as a cut-off stream can leave it.
with open("junk.mp3", "wb") as junk, open("cbr.mp3", "rb") as audio:
    junk.write(bytes([0xFF, 0xFB, 0xB5, 0x3F]) + os.urandom(137) + audio.read())
PY
rm ./*.wav
echo ready > ready
