"""Every 3D model of the game, its shared texture and the icons drawn from the models.

generate() returns {relative path: content}:
- "models/<name>.obj": OBJ text in the loader's subset (v, vt, vn, triangular
  f with position/texcoord/normal on every corner), one normal per face;
- "images/model_texture.png": the palette of flat swatches all models share;
- "images/enemy_icons.png": one 80 x 80 icon per enemy type, in type order;
- "images/skin_model_icons.png": one 64 x 64 icon per player tank model.

Everything is computed from the tables in the model_* modules, with no
randomness, so every run gives the same bytes.
"""
import model_enemies
import model_heroes
import model_palette
import model_props
import model_render

ENEMY_ICON = 80
SKIN_ICON = 64
# Icons look at the models from above and in front, turned so the tanks
# point to the lower left, a little steeper than a side view.
ICON_YAW = -35.0
ICON_ELEVATION = 38.0
ICON_SUPERSAMPLE = 4
# Clear space around each icon for its outline and shadow.
ICON_PAD = 5
# Skin icons: light neutral tint (the popup may multiply a skin colour in),
# and each model filled to its cell, then shrunk a little for the lighter
# tanks so the line-up still grows from model 1 to model 4.
SKIN_TINT = (238, 238, 242)
SKIN_ICON_SHRINK = (0.84, 0.9, 0.95, 1.0)


def all_meshes():
    meshes = {}
    meshes.update(model_heroes.build())
    meshes.update(model_enemies.build())
    meshes.update(model_props.build())
    return meshes


def _icon_cells(groups, size, shrink, tint=(255, 255, 255)):
    camera = model_render.Camera(ICON_YAW, ICON_ELEVATION)
    cells = []
    for faces, factor in zip(groups, shrink):
        x0, x1, y0, y1 = model_render.extent(faces, camera)
        fit = min((size - 2 * ICON_PAD) / (x1 - x0), (size - 2 * ICON_PAD) / (y1 - y0))
        pixels, _ = model_render.render_cell(faces, camera, model_render.ICON_LIGHT,
                                             model_palette.swatch_rgb, size, fit * factor,
                                             ICON_PAD, ICON_SUPERSAMPLE, tint)
        cells.append(pixels)
    return cells


def enemy_icons(meshes):
    groups = [meshes["enemy%d" % (k + 1)].snapped_faces() for k in range(7)]
    return model_render.icon_sheet(_icon_cells(groups, ENEMY_ICON, [1.0] * 7), ENEMY_ICON)


def skin_icons(meshes):
    groups = [meshes["hero%d-bottom" % (k + 1)].snapped_faces()
              + meshes["hero%d-top" % (k + 1)].snapped_faces() for k in range(4)]
    return model_render.icon_sheet(_icon_cells(groups, SKIN_ICON, SKIN_ICON_SHRINK, SKIN_TINT),
                                   SKIN_ICON)


def generate():
    meshes = all_meshes()
    files = {}
    for name in sorted(meshes):
        files["models/%s.obj" % name] = meshes[name].to_obj(
            "%s.obj (tools/assets/models.py)" % name, model_palette.swatch_uv)
    files["images/model_texture.png"] = model_palette.texture_png()
    files["images/enemy_icons.png"] = enemy_icons(meshes).encode()
    files["images/skin_model_icons.png"] = skin_icons(meshes).encode()
    return files
