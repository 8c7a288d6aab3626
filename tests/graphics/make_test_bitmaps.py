#!/usr/bin/env python3
"""Writes the bitmap resources of test_graphics into resources/.

TestGlyph.bmp: 6 x 4, 24 bits per pixel, pixel (x, y) = RGB(40 x, 60 y, 200).
Pal8Tile.bmp:  3 x 2, 8 bits per pixel, a colour table of only 3 entries
               (red, lime, blue); rows "red lime blue" and "blue red lime".
Both are stored bottom-up. Run it again after changing them.
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "resources")


def bitmap_file(width, height, bit_count, table, rows_top_down):
    """rows_top_down: one bytes object per row, unpadded."""
    stride = (width * bit_count + 31) // 32 * 4
    pixels = b"".join(row.ljust(stride, b"\0") for row in reversed(rows_top_down))
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, len(pixels), 2834, 2834, len(table), 0)
    off_bits = 14 + len(info) + len(colours)
    head = struct.pack("<2sIHHI", b"BM", off_bits + len(pixels), 0, 0, off_bits)
    return head + info + colours + pixels


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


glyph_rows = [bytes(c for x in range(6) for c in (200, 60 * y, 40 * x)) for y in range(4)]
write("TestGlyph.bmp", bitmap_file(6, 4, 24, [], glyph_rows))

write("Pal8Tile.bmp", bitmap_file(3, 2, 8, [(255, 0, 0), (0, 255, 0), (0, 0, 255)], [bytes([0, 1, 2]), bytes([2, 0, 1])]))
