"""Pixel-art upgrade icons: ten 32 x 32 cells in one 320 x 32 strip.

The icons are shown three times enlarged with nearest filtering, so they are
drawn hard-edged: a pixel belongs to a shape when its centre lies inside the
shape's distance function. Every shape gets its own one-pixel dark outline
(drawn before the fill, so a later piece outlines itself against an earlier
one) and a three-tone shading: a light rim facing the upper left, a dark rim
facing the lower right and the mid tone in between.
"""
import math

from image_raster import (box, circle, ellipse, intersect, outline_band, polygon,
                          rotated, round_rect, segment, star, subtract, union)
from png import encode_rgba

CELL = 32
COUNT = 10

OUTLINE = (38, 30, 52)

# Materials: light, mid, dark.
BRASS = ((255, 230, 130), (236, 182, 60), (178, 118, 36))
COPPER = ((255, 178, 128), (222, 112, 64), (156, 66, 42))
RED = ((255, 128, 116), (228, 56, 58), (150, 30, 44))
ORANGE = ((255, 226, 120), (255, 164, 44), (226, 96, 30))
YELLOW = ((255, 252, 210), (255, 234, 110), (250, 190, 60))
STEEL = ((240, 244, 250), (184, 192, 208), (120, 128, 150))
BOMB = ((120, 128, 156), (66, 70, 94), (40, 42, 60))
BLUE = ((206, 238, 255), (98, 184, 250), (44, 112, 204))
GREEN = ((178, 232, 118), (104, 184, 74), (52, 120, 52))
DARK = ((112, 118, 132), (74, 78, 92), (48, 50, 62))
WHITE = ((255, 255, 255), (236, 240, 248), (182, 192, 214))

# Direction towards the light (upper left), unit length.
LIGHT = (-0.6, -0.8)


class PixelCell:
    """One 32 x 32 icon: each pixel holds an (r, g, b) or None."""

    def __init__(self):
        self.px = [None] * (CELL * CELL)

    def shape(self, dist, mat, outline=OUTLINE, rim=1.0, shade=True):
        """Hard-edged shape with outline and shading; mat is a material or one colour."""
        if isinstance(mat[0], int):
            mat = (mat, mat, mat)
        light, mid, dark = mat
        for y in range(CELL):
            py = y + 0.5
            for x in range(CELL):
                px = x + 0.5
                d = dist(px, py)
                if d > rim:
                    continue
                i = y * CELL + x
                if d > 0.0:
                    if outline is not None:
                        self.px[i] = outline
                    continue
                colour = mid
                if shade and d > -2.0:
                    gx = dist(px + 0.5, py) - dist(px - 0.5, py)
                    gy = dist(px, py + 0.5) - dist(px, py - 0.5)
                    gl = math.hypot(gx, gy)
                    if gl > 1e-6:
                        ndl = (gx * LIGHT[0] + gy * LIGHT[1]) / gl
                        if ndl < -0.35:
                            colour = dark
                        elif ndl > 0.5 and d > -1.0:
                            colour = light
                self.px[i] = colour

    def spot(self, dist, colour):
        """Flat colour without outline, for highlights and details."""
        self.shape(dist, colour, outline=None, shade=False)

    def dot(self, x, y, colour):
        self.px[y * CELL + x] = colour


# ---------------------------------------------------------------- pieces

def bullet(cell, cx, cy, angle, length=20.0, width=8.0, casing=BRASS, tip=COPPER):
    """A cartridge centred on (cx, cy), tip up when angle is 0 (clockwise degrees)."""
    hw = width * 0.5
    top = cy - length * 0.5
    bottom = cy + length * 0.5
    tip_len = length * 0.4
    joint = top + tip_len
    body = box(cx - hw, joint - 1.0, cx + hw, bottom - 2.0)
    nose = intersect(ellipse(cx, joint, hw, tip_len), box(cx - hw - 1, top - 1, cx + hw + 1, joint))
    base = box(cx - hw - 0.5, bottom - 3.0, cx + hw + 0.5, bottom)
    cell.shape(rotated(body, cx, cy, angle), casing)
    cell.shape(rotated(nose, cx, cy, angle), tip)
    cell.shape(rotated(base, cx, cy, angle), casing)
    # A glint along the casing.
    glint = box(cx - hw + 1.5, joint + 1.0, cx - hw + 2.5, bottom - 4.0)
    cell.spot(rotated(glint, cx, cy, angle), casing[0])


def bomb(cell, cx, cy, r, spark=True):
    """Round bomb with a fuse cap and a lit fuse to its upper right."""
    # Fuse first so the body covers its start.
    a = math.radians(-45.0)
    ex, ey = cx + math.cos(a) * r, cy + math.sin(a) * r
    fx, fy = ex + r * 0.45, ey - r * 0.55
    cell.shape(segment(ex, ey, fx, fy, 1.0), ((214, 190, 150), (170, 140, 100), (120, 96, 70)), shade=False)
    cell.shape(circle(cx, cy, r), BOMB)
    cap = rotated(box(ex - 2.5, ey - 2.0, ex + 2.5, ey + 2.0), ex, ey, 45.0)
    cell.shape(cap, STEEL)
    # Glossy highlight on the body.
    cell.spot(ellipse(cx - r * 0.4, cy - r * 0.38, r * 0.22, r * 0.3), BOMB[0])
    if spark:
        cell.shape(star(fx + 0.5, fy - 0.5, 4.0, 1.6, 4, 0.0), YELLOW, shade=False)
        cell.dot(int(fx + 0.5), int(fy - 0.5), (255, 255, 255))


def magnet(cell, cx, cy, size, angle=0.0):
    """Horseshoe magnet, opening upward when angle is 0: red arch, steel tips."""
    s = size / 20.0
    r_mid = 6.5 * s
    thick = 6.0 * s
    arch_cy = cy + 2.5 * s
    leg_top = cy - 9.0 * s
    arch = intersect(outline_band(circle(cx, arch_cy, r_mid), -thick * 0.5, thick * 0.5),
                     box(cx - 20, arch_cy, cx + 20, arch_cy + 20))
    legs = union(box(cx - r_mid - thick * 0.5, leg_top, cx - r_mid + thick * 0.5, arch_cy + 0.5),
                 box(cx + r_mid - thick * 0.5, leg_top, cx + r_mid + thick * 0.5, arch_cy + 0.5))
    body = union(arch, legs)
    tips = union(box(cx - r_mid - thick * 0.5, leg_top, cx - r_mid + thick * 0.5, leg_top + 4.0 * s),
                 box(cx + r_mid - thick * 0.5, leg_top, cx + r_mid + thick * 0.5, leg_top + 4.0 * s))
    cell.shape(rotated(body, cx, cy, angle), RED)
    cell.shape(rotated(tips, cx, cy, angle), STEEL)


def speed_lines(cell, lines, mat=BLUE):
    for (x0, x1, y) in lines:
        cell.shape(segment(x0, y, x1, y, 1.0), mat, shade=False)
        cell.spot(segment(x0 + 0.5, y, x1 - 0.5, y, 0.2), mat[0])


# ---------------------------------------------------------------- icons

def icon_bullet_damage(cell):
    # Impact burst where the bullet strikes: red rays with a yellow core.
    cell.shape(star(21.0, 11.0, 9.0, 4.4, 8, 22.5), RED, shade=False)
    cell.shape(star(21.0, 11.0, 5.6, 2.6, 8, 0.0), YELLOW, shade=False)
    bullet(cell, 12.5, 19.5, 45.0, length=18.0, width=8.0)


def icon_bullet_speed(cell):
    speed_lines(cell, [(4.5, 9.0, 10.5), (3.5, 10.0, 16.5), (4.5, 9.0, 22.5)])
    bullet(cell, 20.0, 16.5, 90.0, length=20.0, width=9.0)


def icon_fire_rate(cell):
    bullet(cell, 7.5, 18.5, 0.0, length=20.0, width=7.0)
    bullet(cell, 24.5, 18.5, 0.0, length=20.0, width=7.0)
    bullet(cell, 16.0, 15.0, 0.0, length=22.0, width=8.0)


def icon_range(cell):
    cx, cy = 16.0, 16.0
    cell.shape(outline_band(circle(cx, cy, 10.5), -1.8, 1.8), RED)
    cell.shape(outline_band(circle(cx, cy, 5.5), -1.2, 1.2), RED)
    cell.shape(circle(cx, cy, 1.6), RED, shade=False)
    # Cross hairs running out past the ring.
    for (ax, ay, bx, by) in ((cx, 3.0, cx, 8.0), (cx, 24.0, cx, 29.0),
                             (3.0, cy, 8.0, cy), (24.0, cy, 29.0, cy)):
        cell.shape(segment(ax, ay, bx, by, 1.1), DARK, shade=False)


def icon_move_speed(cell):
    speed_lines(cell, [(3.5, 7.0, 12.5), (3.0, 7.5, 18.5), (3.5, 7.0, 24.5)])
    # A small tank in side view driving right.
    cell.shape(segment(16.0, 10.5, 28.5, 10.5, 1.3), DARK, shade=False)  # barrel
    cell.shape(round_rect(13.0, 6.5, 22.0, 13.5, 2.5, 0.5), GREEN)      # turret
    cell.shape(polygon([(9.5, 13.0), (28.0, 13.0), (29.5, 19.0), (9.5, 19.0)]), GREEN)  # hull
    cell.shape(round_rect(9.0, 19.0, 29.5, 27.5, 4.0), DARK)            # track
    for wx in (13.0, 17.5, 22.0, 26.0):
        cell.shape(circle(wx, 23.2, 1.6), STEEL, shade=False)


def icon_max_health(cell):
    heart = union(circle(10.5, 11.5, 6.8), circle(21.5, 11.5, 6.8),
                  polygon([(4.2, 13.6), (27.8, 13.6), (16.0, 27.5)]),
                  box(12.0, 8.0, 20.0, 16.0))
    cell.shape(heart, RED)
    cell.spot(ellipse(8.8, 9.6, 2.0, 1.6), RED[0])
    # A white cross for health.
    plus = union(box(14.0, 11.0, 18.0, 21.0), box(11.0, 14.0, 21.0, 18.0))
    cell.shape(plus, WHITE)


def icon_bomb_damage(cell):
    cell.shape(star(16.0, 16.0, 13.8, 8.0, 10, 0.0), RED, shade=False)
    cell.shape(star(16.0, 16.0, 10.5, 6.0, 10, 18.0), ORANGE, shade=False)
    bomb(cell, 14.5, 18.5, 7.5)


def icon_bomb_radius(cell):
    cx, cy = 16.0, 16.0
    # Two broken rings spreading out from the bomb.
    gaps = union(box(-1, cy - 1.2, 33, cy + 1.2), box(cx - 1.2, -1, cx + 1.2, 33))
    for r, w in ((13.2, 1.0), (9.8, 1.0)):
        ring_d = subtract(outline_band(circle(cx, cy, r), -w, w), rotated(gaps, cx, cy, 45.0))
        cell.shape(ring_d, ORANGE, shade=False)
    bomb(cell, 15.0, 17.0, 6.0)


def icon_magnet_duration(cell):
    magnet(cell, 12.0, 13.5, 19.0)
    # Clock face in the lower right.
    cx, cy = 22.5, 22.5
    cell.shape(circle(cx, cy, 7.5), WHITE)
    cell.spot(outline_band(circle(cx, cy, 7.5), -1.2, 0.0), BLUE[1])
    cell.shape(segment(cx, cy, cx, cy - 4.5, 0.6), OUTLINE, outline=None, shade=False)
    cell.shape(segment(cx, cy, cx + 3.5, cy, 0.6), OUTLINE, outline=None, shade=False)
    cell.dot(int(cx), int(cy), RED[1])


def icon_magnet_range(cell):
    cx, cy = 16.0, 20.5
    for r in (9.5, 13.5):
        arc = intersect(outline_band(circle(cx, cy - 1.0, r), -1.0, 1.0),
                        polygon([(cx, cy - 1.0), (cx - 22, cy - 20), (cx + 22, cy - 20)]))
        cell.shape(arc, BLUE, shade=False)
    magnet(cell, cx, cy + 1.0, 15.0)


ICONS = (icon_bullet_damage, icon_bullet_speed, icon_fire_rate, icon_range,
         icon_move_speed, icon_max_health, icon_bomb_damage, icon_bomb_radius,
         icon_magnet_duration, icon_magnet_range)


def upgrade_icons_png():
    width = CELL * COUNT
    rows = [bytearray(width * 4) for _ in range(CELL)]
    for k, draw in enumerate(ICONS):
        cell = PixelCell()
        draw(cell)
        for y in range(CELL):
            row = rows[y]
            for x in range(CELL):
                c = cell.px[y * CELL + x]
                o = (k * CELL + x) * 4
                if c is None:
                    # Transparent pixels carry the outline colour, the nearest one.
                    row[o:o + 4] = bytes((OUTLINE[0], OUTLINE[1], OUTLINE[2], 0))
                else:
                    row[o:o + 4] = bytes((c[0], c[1], c[2], 255))
    return encode_rgba(width, CELL, [bytes(r) for r in rows])
