#!/usr/bin/env python3
"""Draws the two link-state faces of the run screen, Smile_OK.ico (a green
smiling face) and Smile_NG.ico (a red frowning face), as 32 x 32 icons with
a 32-bit colour image and a transparency mask. Usage: make-smile-icons.py DIR"""
import math
import struct
import sys

SIZE = 32


def face(fill, smile):
    px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    c = (SIZE - 1) / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - c, y - c)
            if d <= 15.0:
                px[y][x] = (0, 0, 0, 255) if d > 13.6 else fill + (255,)
            # eyes
            for ex in (c - 5, c + 5):
                if math.hypot(x - ex, y - (c - 4)) <= 2.2:
                    px[y][x] = (0, 0, 0, 255)
            # mouth: an arc below the centre (smile) or above it (frown)
            my = c + 1 if smile else c + 11
            r = math.hypot(x - c, y - my)
            below = y > my if smile else y < my
            if 7.0 <= r <= 8.6 and below and abs(x - c) <= 7.5:
                px[y][x] = (0, 0, 0, 255)
    return px


def ico(px):
    rows = b""
    for y in range(SIZE - 1, -1, -1):  # bottom row first
        for (r, g, b, a) in px[y]:
            rows += bytes((b, g, r, a))
    mask = b""
    for y in range(SIZE - 1, -1, -1):
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if px[y][x][3] == 0 else 0)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = header + rows + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22) + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(out + "/Smile_OK.ico", "wb") as f:
        f.write(ico(face((0, 200, 0), True)))
    with open(out + "/Smile_NG.ico", "wb") as f:
        f.write(ico(face((230, 0, 0), False)))
