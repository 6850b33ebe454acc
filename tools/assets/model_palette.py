"""The shared model texture: a grid of flat colour swatches.

"model_texture.png" is 128 x 128 pixels cut into 16 x 16 cells of 8 x 8
pixels, each one solid colour. Every model face maps all three corners to
the centre of one cell, so nearest filtering always returns exactly that
colour. Rows group related colours; within a row the tones usually run from
light to dark, so a part can take a lighter swatch on its top faces and a
darker one on its walls.

The player's hull and turret are drawn with the skin colour multiplied into
the texel, so the parts that should take the tint use the light neutrals of
row 0; tracks and guns use the dark greys, which stay dark under any tint.
"""
from png import Canvas

CELL = 8
GRID = 16
SIZE = CELL * GRID

# One row per list, columns from the left. Names are what the models use.
ROWS = [
    # 0: neutrals, white to near black (skin-tinted parts use the light end).
    [("white", (255, 255, 255)), ("light1", (238, 238, 238)), ("light2", (218, 218, 218)),
     ("light3", (196, 196, 196)), ("grey1", (168, 168, 168)), ("grey2", (138, 138, 138)),
     ("grey3", (110, 110, 112)), ("dark1", (84, 84, 88)), ("dark2", (64, 64, 68)),
     ("dark3", (50, 50, 54)), ("dark4", (38, 38, 42)), ("black", (24, 24, 28)),
     ("silver_hi", (232, 236, 242)), ("silver", (190, 198, 210)), ("steel", (128, 138, 152)),
     ("gunmetal", (78, 84, 96))],
    # 1: reds (scout, bombs' band, heal cross) and oranges (raider).
    [("red_hi", (255, 118, 100)), ("red", (232, 62, 50)), ("red_mid", (196, 42, 38)),
     ("red_dark", (140, 28, 30)), ("red_deep", (96, 18, 22)), ("orange_hi", (255, 200, 110)),
     ("orange", (252, 146, 40)), ("orange_mid", (222, 108, 26)), ("orange_dark", (166, 72, 20)),
     ("orange_deep", (110, 46, 16))],
    # 2: yellows and golds (bullets, boss trim, hazard stripes).
    [("yellow_hi", (255, 250, 170)), ("yellow", (255, 224, 64)), ("gold", (234, 182, 42)),
     ("gold_mid", (200, 144, 30)), ("gold_dark", (150, 100, 24)), ("lemon", (250, 255, 110))],
    # 3: army greens (brute) and sand (its plough).
    [("olive_hi", (128, 150, 70)), ("olive", (96, 118, 52)), ("olive_mid", (74, 94, 40)),
     ("olive_dark", (54, 70, 30)), ("olive_deep", (38, 50, 22)), ("sand_hi", (236, 218, 160)),
     ("sand", (210, 188, 128)), ("sand_mid", (176, 152, 96)), ("sand_dark", (130, 108, 66))],
    # 4: purples (gunner).
    [("purple_hi", (196, 150, 246)), ("purple", (156, 96, 218)), ("purple_mid", (120, 66, 178)),
     ("purple_dark", (84, 44, 128)), ("purple_deep", (56, 28, 88)), ("lilac", (226, 200, 255))],
    # 5: teals (heavy gunner).
    [("teal_hi", (96, 214, 200)), ("teal", (40, 166, 156)), ("teal_mid", (26, 128, 124)),
     ("teal_dark", (18, 92, 92)), ("teal_deep", (12, 62, 64))],
    # 6: magentas (hunter).
    [("magenta_hi", (255, 140, 222)), ("magenta", (236, 62, 176)), ("magenta_mid", (190, 36, 140)),
     ("magenta_dark", (130, 22, 96)), ("magenta_deep", (84, 14, 62))],
    # 7: cyans and blues (diamond, glass, player shots).
    [("cyan_white", (214, 255, 255)), ("cyan_hi", (130, 240, 255)), ("cyan", (60, 210, 250)),
     ("cyan_mid", (30, 160, 230)), ("blue", (40, 110, 220)), ("blue_dark", (26, 66, 160)),
     ("navy", (20, 40, 100))],
    # 8: stone (border blocks) and wood.
    [("stone_hi", (206, 200, 188)), ("stone", (176, 169, 156)), ("stone_mid", (148, 141, 130)),
     ("stone_dark", (116, 110, 101)), ("stone_deep", (88, 83, 77)), ("moss", (112, 150, 84)),
     ("wood_hi", (196, 148, 92)), ("wood", (160, 112, 64)), ("wood_dark", (112, 76, 42))],
    # 9: glows for lamps, eyes and shot tips.
    [("glow_white", (255, 255, 236)), ("glow_yellow", (255, 238, 120)), ("glow_red", (255, 70, 50)),
     ("glow_cyan", (150, 255, 255)), ("glow_green", (150, 255, 120)),
     ("glow_pink", (255, 170, 240))],
]

FILLER = (128, 128, 128)


def _table():
    table = {}
    for row, entries in enumerate(ROWS):
        if len(entries) > GRID:
            raise ValueError("palette row %d too long" % row)
        for col, (name, rgb) in enumerate(entries):
            if name in table:
                raise ValueError("swatch %s listed twice" % name)
            table[name] = (col, row, rgb)
    return table


SWATCHES = _table()


def swatch_uv(name):
    """Texture coordinate of the centre of a swatch (v = 0 is the top row)."""
    col, row, _ = SWATCHES[name]
    return ((col + 0.5) / GRID, (row + 0.5) / GRID)


def swatch_rgb(name):
    return SWATCHES[name][2]


def texture_png():
    canvas = Canvas(SIZE, SIZE, FILLER + (255,))
    for name in sorted(SWATCHES):
        col, row, rgb = SWATCHES[name]
        for y in range(row * CELL, (row + 1) * CELL):
            for x in range(col * CELL, (col + 1) * CELL):
                canvas.set(x, y, rgb + (255,))
    return canvas.encode()
