"""The player's four tank models, each a hull ("bottom") and a turret ("top").

Both pieces share the vertical axis through the origin: the game turns the
hull and the turret separately about it. Track bottoms touch the ground at
y = -0.5; the turret's base sits on the hull deck. Everything that should
take the skin colour uses the light neutrals of the palette (white on top,
lighter greys on walls); tracks, wheels and guns use dark greys.

1: light tank, about one tile long, short gun.
2: medium tank, wider, angular turret, longer and thicker gun.
3: heavy tank with side skirts and a very long gun (the range perk).
4: massive tank, armour skirts, big turret and twin guns (two shots a turn).
"""
from model_mesh import Bands, Mesh, Tone
from model_parts import GUN, gun, mirror_z, ngon, road_wheels, tracks

# Hull walls darken toward the ground: lower hull, fender edge, then the deck.
HULL = Bands([Tone(top="light2", side="grey1", bottom="grey2", slope="light3"),
              Tone(top="light1", side="light3", bottom="grey2", slope="light2"),
              Tone(top="white", side="light2", bottom="grey2", slope="light1")],
             Tone(top="white", bottom="grey2"))
TURRET = Tone(top="white", side="light2", bottom="grey2", slope="light1")
TRIM = Tone(top="light2", side="grey1", bottom="grey2", slope="light3")
DECK = Tone(top="light3", side="grey1", slope="light3")
LAMP = Tone(top="glow_yellow", side="glow_yellow")
DARK = Tone(top="dark2", side="dark3", slope="dark2")
SLAT = Tone(top="dark1", side="dark3", slope="dark2")


def grille(m, x0, x1, y0, y1, z0, z1, slats):
    """Engine louvres: dark slats across the rear deck."""
    step = (x1 - x0) / slats
    for i in range(slats):
        a = x0 + step * i + step * 0.2
        m.box(a, a + step * 0.6, y0, y1, z0, z1, SLAT, "louvre")


def hero1():
    hull = Mesh()
    tracks(hull, 0.5, 0.22, 0.39, -0.5, -0.27, 0.1)
    road_wheels(hull, (-0.27, 0.0, 0.27), -0.39, 0.39, 0.07)
    hull.stack([(-0.43, -0.45, 0.45, -0.24, 0.24),
                (-0.28, -0.48, 0.47, -0.27, 0.27),
                (-0.22, -0.42, 0.47, -0.27, 0.27),
                (-0.17, -0.30, 0.43, -0.23, 0.23)], HULL, "hull")
    hull.box(0.30, 0.42, -0.18, -0.14, -0.15, 0.15, DECK, "deck")
    grille(hull, 0.31, 0.41, -0.15, -0.13, -0.12, 0.12, 3)
    for s in (1.0, -1.0):
        hull.box(-0.47, -0.41, -0.26, -0.21, s * 0.16 - 0.03, s * 0.16 + 0.03, LAMP, "lamp")
        hull.box(0.44, 0.50, -0.30, -0.24, s * 0.12 - 0.03, s * 0.12 + 0.03, DARK, "exhaust")

    top = Mesh()
    top.stack_poly([(-0.18, ngon(0.03, 0.0, 0.25, 0.215, 8)),
                    (-0.10, ngon(0.03, 0.0, 0.25, 0.215, 8)),
                    (-0.03, ngon(0.05, 0.0, 0.18, 0.155, 8))], TURRET, "turret")
    top.box(-0.28, -0.18, -0.15, -0.06, -0.075, 0.075, TRIM, "mantlet")
    gun(top, -0.22, -0.62, -0.1, 0.0, 0.034)
    gun(top, -0.56, -0.66, -0.1, 0.0, 0.045, label="muzzle")
    top.tube((0.08, -0.05, 0.07), (0.08, -0.01, 0.07), [0.06, 0.06], 6, TRIM, "hatch")
    top.box(0.16, 0.18, -0.04, 0.13, -0.15, -0.13, DARK, "antenna")
    return hull, top


def hero2():
    hull = Mesh()
    tracks(hull, 0.56, 0.26, 0.43, -0.5, -0.26, 0.11)
    road_wheels(hull, (-0.3, 0.0, 0.3), -0.39, 0.43, 0.075)
    hull.stack([(-0.43, -0.51, 0.51, -0.27, 0.27),
                (-0.29, -0.55, 0.54, -0.36, 0.36),
                (-0.24, -0.50, 0.54, -0.36, 0.36),
                (-0.16, -0.33, 0.50, -0.29, 0.29)], HULL, "hull")
    hull.box(0.35, 0.49, -0.17, -0.15, -0.2, 0.2, DECK, "deck")
    grille(hull, 0.36, 0.48, -0.155, -0.143, -0.16, 0.16, 3)
    for s in (1.0, -1.0):
        hull.box(0.0, 0.34, -0.24, -0.19, s * 0.34 - 0.035, s * 0.34 + 0.035, TRIM, "stowage")
        hull.box(-0.53, -0.47, -0.27, -0.22, s * 0.22 - 0.03, s * 0.22 + 0.03, LAMP, "lamp")
        hull.box(0.52, 0.58, -0.31, -0.25, s * 0.14 - 0.035, s * 0.14 + 0.035, DARK, "exhaust")

    top = Mesh()
    base = mirror_z([(-0.32, 0.09), (-0.18, 0.22), (0.22, 0.23), (0.31, 0.14)])
    crown = mirror_z([(-0.25, 0.07), (-0.13, 0.18), (0.20, 0.19), (0.27, 0.11)])
    top.stack_poly([(-0.17, base), (-0.08, base), (-0.02, crown)], TURRET, "turret")
    gun(top, -0.26, -0.78, -0.09, 0.0, 0.04)
    gun(top, -0.50, -0.59, -0.09, 0.0, 0.054, label="evacuator")
    top.box(-0.83, -0.72, -0.14, -0.04, -0.06, 0.06, GUN, "brake")
    top.tube((0.08, -0.03, -0.09), (0.08, 0.03, -0.09), [0.065, 0.055], 6, TRIM, "cupola")
    top.box(-0.05, 0.05, -0.04, 0.01, 0.08, 0.14, TRIM, "sight")
    top.box(0.22, 0.24, -0.03, 0.16, 0.12, 0.14, DARK, "antenna")
    return hull, top


def hero3():
    hull = Mesh()
    tracks(hull, 0.62, 0.29, 0.47, -0.5, -0.25, 0.12)
    road_wheels(hull, (-0.47, 0.47), -0.40, 0.47, 0.075)
    hull.stack([(-0.43, -0.57, 0.57, -0.30, 0.30),
                (-0.27, -0.62, 0.60, -0.50, 0.50),
                (-0.21, -0.57, 0.60, -0.50, 0.50),
                (-0.14, -0.40, 0.56, -0.36, 0.36)], HULL, "hull")
    hull.box(0.38, 0.55, -0.15, -0.125, -0.24, 0.24, DECK, "deck")
    grille(hull, 0.39, 0.54, -0.13, -0.118, -0.2, 0.2, 3)
    for s in (1.0, -1.0):
        # Skirt plates hang from the fenders and hide the upper run of the tracks.
        hull.prism_z([(-0.40, -0.40), (0.42, -0.40), (0.50, -0.26), (-0.48, -0.26)],
                     s * 0.47, s * 0.51, TRIM, "skirt")
        hull.box(-0.60, -0.54, -0.26, -0.21, s * 0.28 - 0.035, s * 0.28 + 0.035, LAMP, "lamp")
        # Stowage bins along the fenders.
        hull.box(-0.30, 0.0, -0.22, -0.15, s * 0.39, s * 0.47, TRIM, "stowage")
        hull.box(0.08, 0.36, -0.22, -0.15, s * 0.39, s * 0.47, TRIM, "stowage")
        hull.box(0.58, 0.64, -0.30, -0.24, s * 0.16 - 0.04, s * 0.16 + 0.04, DARK, "exhaust")

    top = Mesh()
    top.stack_poly([(-0.15, ngon(0.05, 0.0, 0.31, 0.27, 10)),
                    (-0.06, ngon(0.05, 0.0, 0.31, 0.27, 10)),
                    (0.0, ngon(0.08, 0.0, 0.23, 0.20, 10))], TURRET, "turret")
    top.box(0.28, 0.44, -0.10, -0.03, -0.16, 0.16, TURRET, "bustle")
    top.box(-0.34, -0.22, -0.12, -0.02, -0.1, 0.1, TRIM, "mantlet")
    gun(top, -0.3, -0.98, -0.07, 0.0, 0.042)
    gun(top, -0.32, -0.56, -0.07, 0.0, 0.052, label="sleeve")
    gun(top, -0.9, -1.0, -0.07, 0.0, 0.056, label="muzzle")
    top.tube((0.10, -0.01, -0.10), (0.10, 0.05, -0.10), [0.07, 0.06], 6, TRIM, "cupola")
    top.box(0.02, 0.12, 0.0, 0.04, 0.06, 0.16, TRIM, "hatch")
    gun(top, 0.02, -0.14, 0.08, -0.10, 0.014, label="machine_gun")
    top.box(0.08, 0.12, 0.04, 0.08, -0.11, -0.09, DARK, "mg_mount")
    return hull, top


def hero4():
    hull = Mesh()
    tracks(hull, 0.70, 0.32, 0.51, -0.5, -0.24, 0.13)
    hull.stack([(-0.43, -0.64, 0.64, -0.33, 0.33),
                (-0.26, -0.71, 0.68, -0.55, 0.55),
                (-0.20, -0.66, 0.68, -0.55, 0.55),
                (-0.11, -0.46, 0.62, -0.40, 0.40)], HULL, "hull")
    hull.box(0.51, 0.61, -0.12, -0.095, -0.26, 0.26, DECK, "deck")
    grille(hull, 0.52, 0.60, -0.10, -0.09, -0.22, 0.22, 3)
    for s in (1.0, -1.0):
        # Full armour skirts down to near the ground, with a dark lower band.
        hull.prism_z([(-0.60, -0.37), (0.62, -0.37), (0.68, -0.25), (-0.68, -0.25)],
                     s * 0.51, s * 0.56, TRIM, "skirt")
        hull.prism_z([(-0.56, -0.45), (0.58, -0.45), (0.62, -0.37), (-0.60, -0.37)],
                     s * 0.515, s * 0.555, DARK, "skirt_band")
        hull.box(-0.70, -0.64, -0.25, -0.20, s * 0.36 - 0.04, s * 0.36 + 0.04, LAMP, "lamp")
        # Add-on armour blocks give the fenders a heavy, segmented edge.
        for x in (-0.42, -0.06, 0.30):
            hull.box(x, x + 0.3, -0.21, -0.13, s * 0.43, s * 0.55, TRIM, "armour_block")
        hull.box(0.66, 0.73, -0.29, -0.22, s * 0.2 - 0.05, s * 0.2 + 0.05, DARK, "exhaust")

    top = Mesh()
    base = mirror_z([(-0.38, 0.16), (-0.22, 0.33), (0.32, 0.33), (0.44, 0.20)])
    crown = mirror_z([(-0.30, 0.13), (-0.17, 0.27), (0.28, 0.28), (0.38, 0.17)])
    top.stack_poly([(-0.12, base), (-0.02, base), (0.05, crown)], TURRET, "turret")
    top.box(0.40, 0.54, -0.07, 0.02, -0.22, 0.22, TURRET, "bustle")
    top.box(-0.44, -0.34, -0.10, 0.01, -0.22, 0.22, TRIM, "mantlet")
    for s in (1.0, -1.0):
        gun(top, -0.36, -0.92, -0.045, s * 0.14, 0.04)
        gun(top, -0.40, -0.58, -0.045, s * 0.14, 0.048, label="sleeve")
        top.box(-0.97, -0.86, -0.095, 0.005, s * 0.14 - 0.055, s * 0.14 + 0.055, GUN, "brake")
        top.box(-0.12, 0.08, -0.06, 0.02, s * 0.36 - 0.04, s * 0.36 + 0.04, DARK, "smoke_pod")
    top.tube((0.12, 0.03, -0.12), (0.12, 0.10, -0.12), [0.08, 0.07], 6, TRIM, "cupola")
    top.box(0.06, 0.20, 0.04, 0.08, 0.06, 0.18, TRIM, "hatch")
    top.box(0.30, 0.32, 0.04, 0.24, 0.20, 0.22, DARK, "antenna")
    return hull, top


def build():
    """Dictionary of model name -> Mesh for the eight player pieces."""
    out = {}
    for n, maker in enumerate((hero1, hero2, hero3, hero4), 1):
        hull, top = maker()
        out["hero%d-bottom" % n] = hull
        out["hero%d-top" % n] = top
    return out
