#!/usr/bin/python3
"""Checks the frame analysis against independent tools on the shared corpus.

For every file whose first frame mutagen, ffprobe and mediainfo agree on (same MPEG version and
layer), the analysis must decode the same version, layer and first-frame bitrate at mutagen's
frame offset. Files with junk before their first frame are the exception by design: the analysis
stops at the first sync after the tags, so there it must stop no later than the peers' frame, at
the offset a plain search of the bytes finds.

usage: corpus_frames.py ANALYSIS_PROBE CORPUS_DIR
"""
import json
import subprocess
import sys
from pathlib import Path

VERSION_CODES = {1: 10, 2: 20, 2.5: 30}
MEDIAINFO_VERSIONS = {"1": 1, "2": 2, "2.5": 2.5}


def first_sync(data):
    """Offset of the first 0xFF followed by a byte with its top three bits set, after ID3v2 tags."""
    start = 0
    while len(data) >= start + 10 and data[start:start + 3] == b"ID3" and data[start + 3] != 0xFF \
            and data[start + 4] != 0xFF and not any(b & 0x80 for b in data[start + 6:start + 10]):
        s = data[start + 6:start + 10]
        end = start + 10 + (s[0] << 21 | s[1] << 14 | s[2] << 7 | s[3]) + (10 if data[start + 5] & 0x10 else 0)
        if end > len(data):
            break
        start = end
    for i in range(start, len(data)):
        # A read of one byte at the very end leaves the window's second byte as the previous read
        # left it: the file's last byte again, or zero when the search began right there.
        following = data[i + 1] if i + 1 < len(data) else (data[i] if i > start else 0)
        if data[i] == 0xFF and following & 0xE0 == 0xE0:
            return i
    return -1


def peers_agree(truth):
    mutagen = truth.get("mutagen_mpeg") or {}
    ffprobe = truth.get("ffprobe") or {}
    audio = (truth.get("mediainfo") or {}).get("audio") or {}
    if not mutagen.get("ok"):
        return False
    return (ffprobe.get("codec_name") == "mp%d" % mutagen["layer"]
            and MEDIAINFO_VERSIONS.get(audio.get("Format_Version")) == mutagen["version"]
            and audio.get("Format_Profile") == "Layer %d" % mutagen["layer"])


def main():
    probe, corpus = sys.argv[1], Path(sys.argv[2])
    files = json.loads((corpus / "manifest.json").read_text())["files"]
    paths = [str(corpus / "files" / f["name"]) for f in files]
    lines = subprocess.run([probe] + paths, check=True, capture_output=True, text=True).stdout.splitlines()
    ours = {Path(line.split("\t")[0]).name: line.split("\t")[1:] for line in lines}

    failures, checked, junk = [], 0, 0
    for f in files:
        name = f["name"]
        outcome, offset, version, layer, bitrate = ours[name]
        offset = int(offset)
        data = (corpus / "files" / name).read_bytes()
        if offset != first_sync(data):
            failures.append(f"{name}: analysis stops at {offset}, a plain search at {first_sync(data)}")
        truth = f["ground_truth"]
        if not peers_agree(truth):
            continue
        mutagen = truth["mutagen_mpeg"]
        expected = ("decoded", mutagen["frame_offset"], VERSION_CODES[mutagen["version"]], mutagen["layer"],
                    mutagen["first_frame_kbps_from_index"])
        got = (outcome, offset, int(version), int(layer), int(bitrate))
        if "junk-before-frame" in f["categories"] and offset != mutagen["frame_offset"]:
            junk += 1
            if not 0 <= offset < mutagen["frame_offset"]:
                failures.append(f"{name}: analysis at {offset}, after the peers' first frame {mutagen['frame_offset']}")
            continue
        checked += 1
        if got != expected:
            failures.append(f"{name}: analysis {got}, peers {expected}")

    print(f"{checked} files decoded as the peers read them; {junk} stop early on junk before the first frame")
    for failure in failures:
        print("FAIL", failure)
    if checked == 0:
        print("FAIL no corpus file was checked")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
