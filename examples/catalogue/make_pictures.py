#!/usr/bin/env python3
"""Makes the catalogue's small product pictures (PNG, 64 x 48 pixels) with
nothing but the standard library; the PNG files are committed, so this runs
only when a picture should change: python3 make_pictures.py"""
import struct
import zlib
from pathlib import Path

# name: (background, shape colour, shape)
PICTURES = {
    "cheese.png": ((250, 244, 220), (240, 190, 40), "wedge"),
    "olives.png": ((236, 244, 230), (90, 120, 40), "dots"),
    "coffee.png": ((245, 238, 230), (110, 70, 40), "cup"),
    "tea.png": ((232, 244, 236), (40, 130, 80), "cup"),
}
W, H = 64, 48


def inside(shape, x, y):
    if shape == "wedge":
        return 10 <= y <= 40 and 8 <= x <= 8 + (y - 10) * 1.6
    if shape == "dots":
        return any((x - cx) ** 2 + (y - cy) ** 2 <= 36 for cx, cy in ((18, 16), (40, 20), (28, 34), (48, 36)))
    if shape == "cup":
        body = 14 <= x <= 42 and 14 <= y <= 40
        handle = 42 < x <= 50 and 20 <= y <= 32 and not (42 < x <= 46 and 24 <= y <= 28)
        return body or handle
    return False


def png(background, colour, shape):
    rows = b"".join(
        b"\x00" + b"".join(bytes(colour if inside(shape, x, y) else background) for x in range(W))
        for y in range(H))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


if __name__ == "__main__":
    folder = Path(__file__).resolve().parent / "pictures"
    folder.mkdir(exist_ok=True)
    for name, (background, colour, shape) in PICTURES.items():
        (folder / name).write_bytes(png(background, colour, shape))
