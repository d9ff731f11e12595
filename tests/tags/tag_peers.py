#!/usr/bin/python3
"""Checks the tag transfer against an independent tag reader (mutagen).

Sources: every file of the shared corpus, and files made here: an ID3v2.2 tag, an ID3v2.3 tag
unsynchronised as a whole, an ID3v2.3 tag with an extended header, and an ID3v2.4 tag with a
500 KB cover, lyrics, TXXX frames, several values in one frame, chapters and a footer, each in
front of real audio. The results of the made files are made by the real encoder, which copies
the source's ID3v2 tag in front of its output; for the corpus files that copy is made here the
same way (the tag as declared, without a footer). The probe then transfers the tags, with the
whole tag kept (--whole) or not, and prints the size it counted for them in advance. With
--descriptors the probe transfers on descriptors, writing a tag that fits in place.

Every result must be: an ID3v2.3 tag in place of the copy, the audio byte for byte, and with
--whole the source's ID3v1 record when it has one after its ID3v2 tag; the counted size must be
the size of the tags. With --descriptors the tag may keep the room of the copy: at most 4096 bytes
of zero padding after the counted tag, inside the size its header declares. Then, read by mutagen:

- Without --whole, ID3v2 source: each of the seven texts is that of the last frame of its kind
  the program's frame walk reaches, as mutagen decodes that frame on its own; ID3v2.2 frames
  under their ID3v2.3 names, values joined with "/" for ID3v2.2 and 2.4 (ID3v2.3 values stay
  apart), the ID3v2.4 year from TDRC when there is no TYER, genre numbers of ID3v2.4 put in
  front as "(n)"; then trimmed of characters up to U+0020. The track is written as the low 8
  bits of its number (none for 0); the genre loses everything through its last ")"; the comment
  keeps a description in front of its text, separated by a NUL, and is written with an empty
  description. A text that is not ISO-8859-1 is UTF-16.
- With --whole, ID3v2 source: every frame mutagen reads from the source, once it has converted
  it to ID3v2.3 itself, mutagen reads unchanged from the result (values joined with "/", the
  genres compared as a set, pictures byte for byte), and the result has no other frame. Left out
  are the frames the transfer drops on purpose: MLLT, and ID3v2.4 frames that are compressed or
  encrypted.
- ID3v1 source (no ID3v2): an ID3v1.1 record appended, with the same title, artist and album,
  the leading digits of the year, the comment cut to 28 bytes, the track byte (0 for a blank)
  and the genre code (255 for 148-254).
- No tag: the result is left exactly as it was.

usage: tag_peers.py [--whole] [--descriptors] TAGS_PROBE CORPUS_DIR UNTAGGED_MP3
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

SEVEN = ("TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM")
LOW = "".join(chr(c) for c in range(0x21))
V22 = {
    "BUF": "RBUF", "CNT": "PCNT", "COM": "COMM", "CRA": "AENC", "ETC": "ETCO", "EQU": "EQUA", "GEO": "GEOB",
    "IPL": "IPLS", "LNK": "LINK", "MCI": "MCDI", "MLL": "MLLT", "PIC": "APIC", "POP": "POPM", "REV": "RVRB",
    "RVA": "RVAD", "SLT": "SYLT", "STC": "SYTC", "TAL": "TALB", "TBP": "TBPM", "TCM": "TCOM", "TCO": "TCON",
    "TCR": "TCOP", "TDA": "TDAT", "TDY": "TDLY", "TEN": "TENC", "TFT": "TFLT", "TIM": "TIME", "TKE": "TKEY",
    "TLA": "TLAN", "TLE": "TLEN", "TMT": "TMED", "TOA": "TOPE", "TOF": "TOFN", "TOL": "TOLY", "TOR": "TORY",
    "TOT": "TOAL", "TP1": "TPE1", "TP2": "TPE2", "TP3": "TPE3", "TP4": "TPE4", "TPA": "TPOS", "TPB": "TPUB",
    "TRC": "TSRC", "TRD": "TRDA", "TRK": "TRCK", "TSI": "TSIZ", "TSS": "TSSE", "TT1": "TIT1", "TT2": "TIT2",
    "TT3": "TIT3", "TXT": "TEXT", "TXX": "TXXX", "TYE": "TYER", "UFI": "UFID", "ULT": "USLT", "WAF": "WOAF",
    "WAR": "WOAR", "WAS": "WOAS", "WCM": "WCOM", "WCP": "WCOP", "WPB": "WPUB", "WXX": "WXXX", "TCP": "TCMP",
    "TST": "TSOT", "TSA": "TSOA", "TSP": "TSOP", "TS2": "TSO2", "TSC": "TSOC", "MVN": "MVNM", "MVI": "MVIN",
    "GP1": "GRP1",
}


# --- bytes of ID3v2 ---------------------------------------------------------------------------

def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def unsynchronise(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] >= 0xE0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


def resynchronise(data):
    return data.replace(b"\xff\x00", b"\xff")


def frame22(fid, data):
    return fid.encode() + len(data).to_bytes(3, "big") + data


def frame23(fid, data, flags=0):
    return fid.encode() + len(data).to_bytes(4, "big") + flags.to_bytes(2, "big") + data


def frame24(fid, data, flags=0):
    return fid.encode() + synchsafe(len(data)) + flags.to_bytes(2, "big") + data


def tag(version, body, flags=0, footer=False):
    header = b"ID3" + bytes([version, 0, flags]) + synchsafe(len(body))
    return header + body + (b"3DI" + header[3:] if footer else b"")


def declared_end(data):
    b = data[6:10]
    return (b[0] << 21) + (b[1] << 14) + (b[2] << 7) + b[3] + 10


def leading_tag_end(data):
    """Where an encoder's copy of a tag ends: declared size, footer only when it is there."""
    end = declared_end(data)
    if data[3] == 4 and data[5] & 0x10 and data[end:end + 3] == b"3DI":
        end += 10
    return end


# --- the program's frame walk, to know which frame each text comes from ------------------------

def is_frame_id(fid):
    return len(fid) > 0 and 65 <= fid[0] <= 90 and all(65 <= c <= 90 or 48 <= c <= 57 for c in fid[1:])


def frame_can_start(body, pos):
    if pos == len(body):
        return True
    if pos > len(body):
        return False
    return body[pos] == 0 or (pos + 4 <= len(body) and is_frame_id(body[pos:pos + 4]))


def walk(version, body, start, complete):
    frames, pos = [], start
    hsize = 6 if version == 2 else 10
    while pos >= 0 and len(body) - pos >= hsize:
        h = body[pos:pos + hsize]
        if not 65 <= h[0] <= 90:
            break
        flags = 0
        if version == 2:
            fid, size = h[:3].decode("latin1"), int.from_bytes(h[3:6], "big")
        else:
            fid, raw = h[:4].decode("latin1"), h[4:8]
            if raw[0] >= 0x80:
                break
            size = int.from_bytes(raw, "big")
            if version == 4 and all(b < 0x80 for b in raw):
                safe = (raw[0] << 21) | (raw[1] << 14) | (raw[2] << 7) | raw[3]
                if not (safe != size and not frame_can_start(body, pos + 10 + safe)
                        and frame_can_start(body, pos + 10 + size)):
                    size = safe
            flags = int.from_bytes(h[8:10], "big")
        start_data = pos + hsize
        if size > len(body) - start_data:
            if complete:
                frames.append((fid, flags, body[start_data:]))
            break
        frames.append((fid, flags, body[start_data:start_data + size]))
        pos = start_data + size
    return frames


def source_frames(data):
    """(version, tag unsynchronised, frames as (id, flags, data)) of the tag at the start of data."""
    version, flags = data[3], data[5]
    if version not in (2, 3, 4) or (version == 2 and flags & 0x40):
        return version, False, []
    available = min(declared_end(data) - 10, len(data) - 10)
    body = data[10:10 + available]
    complete = available == declared_end(data) - 10
    if version < 4 and flags & 0x80:
        body = resynchronise(body)
    start = 0
    if version >= 3 and flags & 0x40 and len(body) >= 4 and not is_frame_id(body[:4]):
        n = int.from_bytes(body[:4], "big") + 4 if version == 3 else \
            (body[0] << 21) | (body[1] << 14) | (body[2] << 7) | body[3]
        start = min(max(n, 4), len(body))
    elif version >= 3 and flags & 0x40 and len(body) < 4:
        start = len(body)
    return version, version == 4 and bool(flags & 0x80), walk(version, body, start, complete)


def frame_content(version, tag_unsync, flags, data):
    """The frame's content, None for a compressed or encrypted frame."""
    if version == 3:
        if flags & 0x00C0:
            return None
        return data[1:] if flags & 0x0020 else data
    if version == 4:
        if flags & 0x000C:
            return None
        skip = (1 if flags & 0x0040 else 0) + (4 if flags & 0x0001 else 0)
        rest = data[skip:]
        return resynchronise(rest) if tag_unsync or flags & 0x0002 else rest
    return data


def v23_id(version, fid):
    return V22.get(fid, "") if version == 2 else fid


# --- the seven texts -----------------------------------------------------------------------------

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


def genre_references_first(values):
    def is_number(v):
        return v in ("RX", "CR") or (v.isascii() and v.isdigit() and len(v) <= 3 and int(v) < 256)
    return "".join("(%s)" % v for v in values if is_number(v)) + "/".join(v for v in values if not is_number(v))


def decode_alone(version, fid, content):
    """mutagen's reading of one frame's content, in a tag of its own: a frame, "blank" for a frame
    that holds no text (mutagen drops those), None when mutagen cannot read it."""
    if version == 2:
        body = frame22(fid, content)
    elif version == 3:
        body = frame23(fid, content)
    else:
        body = frame24(fid, content)
    try:
        frames = ID3(io.BytesIO(tag(version, body)), translate=False, load_v1=False).getall(v23_id(version, fid))
    except Exception:  # noqa: BLE001 - any failure means mutagen cannot read it
        frames = []
    if frames:
        return frames[0]
    text = content[4:] if v23_id(version, fid) == "COMM" else content[1:]
    if content[:1] in (b"\x01", b"\x02"):
        text = text.replace(b"\xff\xfe", b"").replace(b"\xfe\xff", b"")
    return "blank" if all(b <= 0x20 for b in text) else None


def expected_seven(data):
    """frame id -> (text, utf16) the result must hold, None where mutagen cannot decode the source."""
    version, tag_unsync, frames = source_frames(data)
    ids = {v23_id(version, fid) for fid, _, _ in frames}
    last = {}
    for fid, flags, raw in frames:
        fid23 = v23_id(version, fid)
        if version == 4 and fid23 == "TDRC" and "TYER" not in ids:
            fid23 = "TYER"
        if fid23 not in SEVEN:
            continue
        content = frame_content(version, tag_unsync, flags, raw)
        if not content:
            continue
        last[fid23] = (fid, content)
    expected = {}
    for fid23, (fid, content) in last.items():
        if content[:1] not in (b"\x00", b"\x01", b"\x02", b"\x03"):
            # Encoding bytes this program does not know are copied as plain bytes.
            text = trim(content.decode("latin1"))
            expected[fid23] = (parse_genre(text) if fid23 == "TCON" else text, False)
            continue
        frame = decode_alone(version, fid, content)
        if frame is None or frame == "blank":
            expected[fid23] = None if frame is None else ("", False)
            continue
        values = [str(v) for v in frame.text]
        if fid23 == "TYER" and frame.FrameID == "TDRC":
            stamp = trim(values[0]) if values else ""
            digits = ""
            for c in stamp[:4]:
                if not c.isdigit() or not c.isascii():
                    break
                digits += c
            expected[fid23] = (digits, False)
            continue
        if version != 3:
            while values and values[-1] == "":
                values.pop()
        if version == 4 and fid23 == "TCON":
            joined = genre_references_first(values)
        else:
            joined = ("\0" if version == 3 else "/").join(values)
        if fid23 == "COMM":
            text = trim(frame.desc + "\0" + joined)
        elif fid23 == "TRCK":
            track = parse_track(joined)
            text = str(track) if track else ""
        elif fid23 == "TCON":
            text = parse_genre(joined)
        else:
            text = trim(joined)
        expected[fid23] = (text, content[:1] != b"\x00" and fid23 != "TRCK")
    return expected


def check_seven(data, result_tag, name, failures, stats):
    expected = expected_seven(data)
    for fid in SEVEN:
        want = expected.get(fid, ("", False))
        got = result_tag.getall(fid)
        if want is None:
            stats["undecodable"].append("%s %s" % (name, fid))
            continue
        text, utf16 = want
        stats["fields"] += 1
        if not text:
            if got:
                failures.append("%s: %s written though the source has none: %r" % (name, fid, got))
            continue
        if len(got) != 1:
            failures.append("%s: %s: expected %r, result has %r" % (name, fid, text, got))
            continue
        frame = got[0]
        if "\0".join(frame.text) != text:
            failures.append("%s: %s: expected %r, result has %r" % (name, fid, text, frame.text))
        if int(frame.encoding) != (1 if utf16 else 0):
            failures.append("%s: %s: encoding %d, expected %d" % (name, fid, frame.encoding, int(utf16)))
        if fid == "COMM" and (frame.desc != "" or frame.lang != "eng"):
            failures.append("%s: COMM written with desc %r lang %r" % (name, frame.desc, frame.lang))
    extra = set(result_tag.keys()) - {k for k in result_tag.keys() if k[:4] in SEVEN}
    if extra:
        failures.append("%s: unexpected frames %s" % (name, sorted(extra)))


# --- the whole tag ---------------------------------------------------------------------------------

def normalise(frame):
    """What a frame holds, as mutagen reads it: values joined with "/", genres as a set, the
    encoding left out (UTF-8 becomes UTF-16)."""
    out = {"id": frame.FrameID}
    for field in list(frame._framespec) + list(frame._optionalspec):
        if field.name == "encoding" or not hasattr(frame, field.name):
            continue
        value = getattr(frame, field.name)
        if field.name == "sub_frames":
            value = sorted(repr(sorted(normalise(f).items())) for f in value.values())
        elif field.name == "text" and isinstance(value, list):
            value = "/".join(str(v) for v in value)
        out[field.name] = value
    if frame.FrameID == "TCON":
        out["text"] = sorted(set("/".join(frame.genres).split("/")))
    return out


def dropped_ids(data):
    """ID3v2.3 identifiers of the frames the whole-tag transfer drops on purpose."""
    version, _, frames = source_frames(data)
    dropped = {"MLLT"}
    for fid, flags, _ in frames:
        if version == 4 and flags & 0x000C:
            dropped.add(v23_id(version, fid))
    return dropped


def check_whole(source, result, data, name, failures, stats):
    try:
        theirs = ID3(str(source), v2_version=3, load_v1=False)
    except Exception as e:  # noqa: BLE001
        stats["unreadable"].append("%s (%s)" % (name, e))
        return
    ours = ID3(str(result), v2_version=3, load_v1=False)
    dropped = dropped_ids(data)
    for key, frame in theirs.items():
        if frame.FrameID in dropped:
            stats["dropped"].append("%s %s" % (name, key))
            continue
        stats["frames"] += 1
        if frame.FrameID == "APIC":
            stats["pictures"] += 1
        if key not in ours:
            failures.append("%s: %s missing from the result" % (name, key))
        elif normalise(ours[key]) != normalise(frame):
            failures.append("%s: %s: expected %r, result has %r" % (name, key, normalise(frame), normalise(ours[key])))
    for key in ours.keys():
        if key not in theirs:
            failures.append("%s: %s in the result only: %r" % (name, key, ours[key]))


# --- ID3v1 -----------------------------------------------------------------------------------------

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


# --- files made here -------------------------------------------------------------------------------

def utf16(text):
    return text.encode("utf-16")


def picture(size):
    """Bytes that begin like a JPEG image and hold many 0xFF bytes followed by others."""
    head = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
    body = bytes((i * 7919 >> 3) & 0xFF for i in range(size - len(head) - 2))
    return head + body + b"\xff\xd9"


def id3v1_record(title):
    return b"TAG" + title.ljust(30, b"\0") + b"Made artist".ljust(30, b"\0") + b"Made album".ljust(30, b"\0") \
        + b"2001" + b"v1 comment".ljust(28, b"\0") + b"\x00\x09" + bytes([13])


def made_tags():
    """name -> (tag bytes, ID3v1 record or b"")"""
    v22 = b"".join([
        frame22("TT2", b"\x00Made in 2.2"),
        frame22("TP1", b"\x01" + utf16("Ren\u00e9e & \u4e2d\u6587")),
        frame22("TAL", b"\x00Album 2.2"),
        frame22("TRK", b"\x003/11"),
        frame22("TYE", b"\x001999"),
        frame22("TCO", b"\x00(17)Rock"),
        frame22("TCM", b"\x00The Composer"),
        frame22("TP2", b"\x00The Album Artist"),
        frame22("TPA", b"\x001/2"),
        frame22("COM", b"\x00eng\x00A comment"),
        frame22("COM", b"\x00engiTunNORM\x00 0000 0001"),
        frame22("ULT", b"\x01eng" + utf16("") + b"\0\0" + utf16("Line one\nLine two \u266a")),
        frame22("TXX", b"\x00MusicBrainz Album Id\x00abc-123"),
        frame22("PIC", b"\x00JPG\x03Cover\x00" + picture(3000)),
        frame22("PIC", b"\x00PNG\x04Back\x00" + picture(1000)),
        frame22("WXX", b"\x00Home\x00http://example.org/"),
    ]) + bytes(40)
    v23_unsync = b"".join([
        frame23("TIT2", b"\x01" + "\ufeffUnsynchronised \u00ff\u00fe".encode("utf-16-be")),
        frame23("TPE1", b"\x00Unsync Artist \xff\xe0"),
        frame23("TALB", b"\x00Album"),
        frame23("TRCK", b"\x007"),
        frame23("TCON", b"\x00Jazz"),
        frame23("COMM", b"\x01eng" + utf16("") + b"\0\0" + utf16("\u00fcber \u00ff")),
        frame23("APIC", b"\x00image/jpeg\x00\x03\x00" + picture(20000)),
        frame23("MLLT", bytes(20)),
    ]) + bytes(30)
    ext = b"\x00\x00\x00\x0a\x80\x00\x00\x00\x00\x32\x12\x34\x56\x78"
    v23_ext = ext + b"".join([
        frame23("TIT2", b"\x00Extended header"),
        frame23("TPE1", b"\x00Artist"),
        frame23("TPE2", b"\x00Album Artist"),
        frame23("TPOS", b"\x002/3"),
        frame23("TCOM", b"\x00Composer"),
        frame23("TYER", b"\x002010"),
        frame23("TCON", b"\x00(13)"),
        frame23("USLT", b"\x00eng\x00Some lyrics\r\nand more"),
        frame23("TXXX", b"\x00REPLAYGAIN_TRACK_GAIN\x00-6.20 dB"),
        frame23("COMM", b"\x00engdesc\x00text"),
        frame23("TXXX", b"\x03UTF-8 in 2.3\x00\xc3\xa9t\xc3\xa9"),
    ]) + bytes(50)
    chapter = b"ch0\x00" + (0).to_bytes(4, "big") + (1500).to_bytes(4, "big") + b"\xff" * 8 \
        + frame24("TIT2", b"\x03Chapter \xc3\xa9")
    toc = b"toc\x00\x03\x01ch0\x00" + frame24("TIT2", b"\x03Contents")
    v24 = b"".join([
        frame24("TIT2", b"\x03\xc3\x9cn\xc3\xafc\xc3\xb6d\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87"),
        frame24("TPE1", b"\x03First Artist\x00Second Artist"),
        frame24("TALB", b"\x02" + "Big-endian album".encode("utf-16-be")),
        frame24("TPE2", b"\x03Album Artist"),
        frame24("TCOM", b"\x03Composer \xc3\xa5"),
        frame24("TRCK", b"\x035/12"),
        frame24("TPOS", b"\x031/2"),
        frame24("TDRC", b"\x002004-05-06T07:08"),
        frame24("TDOR", b"\x001990"),
        frame24("TCON", b"\x0317\x00Dance"),
        frame24("COMM", b"\x03eng\x00A UTF-8 comment \xe2\x99\xaa"),
        frame24("USLT", b"\x03eng\x00Lyrics, line one\nline two \xe2\x99\xaa"),
        frame24("TXXX", b"\x03MusicBrainz Album Id\x00d4f2c1e0-0000-4000-8000-000000000001"),
        frame24("TXXX", b"\x03Several\x00one\x00two"),
        frame24("TIPL", b"\x03producer\x00P. Roducer\x00mix\x00M. Ixer"),
        frame24("TMCL", b"\x03guitar\x00G. Uitar"),
        frame24("TSOP", b"\x03Artist, Sort"),
        frame24("WXXX", b"\x03Caf\xc3\xa9\x00http://example.org/"),
        frame24("UFID", b"http://musicbrainz.org\x00track-id"),
        frame24("PRIV", b"owner\x00\x01\x02\xff\xe0\x03"),
        # Unsynchronised on its own, with a data length indicator.
        frame24("TIT3", synchsafe(10) + unsynchronise(b"\x00Sub \xff\xe0\xff\x00xx"), 0x0003),
        frame24("APIC", b"\x03image/jpeg\x00\x03Cover (front) \xc3\xa9\x00" + picture(500 * 1024)),
        frame24("CHAP", chapter),
        frame24("CTOC", toc),
        frame24("SEEK", (1000).to_bytes(4, "big")),
    ]) + bytes(64)
    return {
        "made-id3v22.mp3": (tag(2, v22), b""),
        "made-id3v23-unsync.mp3": (tag(3, unsynchronise(v23_unsync), 0x80), b""),
        "made-id3v23-exthdr.mp3": (tag(3, v23_ext, 0x40), id3v1_record(b"Made v1")),
        "made-id3v24-cover.mp3": (tag(4, v24, footer=True, flags=0x10), id3v1_record(b"Made v1 after 2.4")),
    }


# --- the run ---------------------------------------------------------------------------------------

def main():
    options = [a for a in sys.argv[1:] if a.startswith("--")]
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    whole = "--whole" in options
    descriptors = "--descriptors" in options
    probe, corpus, untagged = args[0], Path(args[1]), Path(args[2])
    plain = untagged.read_bytes()
    if plain[:3] == b"ID3" or plain[-128:-125] == b"TAG":
        sys.exit("the untagged file carries a tag")

    failures = []
    stats = {"padded": 0, "fields": 0, "frames": 0, "pictures": 0, "undecodable": [], "unreadable": [], "dropped": [],
             "kinds": [0, 0, 0]}
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        # (source, result, the audio the result must keep)
        cases = []
        for f in json.loads((corpus / "manifest.json").read_text())["files"]:
            source = corpus / "files" / f["name"]
            if not source.is_file():
                continue
            data = source.read_bytes()
            copy = b""
            if data[:3] == b"ID3" and len(data) >= 10 and declared_end(data) <= len(data):
                copy = data[:declared_end(data)]
            result = work / (f["name"] + ".lite.mp3")
            result.write_bytes(copy + plain)
            cases.append((source, result, plain))
        for name, (tag_bytes, record) in made_tags().items():
            source = work / name
            source.write_bytes(tag_bytes + plain + record)
            result = work / (name[:-4] + ".lite.mp3")
            subprocess.run(["lame", "--quiet", "--mp3input", "-b", "64", str(source), str(result)], check=True)
            encoded = result.read_bytes()
            if encoded[:len(tag_bytes) - (10 if tag_bytes[5] & 0x10 else 0)] != tag_bytes[:declared_end(tag_bytes)]:
                failures.append("%s: the encoder did not copy the tag as expected" % name)
            cases.append((source, result, encoded[leading_tag_end(encoded):]))

        command = [probe] + options + [str(p) for case in cases for p in case[:2]]
        out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.splitlines()
        if len(out) != len(cases):
            sys.exit("the probe answered %d of %d files" % (len(out), len(cases)))

        for (source, result, audio), line in zip(cases, out):
            name = source.name
            _, kind, written, counted = line.split("\t")
            kind, written, counted = int(kind), written == "1", int(counted)
            data, after = source.read_bytes(), result.read_bytes()
            stats["kinds"][kind] += 1
            if not written:
                failures.append("%s: the transfer failed" % name)
                continue

            if data[:3] == b"ID3" and len(data) >= 10:
                if kind != 2:
                    failures.append("%s: kind %d, expected 2 (ID3v2)" % (name, kind))
                    continue
                tag_end = min(leading_tag_end(data), len(data))
                record = data[-128:] if whole and len(data) - 128 >= tag_end and data[-128:-125] == b"TAG" else b""
                result_tag = ID3(str(result), translate=False, load_v1=False)
                if after[:4] != b"ID3\x03" or after[result_tag.size:] != audio + record:
                    failures.append("%s: result is not an ID3v2.3 tag, the audio and %s" % (
                        name, "the source's ID3v1 record" if record else "nothing else"))
                    continue
                padding = len(after) - len(audio) - counted
                tag_size = counted - len(record)
                if padding != 0 and not (descriptors and 0 < padding <= 4096
                                         and after[tag_size:result_tag.size] == bytes(padding)):
                    failures.append("%s: counted %d bytes of tags, the result has %d" % (
                        name, counted, len(after) - len(audio)))
                stats["padded"] += padding != 0
                if whole:
                    check_whole(source, result, data, name, failures, stats)
                else:
                    check_seven(data, result_tag, name, failures, stats)
            elif len(data) >= 128 and data[-128:-125] == b"TAG":
                if kind != 1:
                    failures.append("%s: kind %d, expected 1 (ID3v1)" % (name, kind))
                    continue
                if after[:-128] != audio or counted != 128:
                    failures.append("%s: result is not the untagged file with one record appended (counted %d)"
                                    % (name, counted))
                    continue
                check_v1(data, after, name, failures, stats)
            elif kind != 0 or after != audio or counted != 0:
                failures.append("%s: no tag, yet kind %d, %d bytes counted or a changed result" % (name, kind, counted))

    print("%d sources (no tag %d, ID3v1 %d, ID3v2 %d), %d texts and %d frames (%d pictures) compared with mutagen,"
          " %d tags written in place with padding"
          % (len(cases), *stats["kinds"], stats["fields"], stats["frames"], stats["pictures"], stats["padded"]))
    for skipped in stats["undecodable"]:
        print("not compared, mutagen cannot decode the source frame on its own:", skipped)
    for skipped in stats["unreadable"]:
        print("not compared, mutagen cannot read the source's tag:", skipped)
    for skipped in stats["dropped"]:
        print("dropped on purpose:", skipped)
    for failure in failures:
        print("FAIL", failure)
    if not cases or stats["kinds"][1] == 0 or stats["kinds"][2] == 0 or (whole and stats["pictures"] == 0):
        sys.exit("too few tagged files to compare")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
