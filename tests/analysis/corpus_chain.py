#!/usr/bin/python3
"""Checks the frame chain, the result check and the estimate on the shared corpus.

Against independent tools: for every file whose duration mutagen and ffprobe agree on (within the
result check's tolerance), the chain must be usable, as long as the frames ffprobe reads one by
one (-count_packets), and as long as the peers say unless the peers took a frame count from a VBR
header that the file's bytes cannot hold; the chain must not use such a count.

Against the real encoder: every usable file is re-encoded by lame the way the run does it (from
the first frame on, through standard input, where junk before it would make lame start early);
whenever lame succeeds, the result must pass the check, and where lame fails on a file the peers
agree on, it must fail on the whole file as well (a limit of lame's, which the run reports as the
encoder's failure). Junk that lame takes for audio must be noticed, and where the file is long
enough to tell, lame's cut result from the whole file must fail the check. For the files of 5 s or more, the encoder's output at every preset must come
within 2 % of the size the analysis expects.

usage: corpus_chain.py CHAIN_PROBE CORPUS_DIR
"""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

TOLERANCE = 0.5  # seconds, as the result check allows
PRESETS = [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256]
JUNK_THAT_LAME_TAKES_FOR_AUDIO = ["atl-junk-141-before-mpeg2.mp3", "taglib-junk-2255-before-info-frame.mp3"]
ESTIMATE_LIMIT = 0.02


def probe(tool, paths):
    out = subprocess.run([tool] + [str(p) for p in paths], check=True, capture_output=True, text=True).stdout
    return {Path(d["path"]).name: d for d in map(json.loads, out.splitlines())}


def packet_seconds(path):
    """The duration of the frames ffprobe reads, counted one by one (a VBR header frame is not one)."""
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                          "stream=nb_read_packets,sample_rate,codec_name", "-of", "json", str(path)],
                         capture_output=True, text=True).stdout
    streams = json.loads(out or "{}").get("streams") or []
    if not streams or "nb_read_packets" not in streams[0]:
        return None
    s = streams[0]
    rate = int(s["sample_rate"])
    per_frame = {"mp1": 384, "mp2": 1152}.get(s["codec_name"], 1152 if rate >= 32000 else 576)
    return int(s["nb_read_packets"]) * per_frame / rate


def encode(source, ours, bitrate, target, whole=False):
    """Runs lame as the run does; returns its exit code."""
    args = ["lame", "--quiet", "--mp%dinput" % ours["layer"]]
    if ours["sample_rate"] < 32000 and bitrate > 160:
        args += ["--resample", "44100"]
    args += ["-c", "-q5", "-ma", "-b%d" % bitrate]
    if ours["syncs_early"] and not whole:
        with open(source, "rb") as f:
            f.seek(ours["first"])
            return subprocess.run(args + ["-", str(target)], stdin=f, capture_output=True).returncode
    return subprocess.run(args + [str(source), str(target)], capture_output=True).returncode


def verdict(tool, source, result):
    return subprocess.run([tool, "--check", str(source), str(result)], check=True, capture_output=True,
                          text=True).stdout.strip()


def main():
    tool, corpus = sys.argv[1], Path(sys.argv[2])
    files = json.loads((corpus / "manifest.json").read_text())["files"]
    paths = [corpus / "files" / f["name"] for f in files]
    ours = probe(tool, paths)
    failures, lame_failures = [], []
    ordinary, bogus, encoded, estimated = 0, 0, 0, 0
    worst = (0.0, "")

    with tempfile.TemporaryDirectory(prefix="brimtoller-corpus-") as work:
        result = Path(work) / "result.mp3"
        for f, path in zip(files, paths):
            name, truth, chain = f["name"], f["ground_truth"], ours[f["name"]]
            mutagen = (truth.get("mutagen_mpeg") or {}).get("length_s")
            ffprobe = (truth.get("ffprobe") or {}).get("duration")
            agree = mutagen is not None and ffprobe is not None and abs(mutagen - float(ffprobe)) <= TOLERANCE

            if agree:
                ordinary += 1
                ffprobe = float(ffprobe)
                packets = packet_seconds(path)
                if not chain["usable"]:
                    failures.append(f"{name}: peers agree on {ffprobe} s, the chain is unusable")
                    continue
                if packets is None or abs(chain["walked"] - packets) > TOLERANCE:
                    failures.append(f"{name}: walked {chain['walked']} s, ffprobe reads {packets} s of frames")
                if packets is not None and abs(ffprobe - packets) > TOLERANCE:
                    bogus += 1
                    if chain["vbr_count_used"]:
                        failures.append(f"{name}: a frame count of {ffprobe} s in {packets} s of frames was used")
                elif abs(chain["duration"] - ffprobe) > TOLERANCE:
                    failures.append(f"{name}: duration {chain['duration']} s, peers {ffprobe} s")
            if name in JUNK_THAT_LAME_TAKES_FOR_AUDIO and not chain["syncs_early"]:
                failures.append(f"{name}: the junk before the first frame was not noticed")

            if not chain["usable"]:
                continue
            rc = encode(path, chain, 64, result)
            if rc != 0:
                # The run reports this as the encoder's failure; it must not be ours, by the way we
                # feed lame: lame must fail on the plain file too.
                if agree and encode(path, chain, 64, result, whole=True) == 0:
                    failures.append(f"{name}: lame failed ({rc}) as fed, but not on the whole file")
                lame_failures.append(name)
                continue
            encoded += 1
            check = verdict(tool, path, result)
            if check != "matches":
                failures.append(f"{name}: the result of lame {check}")
            if name in JUNK_THAT_LAME_TAKES_FOR_AUDIO and chain["duration"] > 2 * TOLERANCE:
                # (A file shorter than the tolerance cannot lose enough to be caught; the early
                # sync is what keeps it whole.)
                encode(path, chain, 64, result, whole=True)
                if verdict(tool, path, result) == "matches":
                    failures.append(f"{name}: fed the whole file, lame's cut result passed the check")

            if agree and chain["duration"] >= 5.0 and abs(ffprobe - (packets or 0)) <= TOLERANCE:
                estimated += 1
                for bitrate, expected in zip(PRESETS, chain["expected_output"]):
                    if encode(path, chain, bitrate, result) != 0:
                        failures.append(f"{name}: lame failed at {bitrate} kbit/s")
                        continue
                    actual = result.stat().st_size
                    error = (expected - actual) / actual
                    if abs(error) > abs(worst[0]):
                        worst = (error, f"{name} at {bitrate} kbit/s: expected {expected}, lame wrote {actual}")
                    if abs(error) > ESTIMATE_LIMIT:
                        failures.append(f"{name} at {bitrate} kbit/s: expected {expected} bytes, lame wrote {actual}")

    print(f"{ordinary} files the peers agree on ({bogus} of them through a VBR count the bytes cannot hold); "
          f"{encoded} re-encoded and checked; {estimated} estimated at every preset, "
          f"worst {worst[0] * 100:+.2f} % ({worst[1]})")
    if lame_failures:
        print("lame itself fails on:", ", ".join(lame_failures))
    for failure in failures:
        print("FAIL", failure)
    if ordinary == 0 or encoded == 0 or estimated == 0:
        print("FAIL the corpus checked nothing")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
