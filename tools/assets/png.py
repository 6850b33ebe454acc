"""Deterministic PNG writing for the asset generator (standard library only).

Images are lists of rows, each row a bytes-like object of width * 4 RGBA
bytes. The same pixels always give the same file bytes: no timestamps or
other ancillary chunks, fixed filter (none) and fixed zlib level.
"""
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_rgba(width, height, rows):
    """PNG bytes of an 8-bit RGBA image given as `height` rows of width*4 bytes."""
    if len(rows) != height:
        raise ValueError("expected %d rows, got %d" % (height, len(rows)))
    raw = bytearray()
    for row in rows:
        if len(row) != width * 4:
            raise ValueError("row of %d bytes, expected %d" % (len(row), width * 4))
        raw.append(0)  # filter type: none
        raw += row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


class Canvas:
    """A mutable RGBA image with float-free integer storage."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.px = bytearray(bytes(fill) * (width * height))

    def get(self, x, y):
        i = (y * self.width + x) * 4
        return tuple(self.px[i:i + 4])

    def set(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 4
            self.px[i:i + 4] = bytes(max(0, min(255, int(round(c)))) for c in rgba)

    def blend(self, x, y, rgba):
        """Source-over blend of a straight-alpha colour (alpha 0..255)."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return
        i = (y * self.width + x) * 4
        sr, sg, sb, sa = rgba
        sa = max(0.0, min(255.0, sa)) / 255.0
        if sa <= 0.0:
            return
        dr, dg, db, da = self.px[i:i + 4]
        da = da / 255.0
        oa = sa + da * (1.0 - sa)
        if oa <= 0.0:
            return
        def mix(s, d):
            return (s * sa + d * da * (1.0 - sa)) / oa
        self.px[i:i + 4] = bytes(max(0, min(255, int(round(c)))) for c in
                                 (mix(sr, dr), mix(sg, dg), mix(sb, db), oa * 255.0))

    def rows(self):
        w4 = self.width * 4
        return [bytes(self.px[y * w4:(y + 1) * w4]) for y in range(self.height)]

    def encode(self):
        return encode_rgba(self.width, self.height, self.rows())
