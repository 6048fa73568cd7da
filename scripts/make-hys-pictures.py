#!/usr/bin/env python3
"""Draws the four range-direction pictures of the inner-signal editor as
58 x 22 24-bit BMP files: HYS1 (signal on inside the range) and HYS2 (signal
on outside it), each as _ON (the chosen direction: green ground, dark blue
signal) and _OFF (grey). Usage: make-hys-pictures.py DIR"""
import os
import struct
import sys

W, H = 58, 22
LOW, HIGH = 19, 39          # x of the range limits
UP, DOWN = 5, 15            # y of the signal's on and off levels


def picture(inside, on):
    ground = (160, 255, 160) if on else (212, 208, 200)
    ink = (0, 0, 160) if on else (128, 128, 128)
    tick = (0, 0, 0) if on else (150, 150, 150)
    px = [[ground] * W for _ in range(H)]

    def put(x, y, c):
        if 0 <= x < W and 0 <= y < H:
            px[y][x] = c

    # the value axis and the two range limits
    for x in range(2, W - 2):
        put(x, 19, tick)
    for lx in (LOW, HIGH):
        for y in range(2, 21):
            if y % 2 == 0 or y >= 17:
                put(lx, y, tick)
    # the signal: on inside the range (HYS1) or outside it (HYS2), two pixels thick
    for x in range(3, W - 3):
        within = LOW <= x <= HIGH
        y = UP if within == inside else DOWN
        put(x, y, ink)
        put(x, y + 1, ink)
    for lx in (LOW, HIGH):
        for y in range(UP, DOWN + 2):
            put(lx, y, ink)
    return px


def bmp(px):
    row_bytes = (W * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(px):                     # bottom row first
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (row_bytes - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for n, inside in ((1, True), (2, False)):
        for state, on in (("ON", True), ("OFF", False)):
            with open(os.path.join(out, "HYS%d_%s.BMP" % (n, state)), "wb") as f:
                f.write(bmp(picture(inside, on)))


if __name__ == "__main__":
    main()
