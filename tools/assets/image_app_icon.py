"""The launcher icon: the player's tank in three-quarter view on a rounded tile of grass.

`app_icon_png()` returns the bytes of a 256 x 256 RGBA PNG, installed as the
desktop entry's icon (it is not loaded by the game); `app_icon_png(192)` and
`app_icon_png(512)` the same drawing at the web app's icon sizes, drawn
afresh at each size rather than resampled. The tank is the medium
model (hero2) rendered by the icon renderer of the skin icons, tinted with
the blue of the default skin; the tile takes the ground and sea colours of
config.txt, so the icon looks like a corner of the map. Everything is drawn
from fixed tables, so every run gives the same bytes.
"""
import math

import model_heroes
import model_palette
import model_render
from image_raster import (Raster, circle, ellipse, intersect, outline_band, ring,
                          round_rect, segment, smoothstep, star)
from png import Canvas

SIZE = 256  # the drawing's own coordinates; other sizes scale them
# The tile: inset so the rounded corners sit inside the image like the
# launcher icons around it; a 1-pixel soft shadow falls below it.
TILE_INSET = 10.0
TILE_RADIUS = 50.0
GRASS = (140, 200, 105)       # ground_color in config.txt
GRASS_DARK = (112, 172, 82)
SEA = (90, 175, 235)          # bg_color in config.txt
SEA_LIGHT = (176, 226, 250)
TUFT = (98, 160, 70)
# Water fills the bottom of the tile from this row down, with a wave on its edge.
SHORE_Y = 212.0
# The default skin's blue, multiplied into the tank's light neutrals.
TANK_TINT = (0, 128, 255)
# Hull and turret point to the lower left; the turret is turned a little
# further, as if it were tracking an enemy off the tile.
HULL_YAW = -28.0
TURRET_YAW = -44.0
CAMERA_YAW = 0.0
CAMERA_ELEVATION = 40.0
# Model units to pixels, and where the model's origin lands on the image.
TANK_SCALE = 112.0
TANK_CENTRE = (142.0, 116.0)
SUPERSAMPLE = 4
OUTLINE_REACH = 2.2
# The gun's muzzle on hero2's turret, in model units (the turret faces -x).
MUZZLE = (-0.84, -0.09, 0.0)


def turned(faces, degrees):
    """Faces turned about the vertical axis by the game's rule (angle a = atan2(z, x) becomes a + degrees)."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def turn(p):
        return (p[0] * c - p[2] * s, p[1], p[0] * s + p[2] * c)
    return [(part, tuple(turn(p) for p in tri), turn(normal), swatch)
            for (part, tri, normal, swatch) in faces]


def to_pixel(camera, p):
    x, y, _ = camera.project(p)
    return (TANK_CENTRE[0] + x * TANK_SCALE, TANK_CENTRE[1] - y * TANK_SCALE)


class ScaledRaster(Raster):
    """A Raster of `size` pixels square that takes shapes, colours and soft
    edges in the drawing's SIZE x SIZE coordinates. At SIZE it is a plain
    Raster, so the 256-pixel icon keeps its bytes."""

    def __init__(self, size):
        super().__init__(size, size)
        self.k = size / SIZE

    def fill(self, dist, color, alpha=1.0, soft=1.0, box=None):
        k = self.k
        if k == 1.0:
            return super().fill(dist, color, alpha, soft, box)
        scaled_color = color
        if callable(color):
            def scaled_color(x, y, d):
                return color(x / k, y / k, d / k)
        super().fill(lambda x, y: dist(x / k, y / k) * k, scaled_color, alpha,
                     max(1.0, soft * k), box and tuple(v * k for v in box))


def tile(img):
    """The grass tile with its strip of water, a darker rim and a drop shadow."""
    lo, hi = TILE_INSET, SIZE - TILE_INSET
    shape = round_rect(lo, lo, hi, hi, TILE_RADIUS)
    img.fill(round_rect(lo, lo + 3.0, hi, hi + 3.0, TILE_RADIUS), (20, 40, 30), alpha=0.28, soft=4.0)

    def grass(x, y, d):
        # Lighter towards the upper left, where the light comes from.
        t = smoothstep(0.0, SIZE * 1.4, x + y)
        return tuple(GRASS[i] + (GRASS_DARK[i] - GRASS[i]) * t for i in range(3))
    img.fill(shape, grass)

    def sea(x, y):
        # The shore line rises and falls gently across the tile.
        return SHORE_Y + 4.0 * math.sin(x * 0.045 + 0.6) - y
    img.fill(intersect(shape, sea), SEA)
    # Two crests of foam on the water.
    for (x0, x1, y0) in ((44.0, 92.0, 226.0), (150.0, 206.0, 232.0)):
        crest = segment(x0, y0, x1, y0 + 2.0, 2.2)
        img.fill(intersect(shape, crest), SEA_LIGHT, alpha=0.9)
    img.fill(intersect(shape, outline_band(sea, -1.2, 1.2)), SEA_LIGHT, alpha=0.8)
    # A few grass tufts, as the ground decals scatter them.
    for (cx, cy) in ((58.0, 62.0), (206.0, 84.0), (46.0, 150.0)):
        for k in range(7):
            a = 2.0 * math.pi * k / 7 + 0.3
            img.fill(segment(cx, cy, cx + math.cos(a) * 9.0, cy + math.sin(a) * 7.0, 2.0, 0.6), TUFT,
                     alpha=0.55)
    img.fill(ring(shape, 4.0), (60, 110, 60), alpha=0.35)
    img.fill(ring(shape, 1.5), (40, 70, 40), alpha=0.5)


def tank_faces():
    hull, top = model_heroes.hero2()
    return (turned(hull.snapped_faces(), HULL_YAW) + turned(top.snapped_faces(), TURRET_YAW))


def tank_pixels(camera, faces, size):
    k = size / SIZE
    raster = model_render.Raster(size, size, SUPERSAMPLE)
    shaded = model_render.shade_faces(faces, camera, model_render.ICON_LIGHT,
                                      model_palette.swatch_rgb, TANK_TINT)
    raster.draw(shaded, TANK_SCALE * k, TANK_CENTRE[0] * k, TANK_CENTRE[1] * k)
    return model_render.icon_pixels(raster.resolve(), size, size, outline_reach=OUTLINE_REACH * k,
                                    outline_alpha=0.9, shadow=(2, 3, 0.0))


def ground_shadow(img, camera):
    """The tank's soft shadow on the grass, down and to the right as in the game."""
    cx, cy = to_pixel(camera, (0.0, -0.5, 0.0))
    img.fill(ellipse(cx + 12.0, cy + 8.0, 86.0, 44.0), (30, 60, 30), alpha=0.35, soft=14.0)


def muzzle_flash(img, camera):
    """A burst at the muzzle and a shot flying on, both along the gun."""
    c, s = math.cos(math.radians(TURRET_YAW)), math.sin(math.radians(TURRET_YAW))
    mx, my, mz = MUZZLE
    tip = (mx * c - mz * s, my, mx * s + mz * c)
    ahead = (tip[0] * 1.5, tip[1], tip[2] * 1.5)
    fx, fy = to_pixel(camera, tip)
    ax, ay = to_pixel(camera, ahead)
    dx, dy = ax - fx, ay - fy
    turn = math.degrees(math.atan2(dx, -dy))
    fx, fy = fx + dx * 0.12, fy + dy * 0.12
    img.fill(star(fx, fy, 19.0, 8.0, 8, turn + 22.5), (255, 200, 70), alpha=0.95)
    img.fill(star(fx, fy, 11.0, 5.0, 8, turn), (255, 250, 200))
    bx, by = fx + dx * 0.6, fy + dy * 0.6
    img.fill(segment(bx - dx * 0.3, by - dy * 0.3, bx, by, 2.0, 6.0), (255, 236, 140), alpha=0.6)
    img.fill(circle(bx, by, 7.5), (40, 30, 20), alpha=0.8)
    img.fill(circle(bx, by, 5.8), (255, 224, 64))
    img.fill(circle(bx - 1.5, by - 1.5, 2.2), (255, 250, 200))


def app_icon_png(size=SIZE):
    camera = model_render.Camera(CAMERA_YAW, CAMERA_ELEVATION)
    background = ScaledRaster(size)
    tile(background)
    ground_shadow(background, camera)
    front = ScaledRaster(size)
    muzzle_flash(front, camera)

    canvas = Canvas(size, size)
    rows = background.to_rows(clear_rgb=GRASS)
    canvas.px = bytearray(b"".join(rows))
    model_render.paste(canvas, tank_pixels(camera, tank_faces(), size), size, size, 0, 0, blend=True)
    for y, row in enumerate(front.to_rows()):
        for x in range(size):
            o = x * 4
            if row[o + 3]:
                canvas.blend(x, y, tuple(row[o:o + 4]))
    return canvas.encode()
