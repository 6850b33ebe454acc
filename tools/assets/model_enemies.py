"""The seven enemy models, one closed piece each, facing -X.

Enemies are drawn in white, so their swatches are their final colours. Each
type has its own colour family and silhouette so it can be told apart at a
glance. Each file states its footprint (the ground rectangle its vertices
span); the hit boxes in config.txt (enemy_hit_half_size) are sized against it:
the 0.7 box of the smaller types covers most of their length and width, and
the boss, which is meant to loom, has a box of its own size.

type 0 scout: small red four-wheeled buggy with a whip antenna.
type 1 raider: low orange dart on skids, side engines and twin tail fins.
type 2 brute: tall olive box on wide tracks, sand plough with spikes, smoke stacks.
type 3 gunner: purple tank with a round turret and a long gun.
type 4 heavy gunner: teal tank with a big square turret and a raised howitzer.
type 5 boss: broad gunmetal tank trimmed in gold, twin long cannons, red eye.
type 6 hunter: magenta wedge with a steel ram spike, tusks and dorsal spines.
"""
import math

from model_mesh import Bands, Mesh, Tone
from model_parts import TRACK, gun, mirror_z, ngon, road_wheels, tracks

BLACK = Tone(top="dark3", side="black", slope="dark4")
GLASS = Tone(top="gunmetal", side="dark2", slope="steel")
STEEL = Tone(top="silver", side="steel", bottom="gunmetal", slope="silver_hi")
RED_GLOW = Tone(top="glow_red", side="glow_red")
AMBER = Tone(top="glow_yellow", side="glow_yellow")


def scout():
    m = Mesh()
    red = Tone(top="red", side="red_mid", bottom="red_dark", slope="red_hi")
    tyre = Tone(top="dark2", side="dark3", bottom="black", slope="dark2")
    # Octagonal tyres with a flat underside resting on the ground.
    r = 0.125
    y = -0.5 + r * math.cos(math.pi / 8)
    for x in (-0.25, 0.25):
        for s in (1.0, -1.0):
            m.tube((x, y, s * 0.19), (x, y, s * 0.31), [r, r], 8, tyre, "wheel", cap_shade="grey2")
    m.stack([(-0.42, -0.36, 0.36, -0.19, 0.19),
             (-0.30, -0.42, 0.38, -0.22, 0.22),
             (-0.22, -0.28, 0.32, -0.21, 0.21)], red, "chassis")
    for s in (1.0, -1.0):
        # Mudguards over the wheels, part of the body colour.
        m.box(-0.40, -0.10, -0.27, -0.24, s * 0.18, s * 0.33, red, "guard")
        m.box(0.10, 0.40, -0.27, -0.24, s * 0.18, s * 0.33, red, "guard")
        m.box(-0.45, -0.40, -0.31, -0.26, s * 0.14 - 0.035, s * 0.14 + 0.035, AMBER, "lamp")
    m.stack([(-0.23, -0.12, 0.16, -0.14, 0.14), (-0.10, -0.04, 0.12, -0.11, 0.11)], GLASS,
            "canopy")
    m.box(0.14, 0.19, -0.23, -0.06, -0.17, 0.17, BLACK, "roll_bar")
    m.box(-0.46, -0.41, -0.37, -0.29, -0.2, 0.2, BLACK, "bumper")
    m.box(0.26, 0.29, -0.23, 0.16, 0.12, 0.15, BLACK, "antenna")
    m.box(0.285, 0.40, 0.08, 0.15, 0.125, 0.145, AMBER, "pennant")
    return m


def raider():
    m = Mesh()
    body = Tone(top="orange", side="orange_mid", bottom="orange_dark", slope="orange_hi")
    outline = mirror_z([(-0.50, 0.04), (-0.22, 0.20), (0.36, 0.26), (0.44, 0.18)])
    deck = mirror_z([(-0.38, 0.03), (-0.16, 0.15), (0.32, 0.19), (0.40, 0.13)])
    base = mirror_z([(-0.40, 0.03), (-0.18, 0.16), (0.34, 0.21), (0.40, 0.14)])
    m.stack_poly([(-0.44, base), (-0.33, outline), (-0.25, deck)], body, "hull")
    for s in (1.0, -1.0):
        m.box(-0.28, 0.34, -0.5, -0.43, s * 0.16 - 0.025, s * 0.16 + 0.025, BLACK, "skid")
        m.tube((0.46, -0.34, s * 0.29), (-0.14, -0.34, s * 0.29), [0.065, 0.08, 0.08, 0.05],
               6, body, "engine", stations=[0.0, 0.1, 0.75, 1.0], cap_shade="dark2")
        m.tube((0.50, -0.34, s * 0.29), (0.44, -0.34, s * 0.29), [0.05, 0.05], 6, AMBER,
               "exhaust")
        # Tail fins: a raked plate rising from the rear deck.
        m.prism_z([(0.14, -0.27), (0.40, -0.27), (0.44, 0.02), (0.34, 0.02)],
                  s * 0.11 - 0.02, s * 0.11 + 0.02, body, "fin")
    m.box(0.32, 0.46, 0.0, 0.03, -0.2, 0.2, Tone(top="yellow", side="gold"), "wing")
    m.stack([(-0.27, -0.16, 0.10, -0.09, 0.09), (-0.17, -0.08, 0.06, -0.07, 0.07)], GLASS,
            "canopy")
    m.box(-0.44, -0.18, -0.28, -0.235, -0.025, 0.025, Tone(top="yellow", side="gold"), "stripe")
    return m


def brute():
    m = Mesh()
    body = Tone(top="olive_hi", side="olive_mid", bottom="olive_deep", slope="olive")
    plate = Tone(top="olive", side="olive_dark", bottom="olive_deep", slope="olive")
    sand = Tone(top="sand_hi", side="sand_mid", bottom="sand_dark", slope="sand")
    tracks(m, 0.46, 0.27, 0.46, -0.5, -0.22, 0.1)
    road_wheels(m, (-0.24, 0.0, 0.24), -0.38, 0.46, 0.075)
    m.stack([(-0.44, -0.42, 0.42, -0.28, 0.28),
             (-0.22, -0.46, 0.45, -0.44, 0.44),
             (-0.07, -0.32, 0.42, -0.38, 0.38)], body, "hull")
    m.stack([(-0.09, -0.18, 0.32, -0.26, 0.26), (0.07, -0.10, 0.27, -0.2, 0.2)], plate,
            "casemate")
    m.box(-0.08, 0.02, 0.05, 0.09, -0.14, -0.04, BLACK, "hatch")
    for s in (1.0, -1.0):
        m.box(-0.10, 0.30, -0.20, -0.04, s * 0.42, s * 0.47, plate, "side_plate")
        m.tube((0.34, -0.08, s * 0.18), (0.34, 0.12, s * 0.18), [0.045, 0.045], 4, BLACK,
               "stack", phase=0.0)
    # The plough: a raked blade across the whole front with three spikes.
    m.prism_z([(-0.60, -0.48), (-0.50, -0.48), (-0.45, -0.16), (-0.55, -0.12)], -0.5, 0.5,
              sand, "plough")
    m.box(-0.58, -0.53, -0.14, -0.10, -0.5, 0.5, BLACK, "plough_edge")
    for z in (-0.28, 0.0, 0.28):
        m.tube((-0.54, -0.30, z), (-0.72, -0.30, z), [0.05, 0.0], 6, STEEL, "spike")
    return m


def gunner():
    m = Mesh()
    body = Tone(top="purple", side="purple_mid", bottom="purple_deep", slope="purple_hi")
    tracks(m, 0.47, 0.22, 0.38, -0.5, -0.27, 0.1)
    road_wheels(m, (-0.25, 0.0, 0.25), -0.39, 0.38, 0.065, Tone(top="grey2", side="dark1"))
    m.stack([(-0.43, -0.43, 0.43, -0.22, 0.22),
             (-0.28, -0.46, 0.45, -0.26, 0.26),
             (-0.18, -0.30, 0.42, -0.22, 0.22)], body, "hull")
    m.stack_poly([(-0.19, ngon(0.05, 0.0, 0.23, 0.2, 8)),
                  (-0.06, ngon(0.07, 0.0, 0.17, 0.15, 8))], body, "turret")
    gun(m, -0.14, -0.72, -0.12, 0.0, 0.032)
    gun(m, -0.64, -0.74, -0.12, 0.0, 0.042, label="muzzle")
    m.box(0.14, 0.24, -0.08, -0.03, -0.06, 0.06, Tone(top="lilac", side="purple_dark"), "hatch")
    for s in (1.0, -1.0):
        m.box(-0.46, -0.41, -0.25, -0.20, s * 0.14 - 0.03, s * 0.14 + 0.03, RED_GLOW, "lamp")
    return m


def heavy_gunner():
    m = Mesh()
    body = Tone(top="teal", side="teal_mid", bottom="teal_deep", slope="teal_hi")
    dark = Tone(top="teal_mid", side="teal_dark", bottom="teal_deep", slope="teal_mid")
    tracks(m, 0.55, 0.27, 0.45, -0.5, -0.25, 0.12)
    road_wheels(m, (-0.3, 0.0, 0.3), -0.39, 0.45, 0.075)
    m.stack([(-0.43, -0.50, 0.50, -0.27, 0.27),
             (-0.27, -0.54, 0.53, -0.42, 0.42),
             (-0.16, -0.38, 0.50, -0.34, 0.34)], body, "hull")
    m.stack([(-0.17, -0.22, 0.36, -0.26, 0.26),
             (-0.02, -0.22, 0.36, -0.26, 0.26),
             (0.04, -0.16, 0.32, -0.21, 0.21)], body, "turret")
    for s in (1.0, -1.0):
        m.box(-0.10, 0.30, -0.15, -0.01, s * 0.26, s * 0.31, dark, "cheek")
        m.box(-0.30, 0.40, -0.30, -0.24, s * 0.40, s * 0.46, dark, "fender")
    # The howitzer is raised a little, which sets this type apart at a glance.
    m.tube((-0.18, -0.09, 0.0), (-0.66, 0.03, 0.0), [0.07, 0.07], 6, Tone(top="dark1",
           side="dark3", slope="dark2", bottom="black"), "howitzer")
    m.tube((-0.58, 0.01, 0.0), (-0.72, 0.045, 0.0), [0.09, 0.09], 6, Tone(top="dark2",
           side="black", slope="dark3"), "muzzle")
    m.box(-0.30, -0.20, -0.15, -0.01, -0.11, 0.11, dark, "mantlet")
    m.tube((0.16, 0.03, 0.1), (0.16, 0.08, 0.1), [0.06, 0.055], 6, dark, "cupola")
    return m


def boss():
    m = Mesh()
    body = Tone(top="steel", side="gunmetal", bottom="dark3", slope="silver")
    gold = Tone(top="yellow", side="gold_mid", bottom="gold_dark", slope="gold")
    tracks(m, 0.84, 0.44, 0.72, -0.5, -0.2, 0.16)
    m.stack([(-0.44, -0.78, 0.78, -0.46, 0.46),
             (-0.22, -0.86, 0.84, -0.70, 0.70),
             (-0.16, -0.80, 0.84, -0.70, 0.70),
             (-0.06, -0.58, 0.78, -0.52, 0.52)], body, "hull")
    for s in (1.0, -1.0):
        m.box(-0.80, 0.80, -0.17, -0.13, s * 0.60, s * 0.73, gold, "fender_trim")
        # Armour skirts over the tracks with a gold lower edge.
        m.prism_z([(-0.70, -0.36), (0.72, -0.36), (0.80, -0.22), (-0.78, -0.22)],
                  s * 0.71, s * 0.75, body, "skirt")
        m.box(-0.66, 0.68, -0.41, -0.35, s * 0.715, s * 0.745, gold, "skirt_edge")
    # A gold bevel rings the turret roof, so the boss reads from straight above.
    turret = [(-0.08, ngon(0.06, 0.0, 0.46, 0.42, 8)), (0.05, ngon(0.06, 0.0, 0.46, 0.42, 8)),
              (0.15, ngon(0.09, 0.0, 0.33, 0.30, 8))]
    m.stack_poly(turret, Bands([body, gold], body), "turret")
    m.stack_poly([(0.15, ngon(0.10, 0.0, 0.16, 0.14, 6)),
                  (0.22, ngon(0.10, 0.0, 0.12, 0.10, 6))], gold, "crown")
    for s in (1.0, -1.0):
        gun(m, -0.30, -1.06, 0.0, s * 0.30, 0.062)
        gun(m, -1.0, -1.16, 0.0, s * 0.30, 0.082, gold, label="muzzle")
    m.box(0.38, 0.41, 0.14, 0.44, 0.22, 0.25, BLACK, "antenna")
    m.box(-0.42, -0.36, 0.02, 0.10, -0.07, 0.07, RED_GLOW, "eye")
    return m


def hunter():
    m = Mesh()
    body = Tone(top="magenta", side="magenta_mid", bottom="magenta_deep", slope="magenta_hi")
    tracks(m, 0.42, 0.2, 0.35, -0.5, -0.3, 0.12, TRACK)
    outline = mirror_z([(-0.42, 0.08), (-0.20, 0.30), (0.36, 0.30), (0.44, 0.18)])
    ridge = mirror_z([(-0.30, 0.04), (-0.12, 0.14), (0.30, 0.14), (0.36, 0.08)])
    m.stack_poly([(-0.44, outline), (-0.28, outline), (-0.14, ridge)], body, "hull")
    # The ram: one long spike ahead and a tusk each side, all steel.
    m.tube((-0.32, -0.32, 0.0), (-0.72, -0.32, 0.0), [0.075, 0.0], 6, STEEL, "ram")
    for s in (1.0, -1.0):
        m.tube((-0.20, -0.36, s * 0.24), (-0.56, -0.36, s * 0.30), [0.055, 0.0], 6, STEEL, "tusk")
        m.box(-0.36, -0.29, -0.23, -0.18, s * 0.09 - 0.03, s * 0.09 + 0.03, RED_GLOW, "eye")
    for x in (-0.06, 0.10, 0.26):
        m.tube((x, -0.16, 0.0), (x + 0.08, 0.02, 0.0), [0.05, 0.0], 4, BLACK, "spine")
    return m


def build():
    out = {}
    for n, maker in enumerate((scout, raider, brute, gunner, heavy_gunner, boss, hunter), 1):
        out["enemy%d" % n] = maker()
    return out
