"""Bullets, the border block and the four pickups.

Bullets fly at half-tile height, so they are centred a little below the
model origin and face -X like the tanks. Pickups float: their lowest point
stays at least 0.15 above the ground so their shadow shows beneath them.
"""
import math

from model_mesh import Alternate, Bands, Mesh, Tone

BULLET_Y = -0.05


def shell(m, length, radius, body, tip, back=None, sides=6, y=BULLET_Y, nose=0.4):
    """A round with a flat base at +X and a pointed nose at -X."""
    half = length * 0.5
    if back is None:
        back = body
    m.tube((half, y, 0.0), (-half, y, 0.0), [radius * 0.8, radius, radius, radius * 0.55, 0.0],
           sides, Bands([back, body, body, tip], back), "shell",
           stations=[0.0, 0.12, 1.0 - nose, 1.0 - nose * 0.35, 1.0])


def fins(m, x0, x1, y, radius, span, tone, thickness=0.016):
    """Four small tail fins in a cross behind a round, from x0 to x1."""
    r = radius * 0.6
    m.box(x0, x1, y + r, y + r + span, -thickness, thickness, tone, "fin")
    m.box(x0, x1, y - r - span, y - r, -thickness, thickness, tone, "fin")
    m.box(x0, x1, y - thickness, y + thickness, r, r + span, tone, "fin")
    m.box(x0, x1, y - thickness, y + thickness, -r - span, -r, tone, "fin")


def bullet():
    """The player's round with tank model 1: a plain yellow shell."""
    m = Mesh()
    shell(m, 0.26, 0.06, Tone(top="yellow", side="gold", bottom="gold_mid", slope="yellow_hi"),
          Tone(top="glow_white", side="yellow_hi"), Tone(top="gold", side="gold_mid"))
    return m


def bullet2():
    """The player's round with the better models: longer, brighter, with tail fins."""
    m = Mesh()
    shell(m, 0.32, 0.07, Tone(top="lemon", side="yellow", bottom="gold", slope="yellow_hi"),
          Tone(top="glow_white", side="glow_yellow"), Tone(top="gold", side="gold_mid"),
          sides=8, nose=0.38)
    fins(m, 0.08, 0.17, BULLET_Y, 0.07, 0.045, Tone(top="gold", side="gold_mid"))
    return m


def enemy4_bullet():
    """The gunner's (type 3) round: a small pink bolt."""
    m = Mesh()
    shell(m, 0.25, 0.062, Tone(top="glow_pink", side="magenta_hi", bottom="magenta"),
          Tone(top="glow_white", side="glow_pink"), Tone(top="magenta", side="magenta_mid"),
          nose=0.45)
    return m


def enemy5_bullet():
    """The heavy gunner's (type 4) round: a fat orange shell."""
    m = Mesh()
    shell(m, 0.3, 0.085, Tone(top="orange_hi", side="orange", bottom="orange_mid"),
          Tone(top="glow_yellow", side="orange_hi"), Tone(top="red", side="red_mid"),
          sides=8, nose=0.42)
    return m


def enemy6_bullet():
    """The boss's (type 5) round: a long red shell with gold fins."""
    m = Mesh()
    shell(m, 0.34, 0.065, Tone(top="red_hi", side="red", bottom="red_mid"),
          Tone(top="glow_yellow", side="glow_red"), Tone(top="red_mid", side="red_dark"),
          nose=0.35)
    fins(m, 0.09, 0.17, BULLET_Y, 0.065, 0.04, Tone(top="gold", side="gold_mid"))
    return m


def block():
    """A dressed stone block filling one tile: dark plinth, walls, bevelled top."""
    m = Mesh()
    rings = []
    for (y, inset) in ((-0.5, 0.0), (-0.4, 0.0), (0.38, 0.0), (0.5, 0.09)):
        a, b = -0.5 + inset, 0.5 - inset
        rings.append([(a, y, a), (a, y, b), (b, y, b), (b, y, a)])
    m.loft(rings, Bands(["stone_dark", "stone_mid", "stone"], Tone(top="stone_hi",
           bottom="stone_deep")), "block")
    return m


def diamond():
    """An eight-sided cut gem: point below, girdle, crown and table."""
    m = Mesh()
    rings = [[(0.0, -0.32, 0.0)]]
    for (y, r) in ((-0.03, 0.29), (0.03, 0.29), (0.17, 0.17)):
        rings.append([(r * math.cos(math.pi * (i + 0.5) / 4.0), y,
                       r * math.sin(math.pi * (i + 0.5) / 4.0)) for i in range(8)])
    facets = [Alternate("cyan_mid", "cyan", None), Alternate("cyan", "cyan_hi", None),
              Alternate("cyan_hi", "cyan_white", None)]
    m.loft(rings, Bands(facets, "cyan_white"), "gem")
    return m


def bomb():
    m = Mesh()
    m.sphere((0.0, -0.07, 0.0), 0.265, 10, 6, Tone(top="dark1", side="dark3", bottom="black",
             slope="dark2"), "shell")
    m.tube((0.0, -0.12, 0.0), (0.0, -0.02, 0.0), [0.28, 0.28], 10,
           Tone(top="red_hi", side="red", bottom="red_dark"), "band")
    m.tube((0.0, 0.14, 0.0), (0.0, 0.23, 0.0), [0.08, 0.07], 6,
           Tone(top="grey1", side="grey3", slope="grey2"), "cap")
    m.sweep([(0.0, 0.21, 0.0), (0.0, 0.27, 0.0), (0.04, 0.32, 0.0), (0.09, 0.33, 0.0)],
            [(-0.014, -0.014), (0.014, -0.014), (0.014, 0.014), (-0.014, 0.014)],
            Tone(top="sand_hi", side="sand"), "fuse")
    m.tube((0.09, 0.28, 0.0), (0.09, 0.38, 0.0), [0.0, 0.05, 0.0], 4,
           Tone(top="glow_yellow", side="orange_hi"), "spark", phase=0.0)
    return m


def plus_outline(size, arm):
    """A plus sign around the origin in a plane: 12 corners, counter-clockwise."""
    s, a = size, arm
    return [(a, -s), (a, -a), (s, -a), (s, a), (a, a), (a, s),
            (-a, s), (-a, a), (-s, a), (-s, -a), (-a, -a), (-a, -s)]


def heal():
    """A first-aid box with a red cross on the lid and on every side."""
    m = Mesh()
    m.stack([(-0.32, -0.25, 0.25, -0.2, 0.2),
             (-0.06, -0.25, 0.25, -0.2, 0.2),
             (-0.03, -0.22, 0.22, -0.17, 0.17)], Tone(top="white", side="light2",
                                                      bottom="grey1", slope="light1"), "box")
    red = Tone(top="red", side="red_mid", bottom="red_dark")
    lid = plus_outline(0.13, 0.04)
    m.prism_y([(x, z) for (x, z) in lid], -0.04, -0.015, red, "cross", star=True)
    side = plus_outline(0.09, 0.03)
    for s in (1.0, -1.0):
        m.prism_z([(x, y - 0.19) for (x, y) in side], s * 0.19, s * 0.21, red, "cross", star=True)
        m.prism_x([(z, y - 0.19) for (z, y) in side], s * 0.24, s * 0.26, red, "cross", star=True)
    return m


def magnet():
    """A horseshoe magnet standing open side up: red bend, silver pole tips."""
    m = Mesh()
    r = 0.19
    cy = -0.05
    path = [(-r, 0.18, 0.0), (-r, 0.07, 0.0), (-r, cy, 0.0)]
    steps = 8
    for i in range(1, steps):
        a = math.pi + math.pi * i / steps
        path.append((r * math.cos(a), cy + r * math.sin(a), 0.0))
    path += [(r, cy, 0.0), (r, 0.07, 0.0), (r, 0.18, 0.0)]
    section = [(-0.07, -0.07), (0.07, -0.07), (0.07, 0.07), (-0.07, 0.07)]
    red = Tone(top="red_hi", side="red", bottom="red_mid", slope="red_hi")
    silver = Tone(top="silver_hi", side="silver", bottom="steel", slope="silver_hi")
    bands = [silver] + [red] * (len(path) - 3) + [silver]
    m.sweep(path, section, Bands(bands, silver), "horseshoe")
    return m


def build():
    return {
        "bullet": bullet(),
        "bullet2": bullet2(),
        "enemy4-bullet": enemy4_bullet(),
        "enemy5-bullet": enemy5_bullet(),
        "enemy6-bullet": enemy6_bullet(),
        "block": block(),
        "diamond": diamond(),
        "bomb": bomb(),
        "heal": heal(),
        "magnet": magnet(),
    }
