"""The game's generated 2D images: panels, HUD pieces, particles, decals, icons.

`generate()` returns {"images/<name>.png": PNG bytes}. Every image is drawn
with distance functions and one-pixel anti-aliased edges (image_raster), or
as hard-edged pixel art (image_icons), and is deterministic: the only jitter
comes from fixed-seed generators.

All textures are sampled with nearest filtering and clamped edges and are
multiplied by a colour the game sets, so most are drawn in white and greys
and leave the hue to that colour. Transparent pixels carry the colour next to
them (usually white) instead of black.
"""
import math

import image_icons
from image_raster import (Lcg, Raster, circle, ellipse, intersect, outline_band,
                          polygon, ring, round_rect, segment, smoothstep, subtract, union)

WHITE = (255, 255, 255)

# Nine-slice panels: 48 x 48 with a 16-pixel border. The rounded corners lie
# inside the border and rows and columns 16..31 are identical, so the stretched
# middle of a panel shows no seam.
PANEL = 48
PANEL_RADIUS = 14.5
STROKE_WIDTH = 3.0


def panel_shape():
    # Edges half a pixel inside the image so the straight sides are soft too.
    return round_rect(0.5, 0.5, PANEL - 0.5, PANEL - 0.5, PANEL_RADIUS)


def s9_rect():
    img = Raster(PANEL, PANEL)
    img.fill(panel_shape(), WHITE)
    return img.encode()


def s9_stroke():
    img = Raster(PANEL, PANEL)
    img.fill(ring(panel_shape(), STROKE_WIDTH), WHITE)
    return img.encode()


def s9_button():
    """Light button face on a darker lip: the tint shows on the face, the lip
    and the top sheen give it a little depth."""
    img = Raster(PANEL, PANEL)
    outer = panel_shape()
    # Lip: the whole silhouette in a mid grey.
    img.fill(outer, (178, 182, 190))
    # Face: the silhouette raised by 4 pixels. Its bottom corners are smaller
    # so that they start at row 32, below the stretched middle rows.
    face = intersect(outer, round_rect(0.5, 0.5, PANEL - 0.5, PANEL - 4.5, PANEL_RADIUS, 11.5))

    def face_colour(x, y, d):
        # Top sheen confined to the top border rows.
        v = 238.0 + 17.0 * (1.0 - smoothstep(2.0, 14.0, y))
        # A thin brighter line just inside the upper edge.
        if y < 16.0 and d > -2.0:
            v = 255.0
        return (v, v, min(255.0, v + 4.0))
    img.fill(face, face_colour)
    # A faint darker line around the whole button keeps it crisp on light ground.
    img.fill(ring(outer, 1.0), (150, 154, 164), alpha=0.55)
    return img.encode()


def confetti_particle():
    """A paper strip with a soft edge and a twist shading along its length."""
    size = 32
    img = Raster(size, size)
    strip = round_rect(3.5, 9.5, 28.5, 22.5, 2.5)

    def colour(x, y, d):
        # Brightness dips towards one end as if the strip curls away.
        t = (x - 3.5) / 25.0
        v = 255.0 - 48.0 * smoothstep(0.45, 1.0, t) + 10.0 * math.sin(t * math.pi) - 10.0
        v = max(0.0, min(255.0, v))
        return (v, v, v)
    img.fill(strip, colour, soft=1.5)
    return img.encode()


def hit_particle():
    """A chunky irregular debris blob, bright in the middle, soft at the rim."""
    size = 32
    img = Raster(size, size)
    rng = Lcg(0x5EED01)
    pts = []
    count = 9
    for k in range(count):
        a = 2.0 * math.pi * k / count + rng.range(-0.2, 0.2)
        r = rng.range(9.5, 13.5)
        pts.append((16.0 + math.cos(a) * r, 16.0 + math.sin(a) * r))
    blob = polygon(pts)

    def colour(x, y, d):
        # Shade towards the lower right so the chunk reads as solid.
        s = ((x - 16.0) + (y - 16.0)) / 26.0
        v = 255.0 - 40.0 * max(0.0, s)
        return (v, v, v)
    # Rounded by pushing the edge out by 1.5 pixels, softened over 2 pixels.
    img.fill(lambda x, y: blob(x, y) - 1.5, colour, soft=2.0)
    # Glow halo around the chunk.
    img.paint_field(lambda x, y: (255, 255, 255, 0.35 * (1.0 - smoothstep(-2.0, 3.5, blob(x, y)))))
    return img.encode()


def player_particle():
    """A four-pointed sparkle (astroid outline) with a round glow."""
    size = 32
    c = 16.0
    img = Raster(size, size)

    def glow(x, y):
        r = math.hypot(x - c, y - c) / 15.5
        if r >= 1.0:
            return None
        return (255, 255, 255, 0.55 * (1.0 - r) ** 2)
    img.paint_field(glow)
    pts = []
    steps = 96
    radius = 14.2
    for k in range(steps):
        t = 2.0 * math.pi * k / steps
        ct, st = math.cos(t), math.sin(t)
        # Astroid with slightly fuller sides than x^(2/3) + y^(2/3) = r^(2/3).
        x = math.copysign(abs(ct) ** 2.6, ct) * radius
        y = math.copysign(abs(st) ** 2.6, st) * radius
        pts.append((c + x, c + y))
    sparkle = polygon(pts)
    img.fill(lambda x, y: sparkle(x, y) - 0.6, WHITE)
    # Bright core.
    img.fill(circle(c, c, 3.2), WHITE)
    return img.encode()


def bomb_area():
    """Blast marker: a strong rim, hazard stripes inside it and a light fill."""
    size = 128
    c = size * 0.5
    img = Raster(size, size)
    outer = circle(c, c, c - 0.5)
    # Translucent fill, a little stronger towards the rim.
    img.fill(outer, lambda x, y, d: (255, 255, 255, 0.20 + 0.14 * smoothstep(-40.0, -8.0, d)))
    # Hazard band: slanted stripes running round the circle.
    band_in, band_out = 42.0, 52.0
    period = 11.0

    def stripes(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        arc = math.atan2(dy, dx) * 47.0
        t = (arc + (r - band_in)) % period
        s = (abs(t - period * 0.25) - period * 0.25) * 0.7071
        b = abs(r - (band_in + band_out) * 0.5) - (band_out - band_in) * 0.5
        return max(s, b)
    img.fill(stripes, WHITE, alpha=0.78)
    # Thin guide rings on both sides of the band.
    img.fill(outline_band(circle(c, c, band_in - 2.5), -0.9, 0.9), WHITE, alpha=0.7)
    img.fill(outline_band(circle(c, c, band_out + 2.5), -0.9, 0.9), WHITE, alpha=0.7)
    # Four wedges pointing at the centre.
    for k in range(4):
        a = math.radians(45.0 + 90.0 * k)
        ux, uy = math.cos(a), math.sin(a)
        vx, vy = -uy, ux
        tip = 24.0
        base = 35.0
        half = 6.0
        pts = [(c + ux * tip, c + uy * tip),
               (c + ux * base + vx * half, c + uy * base + vy * half),
               (c + ux * base - vx * half, c + uy * base - vy * half)]
        img.fill(lambda x, y, p=polygon(pts): p(x, y) - 0.8, WHITE, alpha=0.85)
    # Centre mark.
    img.fill(outline_band(circle(c, c, 7.0), -1.4, 1.4), WHITE, alpha=0.8)
    img.fill(circle(c, c, 2.5), WHITE, alpha=0.8)
    # Strong rim.
    img.fill(ring(outer, 7.0), WHITE)
    return img.encode()


def joystick_area():
    """Joystick base: a white ring with a faint fill, 128 wide for a 60 px drag."""
    size = 128
    c = size * 0.5
    img = Raster(size, size)
    outer = circle(c, c, c - 0.5)
    img.fill(outer, lambda x, y, d: (255, 255, 255, 0.22 + 0.22 * smoothstep(-50.0, -6.0, d)))
    img.fill(ring(outer, 5.0), WHITE)
    img.fill(outline_band(circle(c, c, c - 9.0), -0.8, 0.8), WHITE, alpha=0.5)
    return img.encode()


def joystick_grab():
    """Joystick knob: a soft white disc, lit from the upper left, with a shaded rim."""
    size = 56
    c = size * 0.5
    img = Raster(size, size)
    disc = circle(c, c, c - 0.5)

    def colour(x, y, d):
        s = ((x - c) + (y - c)) / (size * 0.9)
        v = 246.0 - 26.0 * s
        if d > -3.5:
            v -= 26.0 * smoothstep(-3.5, -1.5, d)
        v = max(0.0, min(255.0, v))
        return (v, v, min(255.0, v + 3.0))
    img.fill(disc, colour, soft=1.4)
    # Highlight crescent near the top left.
    hl = subtract(circle(c - 3.0, c - 3.0, c - 8.0), circle(c + 1.0, c + 1.0, c - 9.0))
    img.fill(hl, WHITE, alpha=0.8)
    return img.encode()


def upgrade_level_bg():
    """Level badge: a grey disc with a brighter inner rim, tinted by the game."""
    size = 40
    c = size * 0.5
    img = Raster(size, size)
    disc = circle(c, c, c - 0.5)
    img.fill(disc, (206, 206, 210))
    img.fill(ring(circle(c, c, c - 2.0), 2.0), WHITE)
    return img.encode()


def pause_button():
    """Dark translucent rounded square with two white rounded bars."""
    size = 48
    img = Raster(size, size)
    bg = (20, 30, 60)
    plate = round_rect(0.5, 0.5, size - 0.5, size - 0.5, 12.0)
    img.fill(plate, bg, alpha=150 / 255.0)
    img.fill(ring(plate, 1.5), WHITE, alpha=0.22)
    for bx in (17.5, 30.5):
        img.fill(round_rect(bx - 3.5, 13.0, bx + 3.5, 35.0, 3.0), (0, 0, 20), alpha=0.25,
                 soft=2.0)  # soft shadow under the bar
        img.fill(round_rect(bx - 3.5, 12.0, bx + 3.5, 34.0, 3.0), WHITE)
    return img.encode(clear_rgb=bg)


def ground_details():
    """Top-down ground decal: grass tufts, pebbles and two small flowers.

    Seen from above so that quarter turns never stand anything on its head.
    The tile shows about 34 pixels wide, so the decal is 32 x 32 and keeps
    three clear pixels to every edge: the square tile border never shows.
    """
    size = 32
    img = Raster(size, size)
    rng = Lcg(0x6A0D)
    c = size * 0.5
    # A faint patch of darker grass under the cluster, fading out early.
    img.paint_field(lambda x, y: (60, 110, 40, 0.32 * (1.0 - smoothstep(5.0, 12.5, math.hypot(x - c, y - c)))))
    dark = (34, 84, 28)
    mid = (58, 124, 40)
    tip = (150, 208, 92)

    def tuft(cx, cy, blades, length):
        for k in range(blades):
            a = 2.0 * math.pi * k / blades + rng.range(-0.3, 0.3)
            ln = length * rng.range(0.75, 1.1)
            ex, ey = cx + math.cos(a) * ln, cy + math.sin(a) * ln

            def colour(x, y, d, ex=ex, ey=ey, ln=ln):
                return tip if math.hypot(x - ex, y - ey) < ln * 0.35 else mid
            img.fill(segment(cx, cy, ex, ey, 1.1, 0.3), colour)
        img.fill(circle(cx, cy, 1.8), dark)

    tuft(10.5, 12.0, 8, 6.0)
    tuft(21.0, 19.5, 9, 6.5)
    tuft(12.0, 22.5, 6, 4.5)

    def pebble(cx, cy, rx, ry, base):
        img.fill(ellipse(cx + 0.7, cy + 0.8, rx, ry), (40, 70, 30), alpha=0.5)  # contact shade
        img.fill(ellipse(cx, cy, rx, ry), base)
        hl = tuple(min(255, v + 45) for v in base)
        img.fill(ellipse(cx - rx * 0.3, cy - ry * 0.35, rx * 0.45, ry * 0.4), hl)

    pebble(21.0, 9.5, 2.6, 1.9, (138, 126, 108))
    pebble(24.5, 12.0, 1.5, 1.2, (118, 104, 88))
    pebble(6.5, 18.5, 1.8, 1.4, (128, 116, 98))

    def flower(cx, cy, petal, centre):
        for k in range(5):
            a = 2.0 * math.pi * k / 5 + 0.3
            img.fill(circle(cx + math.cos(a) * 1.5, cy + math.sin(a) * 1.5, 1.15), petal)
        img.fill(circle(cx, cy, 0.9), centre)

    flower(16.0, 7.5, (255, 255, 250), (255, 200, 50))
    flower(25.0, 25.0, (255, 222, 80), (220, 110, 30))
    return img.encode(clear_rgb=(140, 200, 105))


def player_ring():
    """The marker under the player's tank: a band tinted with the skin's colour
    between two thin dark rims, so it reads on grass, water and shadow alike,
    and a faint fill inside."""
    size = 128
    c = size * 0.5
    img = Raster(size, size)
    band = circle(c, c, 54.0)
    img.fill(band, lambda x, y, d: (255, 255, 255, 0.16 * smoothstep(-40.0, -8.0, d)))
    img.fill(outline_band(band, -13.0, 1.5), (30, 34, 40), alpha=0.85)
    img.fill(outline_band(band, -11.0, -0.5), WHITE)
    return img.encode()


def lock():
    """A padlock for locked choices: a round shackle over a body with a
    keyhole, white on a dark rim so it reads on any tint."""
    size = 32
    img = Raster(size, size)
    shackle = outline_band(circle(16.0, 13.0, 7.0), -2.2, 0.6)
    body = round_rect(6.0, 13.5, 26.0, 29.5, 3.5)
    keyhole = union(circle(16.0, 20.0, 2.4), segment(16.0, 20.0, 16.0, 25.0, 1.2))
    shape = union(intersect(shackle, lambda x, y: y - 15.0), body)
    img.fill(lambda x, y: shape(x, y) - 1.3, (30, 34, 40))
    img.fill(subtract(shape, keyhole), WHITE)
    return img.encode()


def generate():
    return {
        "images/confetti_particle.png": confetti_particle(),
        "images/hit_particle.png": hit_particle(),
        "images/player_particle.png": player_particle(),
        "images/s9_rect.png": s9_rect(),
        "images/s9_stroke.png": s9_stroke(),
        "images/s9_button.png": s9_button(),
        "images/bomb_area.png": bomb_area(),
        "images/joystick_area.png": joystick_area(),
        "images/joystick_grab.png": joystick_grab(),
        "images/upgrade_icons.png": image_icons.upgrade_icons_png(),
        "images/ground_details.png": ground_details(),
        "images/upgrade_level_bg.png": upgrade_level_bg(),
        "images/pause_button.png": pause_button(),
        "images/player_ring.png": player_ring(),
        "images/lock.png": lock(),
    }
