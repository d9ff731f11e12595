#!/usr/bin/python3
"""Reads and writes MP3 tags with mutagen, an independent tag library, for the run's tests.

  mp3tags.py read FILE            prints {"v2": {...} | null, "v2_version": [2, 3, 0], "v1": {...} | null}
  mp3tags.py write-v23 FILE JSON  puts an ID3v2.3 tag with the given frames in front of FILE
  mp3tags.py write-v1 FILE JSON   appends an ID3v1.1 record built from the given fields
"""
import json
import struct
import sys

from mutagen.id3 import ID3, COMM, TALB, TCON, TIT2, TPE1, TRCK, TYER, ID3NoHeaderError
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


if __name__ == "__main__":
    command, target = sys.argv[1], sys.argv[2]
    if command == "read":
        read(target)
    elif command == "write-v23":
        write_v23(target, json.loads(sys.argv[3]))
    elif command == "write-v1":
        write_v1(target, json.loads(sys.argv[3]))
    else:
        sys.exit("unknown command " + command)
