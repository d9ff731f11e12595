#!/usr/bin/python3
# Run from anywhere: `/usr/bin/python3 resources/art/render.py` (needs librsvg2-bin, python3-pil, fonts-dejavu-core).
"""Renders the SVG artwork into the icon and bitmap files that resources.qrc packs.

The build uses the committed renders and never runs this script. Each output is
written by hand rather than through Pillow's ICO/BMP savers, because those store
PNG inside ICO and cannot write a palettized BMP-in-ICO image, and the files here
must be exactly what their names promise:

  - 32-bit ICO: one BITMAPINFOHEADER image, BGRA with straight alpha, plus the
    1-bit AND mask that every ICO image carries (set where alpha < 128).
  - 8-bit / 4-bit ICO: a 256- or 16-entry palette, one index per pixel, and the
    AND mask for transparency. Masked pixels hold palette index 0 (black), so the
    classic "screen AND mask XOR image" drawing leaves the screen untouched there.
  - 24-bit BMP: BITMAPFILEHEADER + BITMAPINFOHEADER, BGR rows.

Rows in all of these are stored bottom-up and padded to a multiple of 4 bytes.
The ICO header's height is twice the image height: image rows, then mask rows.
"""

import io
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

from PIL import Image

ART = Path(__file__).resolve().parent
OUT = ART.parent / "images"

ALPHA_CUT = 128  # pixels below this alpha are transparent in the palettized images and in the AND mask

# Tool bar icons, in tool bar order; icon1..5 are 32-bit, icon11..15 the same drawings in 256 colours.
TOOLBAR = ["add-files", "clear-list", "remove-file", "resize", "settings"]


def render_svg(svg_text: str, width: int, height: int) -> Image.Image:
    """Renders SVG source text at an exact pixel size into a straight-alpha RGBA image."""
    png = subprocess.run(
        ["rsvg-convert", "--width", str(width), "--height", str(height), "--format", "png"],
        input=svg_text.encode("utf-8"),
        stdout=subprocess.PIPE,
        check=True,
    ).stdout
    image = Image.open(io.BytesIO(png)).convert("RGBA")
    if image.size != (width, height):
        sys.exit(f"rsvg-convert gave {image.size}, wanted {(width, height)}")
    return image


def render_file(name: str, width: int, height: int) -> Image.Image:
    return render_svg((ART / name).read_text(encoding="utf-8"), width, height)


def padded(row: bytes) -> bytes:
    return row + b"\0" * (-len(row) % 4)


def and_mask(image: Image.Image) -> bytes:
    """1 bit per pixel, 1 = transparent, rows bottom-up."""
    width, height = image.size
    alpha = image.getchannel("A").load()
    rows = []
    for y in reversed(range(height)):
        bits = bytearray((width + 7) // 8)
        for x in range(width):
            if alpha[x, y] < ALPHA_CUT:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows.append(padded(bytes(bits)))
    return b"".join(rows)


def ico_file(width: int, height: int, bit_count: int, palette: bytes, pixels: bytes, mask: bytes) -> bytes:
    """A one-image ICO file holding a BMP (BITMAPINFOHEADER) image."""
    info = struct.pack(
        "<IiiHHIIiiII",
        40,  # biSize
        width,
        height * 2,  # image rows followed by mask rows
        1,  # biPlanes
        bit_count,
        0,  # BI_RGB
        len(pixels) + len(mask),
        0,
        0,
        len(palette) // 4 if palette else 0,  # biClrUsed: the whole palette
        0,
    )
    data = info + palette + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)  # reserved, type 1 = icon, one image
    entry = struct.pack(
        "<BBBBHHII",
        width if width < 256 else 0,
        height if height < 256 else 0,
        (1 << bit_count) if bit_count < 8 else 0,  # bColorCount: 0 means 256 or more
        0,
        1,  # planes
        bit_count,
        len(data),
        len(directory) + 16,  # the image follows the single 16-byte entry
    )
    return directory + entry + data


def ico_32bit(image: Image.Image) -> bytes:
    width, height = image.size
    px = image.load()
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b, a = px[x, y]
            row += bytes((b, g, r, a))
        rows.append(bytes(row))  # 4 bytes a pixel: already aligned
    return ico_file(width, height, 32, b"", b"".join(rows), and_mask(image))


def quantize_opaque(image: Image.Image, colours: int):
    """Chooses up to `colours` palette colours for the pixels that stay visible and maps
    every pixel to one; returns (palette as RGB triples, index image)."""
    width, height = image.size
    px = image.load()
    opaque = [px[x, y][:3] for y in range(height) for x in range(width) if px[x, y][3] >= ALPHA_CUT]
    distinct = sorted(set(opaque))
    if len(distinct) <= colours:
        chosen = distinct
    else:
        sample = Image.new("RGB", (len(opaque), 1))
        sample.putdata(opaque)
        reduced = sample.quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        flat = reduced.getpalette()[: 3 * colours]
        used = sorted(set(reduced.getdata()))
        chosen = [tuple(flat[3 * i : 3 * i + 3]) for i in used]
    # Entry 0 is black for the masked pixels; the drawing's colours follow.
    palette = [(0, 0, 0)] + chosen

    def nearest(rgb):
        return min(
            range(1, len(palette)),
            key=lambda i: 2 * (palette[i][0] - rgb[0]) ** 2
            + 4 * (palette[i][1] - rgb[1]) ** 2
            + 3 * (palette[i][2] - rgb[2]) ** 2,
        )

    cache = {}
    indexes = []
    for y in range(height):
        for x in range(width):
            r, g, b, a = px[x, y]
            if a < ALPHA_CUT:
                indexes.append(0)
            else:
                if (r, g, b) not in cache:
                    cache[(r, g, b)] = nearest((r, g, b))
                indexes.append(cache[(r, g, b)])
    return palette, indexes


def ico_palettized(image: Image.Image, bit_count: int) -> bytes:
    width, height = image.size
    size = 1 << bit_count
    palette, indexes = quantize_opaque(image, size - 1)
    palette += [(0, 0, 0)] * (size - len(palette))
    palette_bytes = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    rows = []
    for y in reversed(range(height)):
        line = indexes[y * width : (y + 1) * width]
        if bit_count == 8:
            row = bytes(line)
        else:  # 4 bits: high nibble is the left pixel
            line = line + [0] * (len(line) % 2)
            row = bytes((line[i] << 4) | line[i + 1] for i in range(0, len(line), 2))
        rows.append(padded(row))
    return ico_file(width, height, bit_count, palette_bytes, b"".join(rows), and_mask(image))


def bmp_24bit(image: Image.Image) -> bytes:
    width, height = image.size
    px = image.convert("RGB").load()
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = px[x, y]
            row += bytes((b, g, r))
        rows.append(padded(bytes(row)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def check_tools():
    if shutil.which("rsvg-convert") is None:
        sys.exit("rsvg-convert not found: apt-get install librsvg2-bin")
    fonts = subprocess.run(["fc-list", "DejaVu Sans:style=Bold"], stdout=subprocess.PIPE, text=True).stdout
    if not fonts.strip():
        sys.exit("the logo's font is missing: apt-get install fonts-dejavu-core")


def write(name: str, data: bytes):
    (OUT / name).write_bytes(data)
    print(f"{name:16} {len(data):7} bytes")


def main():
    check_tools()
    OUT.mkdir(exist_ok=True)

    for number, drawing in enumerate(TOOLBAR, start=1):
        image = render_file(drawing + ".svg", 48, 48)
        write(f"icon{number}.ico", ico_32bit(image))
        write(f"icon{number + 10}.ico", ico_palettized(image, 8))

    ask = render_file("ask.svg", 32, 32)
    write("ask32.ico", ico_32bit(ask))
    write("ask8.ico", ico_palettized(ask, 4))

    logo = (ART / "logo.svg").read_text(encoding="utf-8")
    transparent = re.sub(r'<rect id="backdrop"[^>]*/>', "", logo)
    if transparent == logo:
        sys.exit("logo.svg lost its backdrop rect")
    write("slogo32.ico", ico_32bit(render_svg(transparent, 255, 68)))
    write("slogo24.bmp", bmp_24bit(render_svg(logo, 255, 68)))

    app = render_file("brimtoller.svg", 256, 256)
    buffer = io.BytesIO()
    app.save(buffer, "PNG", optimize=True)
    write("brimtoller.png", buffer.getvalue())


if __name__ == "__main__":
    main()
