#!/usr/bin/python3
"""Reads and writes MP3 tags with mutagen, an independent tag library, for the run's tests.

  mp3tags.py read FILE            prints {"v2": {...} | null, "v2_version": [2, 3, 0], "v1": {...} | null}
  mp3tags.py write-v23 FILE JSON  puts an ID3v2.3 tag with the given frames in front of FILE
  mp3tags.py write-v1 FILE JSON   appends an ID3v1.1 record built from the given fields
  mp3tags.py write-v24-rich FILE  puts a rich ID3v2.4 tag (UTF-8 texts, several values, a date, a cover,
                                  lyrics, album artist, disc, composer, TXXX) and an ID3v1 record on FILE
  mp3tags.py read-all FILE        prints every ID3v2 frame by its key: texts joined with "/", pictures and
                                  other binary frames as the SHA-256 of their data
"""
import hashlib
import json
import struct
import sys

from mutagen.id3 import (ID3, APIC, COMM, TALB, TCOM, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK, TXXX, TYER, USLT,
                         ID3NoHeaderError)
from mutagen.id3._id3v1 import find_id3v1

FRAMES = {"TIT2": TIT2, "TPE1": TPE1, "TALB": TALB, "TRCK": TRCK, "TYER": TYER, "TCON": TCON}
ENCODINGS = {"latin1": 0, "utf16": 1}


def text_of(frame):
    return "/".join(str(t) for t in frame.text)


def read(path):
    result = {"v2": None, "v2_version": None, "v1": None}
    try:
        tag = ID3(path, translate=False, load_v1=False)
        result["v2_version"] = list(tag.version)
        fields = {}
        for frame_id in FRAMES:
            if frame_id in tag:
                fields[frame_id] = text_of(tag[frame_id])
        comments = tag.getall("COMM")
        if comments:
            fields["COMM"] = text_of(comments[-1])
        result["v2"] = fields
    except ID3NoHeaderError:
        pass
    with open(path, "rb") as f:
        frames, _ = find_id3v1(f)
    if frames:
        result["v1"] = {k: text_of(v) for k, v in frames.items()}
    print(json.dumps(result, ensure_ascii=False))


def write_v23(path, fields):
    tag = ID3()
    encoding = ENCODINGS[fields.pop("encoding", "latin1")]
    for frame_id, value in fields.items():
        if frame_id == "COMM":
            tag.add(COMM(encoding=encoding, lang="eng", desc="", text=value))
        else:
            tag.add(FRAMES[frame_id](encoding=encoding, text=value))
    tag.save(path, v2_version=3, v1=0)


def write_v1(path, fields):
    def field(name, size):
        return fields.get(name, "").encode("latin1")[:size].ljust(size, b"\0")
    record = b"TAG" + field("title", 30) + field("artist", 30) + field("album", 30) + field("year", 4) \
        + field("comment", 28) + b"\0" + struct.pack("BB", int(fields.get("track", 0)), int(fields.get("genre", 255)))
    with open(path, "ab") as f:
        f.write(record)


def write_v24_rich(path):
    tag = ID3()
    tag.add(TIT2(encoding=3, text="标题 Title"))
    tag.add(TPE1(encoding=3, text=["Ärtist", "Second"]))
    tag.add(TALB(encoding=3, text="Album"))
    tag.add(TDRC(encoding=3, text="2004-05-06"))
    tag.add(TRCK(encoding=3, text="3/12"))
    tag.add(TCON(encoding=3, text="Rock"))
    tag.add(COMM(encoding=3, lang="eng", desc="", text="note"))
    tag.add(TPE2(encoding=3, text="Album Artist"))
    tag.add(TPOS(encoding=3, text="1/2"))
    tag.add(TCOM(encoding=3, text="Composer"))
    tag.add(USLT(encoding=3, lang="eng", desc="", text="la la la\nsecond line"))
    tag.add(TXXX(encoding=3, desc="CATALOG", text="BRM-001"))
    cover = bytes(range(256)) * 400
    tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=b"\xff\xd8\xff\xe0" + cover))
    tag.save(path, v2_version=4, v1=2)


def read_all(path):
    frames = {}
    try:
        tag = ID3(path, translate=False, load_v1=False)
        frames["version"] = list(tag.version)
        for key, frame in tag.items():
            if hasattr(frame, "data"):
                frames[key] = hashlib.sha256(frame.data).hexdigest()
            elif isinstance(getattr(frame, "text", None), str):
                frames[key] = frame.text
            elif hasattr(frame, "text"):
                frames[key] = "/".join(str(t) for t in frame.text)
            else:
                frames[key] = repr(frame)
    except ID3NoHeaderError:
        pass
    print(json.dumps(frames, ensure_ascii=False))


if __name__ == "__main__":
    command, target = sys.argv[1], sys.argv[2]
    if command == "read":
        read(target)
    elif command == "write-v23":
        write_v23(target, json.loads(sys.argv[3]))
    elif command == "write-v1":
        write_v1(target, json.loads(sys.argv[3]))
    elif command == "write-v24-rich":
        write_v24_rich(target)
    elif command == "read-all":
        read_all(target)
    else:
        sys.exit("unknown command " + command)
