#!/usr/bin/python3
"""Checks the tag transfer against an independent tag reader (mutagen) on the shared corpus.

Every corpus file is a source: the probe reads its tag and writes it onto a fresh copy of an
untagged MP3. mutagen then reads source and result, and the seven texts must agree, allowing
only what the transfer does on purpose:

- ID3v2.3 source: each text is that of the last frame of its kind that the frame walk reaches
  (it stops at padding, at a negative frame size and at the declared end of the tag), as
  mutagen decodes that frame on its own, trimmed of characters up to U+0020 at both ends. The
  track loses a "/total" and is written as its low 8 bits (none for 0); the genre loses
  everything through its last ")"; the comment keeps a description in front of its text,
  separated by a NUL, and is written with an empty description. A UTF-16 frame stays UTF-16.
  Nothing else is written, and the audio after the tag is the untagged file, byte for byte.
- ID3v2.2 / 2.4 source, or a tag declared larger than its file: an empty ID3v2.3 tag.
- ID3v1 source (no ID3v2): an ID3v1.1 record appended, with the same title, artist and album,
  the leading digits of the year, the comment cut to 28 bytes, the track byte (0 for a blank)
  and the genre code (255 for 148-254).
- No tag: the result is left exactly as it was.

usage: corpus_tags.py TAGS_PROBE CORPUS_DIR UNTAGGED_MP3
"""
import io
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from mutagen.id3 import ID3
from mutagen.id3._id3v1 import ParseID3v1

TEXT_IDS = ("TIT2", "TPE1", "TALB", "TYER")
WANTED = TEXT_IDS + ("TRCK", "TCON", "COMM")
LOW = "".join(chr(c) for c in range(0x21))


def trim(text):
    return text.strip(LOW)


def to_int32(text):
    """A whole text as a signed 32-bit number: leading blanks, a sign, decimal or $ / 0x hex."""
    s = text.lstrip(" ")
    negative = s[:1] == "-"
    if s[:1] in "+-" and s:
        s = s[1:]
    base = 10
    if s[:1] == "$":
        base, s = 16, s[1:]
    elif s[:2] in ("0x", "0X"):
        base, s = 16, s[2:]
    digits = "0123456789abcdefABCDEF"[: base if base == 10 else 22]
    if not s or any(c not in digits for c in s):
        return None
    value = int(s, base)
    limit = 0xFFFFFFFF if base == 16 else (0x80000000 if negative else 0x7FFFFFFF)
    if value > limit:
        return None
    return -value if negative else value


def parse_track(text):
    value = to_int32(trim(text).split("/")[0])
    return 0 if value is None else value & 0xFF


def parse_genre(text):
    text = trim(text)
    return text[text.rindex(")") + 1:] if ")" in text else text


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def walk_frames(data):
    """The last frame data of each wanted identifier, as the transfer's frame walk meets them."""
    b = data[6:10]
    tag_end = (b[0] << 21) + (b[1] << 14) + (b[2] << 7) + b[3] + 10
    last, pos = {}, 10
    while pos < tag_end and tag_end - pos >= 10:
        header = data[pos:pos + 10]
        if not (ord("A") <= header[0] <= ord("Z")):
            break
        size = int.from_bytes(header[4:8], "big", signed=True)
        if size < 0:
            break
        start = pos + 10
        frame_id = header[:4].decode("latin1")
        if frame_id in WANTED:
            last[frame_id] = data[start:min(start + size, tag_end)]
        pos = start + size
    return last


def is_blank(frame_id, frame_data):
    """Whether a frame's text holds nothing but blanks, control characters and byte-order marks."""
    text = frame_data[4:] if frame_id == "COMM" else frame_data[1:]
    if frame_data[:1] == b"\x01":
        text = text.replace(b"\xff\xfe", b"").replace(b"\xfe\xff", b"")
    return all(b <= 0x20 for b in text)


def decode_alone(frame_id, frame_data):
    """mutagen's reading of one frame's data, in a tag of its own (frame flags left out).

    "blank" for a frame that holds no text (mutagen drops those), None when mutagen cannot read it.
    """
    frame = frame_id.encode() + len(frame_data).to_bytes(4, "big") + b"\0\0" + frame_data
    tag = b"ID3\x03\x00\x00" + synchsafe(len(frame)) + frame
    try:
        frames = ID3(io.BytesIO(tag), translate=False, load_v1=False).getall(frame_id)
    except Exception:  # noqa: BLE001 - any failure means mutagen cannot read it
        frames = []
    if frames:
        return frames[0]
    return "blank" if is_blank(frame_id, frame_data) else None


def expected_v23(data):
    """frame id -> (text, utf16) the result must hold, None where mutagen cannot decode the source."""
    expected = {}
    for frame_id, frame_data in walk_frames(data).items():
        if frame_data[:1] not in (b"\x00", b"\x01"):
            # Encoding bytes other than ISO-8859-1 and UTF-16 are copied as plain bytes.
            text = trim(frame_data.decode("latin1"))
            expected[frame_id] = (parse_genre(text) if frame_id == "TCON" else text, False)
            continue
        frame = decode_alone(frame_id, frame_data)
        if frame is None or frame == "blank":
            expected[frame_id] = None if frame is None else ("", False)
            continue
        utf16 = frame_data[:1] == b"\x01" and frame_id != "TRCK"
        expected[frame_id] = (transferred_text(frame), utf16)
    return expected


def transferred_text(frame):
    """The text the result should hold for a frame as mutagen reads it."""
    joined = "\0".join(frame.text)
    if frame.FrameID == "COMM":
        return trim(frame.desc + "\0" + joined)
    if frame.FrameID == "TRCK":
        track = parse_track(joined)
        return str(track) if track else ""
    if frame.FrameID == "TCON":
        return parse_genre(joined)
    return trim(joined)


def check_v23(data, result_tag, name, failures, stats):
    expected = expected_v23(data)
    for frame_id in WANTED:
        want = expected.get(frame_id, ("", False))
        got = result_tag.getall(frame_id)
        if want is None:
            stats["undecodable"].append("%s %s" % (name, frame_id))
            continue
        text, utf16 = want
        stats["fields"] += 1
        if not text:
            if got:
                failures.append("%s: %s written though the source has none: %r" % (name, frame_id, got))
            continue
        if len(got) != 1:
            failures.append("%s: %s: expected %r, result has %r" % (name, frame_id, text, got))
            continue
        frame = got[0]
        if "\0".join(frame.text) != text:
            failures.append("%s: %s: expected %r, result has %r" % (name, frame_id, text, frame.text))
        if int(frame.encoding) != (1 if utf16 else 0):
            failures.append("%s: %s: encoding %d, expected %d" % (name, frame_id, frame.encoding, int(utf16)))
        if frame_id == "COMM" and (frame.desc != "" or frame.lang != "eng"):
            failures.append("%s: COMM written with desc %r lang %r" % (name, frame.desc, frame.lang))
    extra = set(result_tag.keys()) - {k for k in result_tag.keys() if k[:4] in WANTED}
    if extra:
        failures.append("%s: unexpected frames %s" % (name, sorted(extra)))


def outside_subset(data, source, result_tag):
    """For a tag with unsynchronisation or an extended header, which the transfer reads as plain
    frames: the texts mutagen reads from the whole tag that the result does not carry."""
    if not data[5] & 0xC0:
        return None
    try:
        full = ID3(str(source), translate=False, load_v1=False)
    except Exception:  # noqa: BLE001
        return None
    lost = []
    for frame_id in WANTED:
        theirs = [transferred_text(f) for f in full.getall(frame_id)]
        ours = ["\0".join(f.text) for f in result_tag.getall(frame_id)] or [""]
        if theirs and not any(t in ours for t in theirs):
            lost.append(frame_id)
    return lost


def check_v1(data, result, name, failures, stats):
    raw = data[-128:]
    got = ParseID3v1(result[-128:], 3) or {}
    source = ParseID3v1(raw, 3) or {}

    def text(frames, frame_id):
        return str(frames[frame_id]) if frame_id in frames else ""

    def fix(field):
        return field.split(b"\0")[0].strip().decode("latin1")

    year = b""
    for c in raw[93:97]:
        if not 0x30 <= c <= 0x39:
            break
        year += bytes([c])
    track = 0 if raw[126] == 0x20 else raw[126]
    genre = raw[127] if raw[127] < 148 else 255
    want = {
        "TIT2": text(source, "TIT2"), "TPE1": text(source, "TPE1"), "TALB": text(source, "TALB"),
        "TYER": year.decode(), "COMM": fix(raw[97:125]), "TRCK": str(track) if track else "",
        "TCON": str(genre) if genre != 255 else "",
    }
    for frame_id, value in want.items():
        stats["fields"] += 1
        if text(got, frame_id) != value:
            failures.append("%s: ID3v1 %s: expected %r, result has %r" % (name, frame_id, value, text(got, frame_id)))
    if result[125 - 128] != 0:
        failures.append("%s: ID3v1.1 zero byte missing" % name)


def main():
    probe, corpus, untagged = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    files = json.loads((corpus / "manifest.json").read_text())["files"]
    plain = untagged.read_bytes()
    if plain[:3] == b"ID3" or plain[-128:-125] == b"TAG":
        sys.exit("the untagged file carries a tag")

    failures = []
    stats = {"fields": 0, "undecodable": [], "outside": [], "kinds": [0, 0, 0]}
    with tempfile.TemporaryDirectory() as work:
        pairs = []
        for f in files:
            source = corpus / "files" / f["name"]
            if source.is_file():
                result = Path(work) / (f["name"] + ".lite.mp3")
                shutil.copyfile(untagged, result)
                pairs.append((source, result))
        out = subprocess.run([probe] + [str(p) for pair in pairs for p in pair], check=True,
                             capture_output=True, text=True).stdout.splitlines()
        if len(out) != len(pairs):
            sys.exit("the probe answered %d of %d files" % (len(out), len(pairs)))

        for (source, result), line in zip(pairs, out):
            name = source.name
            _, kind, written, _ = line.split("\t")
            kind, written = int(kind), written == "1"
            data, after = source.read_bytes(), result.read_bytes()
            stats["kinds"][kind] += 1
            if not written:
                failures.append("%s: writing the tag failed" % name)
                continue

            if data[:3] == b"ID3" and len(data) >= 10:
                if kind != 2:
                    failures.append("%s: kind %d, expected 2 (ID3v2)" % (name, kind))
                    continue
                tag = ID3(str(result), translate=False, load_v1=False)
                if after[:4] != b"ID3\x03" or after[len(after) - len(plain):] != plain \
                        or tag.size != len(after) - len(plain):
                    failures.append("%s: result is not an ID3v2.3 tag followed by the untagged audio" % name)
                    continue
                b = data[6:10]
                declared = (b[0] << 21) + (b[1] << 14) + (b[2] << 7) + b[3] + 10
                if data[3] != 3 or declared > len(data):
                    stats["fields"] += 1
                    if after != b"ID3\x03\x00\x00\x00\x00\x00\x00" + plain:
                        failures.append("%s: expected an empty ID3v2.3 tag" % name)
                    continue
                check_v23(data, tag, name, failures, stats)
                lost = outside_subset(data, source, tag)
                if lost:
                    stats["outside"].append("%s (flags %02x): %s" % (name, data[5], " ".join(lost)))
            elif len(data) >= 128 and data[-128:-125] == b"TAG":
                if kind != 1:
                    failures.append("%s: kind %d, expected 1 (ID3v1)" % (name, kind))
                    continue
                if after[:-128] != plain:
                    failures.append("%s: result is not the untagged file with one record appended" % name)
                    continue
                check_v1(data, after, name, failures, stats)
            else:
                if kind != 0 or after != plain:
                    failures.append("%s: no tag, yet kind %d or a changed result" % (name, kind))

    print("%d sources (no tag %d, ID3v1 %d, ID3v2 %d), %d fields compared with mutagen"
          % (len(pairs), *stats["kinds"], stats["fields"]))
    for skipped in stats["undecodable"]:
        print("not compared, mutagen cannot decode the source frame on its own:", skipped)
    for note in stats["outside"]:
        print("note: unsynchronised tag or extended header, read as plain frames; mutagen reads more:", note)
    for failure in failures:
        print("FAIL", failure)
    if not pairs or stats["kinds"][1] == 0 or stats["kinds"][2] == 0:
        sys.exit("the corpus gave too few tagged files to compare")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
