"""A small software renderer for the model icons (standard library only).

Orthographic view from above and in front, flat shading with one
directional light plus ambient, a depth buffer, and supersampling for smooth
edges. Icons come out on a transparent background with a soft dark outline
and a faint drop shadow, so they read on light and dark panels alike.
"""
import math

from model_mesh import dot, normalize
from png import Canvas


class Camera:
    """Turns the model by yaw about +Y, then looks down at `elevation` degrees from +Z.

    The yaw follows the game's rule: a direction at angle a = atan2(z, x)
    ends up at a + yaw. With yaw 0 a tank (authored facing -X) points left.
    """

    def __init__(self, yaw, elevation):
        y = math.radians(yaw)
        e = math.radians(elevation)
        self.cy, self.sy = math.cos(y), math.sin(y)
        self.right = (1.0, 0.0, 0.0)
        self.up = (0.0, math.cos(e), -math.sin(e))
        self.toward = (0.0, math.sin(e), math.cos(e))

    def turn(self, p):
        return (p[0] * self.cy - p[2] * self.sy, p[1], p[0] * self.sy + p[2] * self.cy)

    def project(self, p):
        """(screen x, screen y up, depth toward the viewer) of a model point."""
        w = self.turn(p)
        return (dot(w, self.right), dot(w, self.up), dot(w, self.toward))


class Light:
    def __init__(self, toward_light, ambient):
        self.dir = normalize(toward_light)
        self.ambient = ambient

    def level(self, normal):
        return self.ambient + (1.0 - self.ambient) * max(0.0, dot(normal, self.dir))


# Icons: light from the upper left and a little in front, fairly bright ambient.
ICON_LIGHT = Light((-0.45, 0.85, 0.35), 0.42)
# The game's sun for previews: travels along (8, -18, 5), ambient 0.5.
GAME_LIGHT = Light((-8.0, 18.0, -5.0), 0.5)


def shade_faces(faces, camera, light, colour_of, tint=(255, 255, 255)):
    """Projected, lit triangles: ((x, y, depth) * 3, (r, g, b)) with back faces dropped."""
    out = []
    for (_, tri, normal, swatch) in faces:
        n = camera.turn(normal)
        if dot(n, camera.toward) <= 1e-6:
            continue
        k = light.level(n)
        base = colour_of(swatch)
        rgb = tuple(min(255.0, base[i] * tint[i] / 255.0 * k) for i in range(3))
        out.append(([camera.project(p) for p in tri], rgb))
    return out


def extent(faces, camera):
    xs, ys = [], []
    for (_, tri, _, _) in faces:
        for p in tri:
            x, y, _ = camera.project(p)
            xs.append(x)
            ys.append(y)
    return min(xs), max(xs), min(ys), max(ys)


class Raster:
    """A supersampled colour and depth buffer."""

    def __init__(self, width, height, ss):
        self.w = width
        self.h = height
        self.ss = ss
        self.sw = width * ss
        self.sh = height * ss
        self.depth = [-1e30] * (self.sw * self.sh)
        self.colour = [None] * (self.sw * self.sh)

    def draw(self, shaded, scale, ox, oy):
        """Draws projected triangles; screen pixel = (ox + x * scale, oy - y * scale)."""
        ss = self.ss
        for (pts, rgb) in shaded:
            v = [((ox + p[0] * scale) * ss - 0.5, (oy - p[1] * scale) * ss - 0.5, p[2])
                 for p in pts]
            self._triangle(v[0], v[1], v[2], rgb)

    def _triangle(self, a, b, c, rgb):
        area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        if abs(area) < 1e-9:
            return
        if area < 0:
            b, c = c, b
            area = -area
        # Depth as a plane over the screen.
        dzdx = ((b[2] - a[2]) * (c[1] - a[1]) - (c[2] - a[2]) * (b[1] - a[1])) / area
        dzdy = ((c[2] - a[2]) * (b[0] - a[0]) - (b[2] - a[2]) * (c[0] - a[0])) / area
        y_lo = max(0, int(math.ceil(min(a[1], b[1], c[1]))))
        y_hi = min(self.sh - 1, int(math.floor(max(a[1], b[1], c[1]))))
        edges = ((a, b), (b, c), (c, a))
        sw = self.sw
        depth = self.depth
        colour = self.colour
        for y in range(y_lo, y_hi + 1):
            x_lo = 0.0
            x_hi = float(sw - 1)
            empty = False
            for (p, q) in edges:
                # Inside when (q.x - p.x)(y - p.y) - (q.y - p.y)(x - p.x) >= 0.
                k = -(q[1] - p[1])
                m = (q[0] - p[0]) * (y - p[1]) + (q[1] - p[1]) * p[0]
                if k > 0:
                    x_lo = max(x_lo, -m / k)
                elif k < 0:
                    x_hi = min(x_hi, -m / k)
                elif m < 0:
                    empty = True
                    break
            if empty:
                continue
            xs = int(math.ceil(x_lo - 1e-9))
            xe = int(math.floor(x_hi + 1e-9))
            if xs > xe:
                continue
            row = y * sw
            z = a[2] + (xs - a[0]) * dzdx + (y - a[1]) * dzdy
            for x in range(xs, xe + 1):
                i = row + x
                if z > depth[i]:
                    depth[i] = z
                    colour[i] = rgb
                z += dzdx

    def resolve(self):
        """Per pixel (r, g, b, coverage 0..1), averaging the covered samples."""
        ss = self.ss
        n = float(ss * ss)
        out = []
        for py in range(self.h):
            for px in range(self.w):
                r = g = b = 0.0
                hits = 0
                for sy in range(ss):
                    base = (py * ss + sy) * self.sw + px * ss
                    for sx in range(ss):
                        c = self.colour[base + sx]
                        if c is not None:
                            r += c[0]
                            g += c[1]
                            b += c[2]
                            hits += 1
                if hits:
                    out.append((r / hits, g / hits, b / hits, hits / n))
                else:
                    out.append((0.0, 0.0, 0.0, 0.0))
        return out


OUTLINE_RGB = (18, 20, 30)


def _outline(alpha, w, h, reach):
    """Soft dilation of the coverage: how strongly each pixel lies near the shape."""
    offsets = []
    r = int(math.ceil(reach + 0.5))
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            wgt = min(1.0, max(0.0, reach + 0.5 - math.sqrt(dx * dx + dy * dy)))
            if wgt > 0.0:
                offsets.append((dx, dy, wgt))
    out = [0.0] * (w * h)
    for y in range(h):
        for x in range(w):
            best = 0.0
            for (dx, dy, wgt) in offsets:
                qx, qy = x + dx, y + dy
                if 0 <= qx < w and 0 <= qy < h:
                    v = alpha[qy * w + qx] * wgt
                    if v > best:
                        best = v
            out[y * w + x] = best
    return out


def _blur(alpha, w, h):
    out = [0.0] * (w * h)
    for y in range(h):
        for x in range(w):
            s = 0.0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    qx, qy = x + dx, y + dy
                    if 0 <= qx < w and 0 <= qy < h:
                        s += alpha[qy * w + qx]
            out[y * w + x] = s / 9.0
    return out


def icon_pixels(pixels, w, h, outline_reach=1.3, outline_alpha=0.85, shadow=(1, 2, 0.35)):
    """Puts the soft outline and drop shadow under rendered pixels; RGBA floats."""
    alpha = [p[3] for p in pixels]
    ring = _outline(alpha, w, h, outline_reach)
    sdx, sdy, sa = shadow
    soft = _blur(alpha, w, h)
    out = []
    for y in range(h):
        for x in range(w):
            i = y * w + x
            qx, qy = x - sdx, y - sdy
            sh = soft[qy * w + qx] * sa if (0 <= qx < w and 0 <= qy < h) else 0.0
            # Shadow, then outline, then the model, each blended over the last.
            r, g, b = OUTLINE_RGB
            a = sh
            o = ring[i] * outline_alpha
            a = o + a * (1.0 - o)
            pr, pg, pb, pa = pixels[i]
            oa = pa + a * (1.0 - pa)
            if oa <= 0.0:
                out.append((0.0, 0.0, 0.0, 0.0))
                continue
            mix = pa / oa
            out.append((pr * mix + r * (1.0 - mix), pg * mix + g * (1.0 - mix),
                        pb * mix + b * (1.0 - mix), oa * 255.0))
    return out


def render_cell(faces, camera, light, colour_of, size, scale=None, pad=6, ss=4,
                tint=(255, 255, 255)):
    """Renders one model centred in a size x size cell; returns (pixels, scale used)."""
    x0, x1, y0, y1 = extent(faces, camera)
    if scale is None:
        scale = min((size - 2 * pad) / (x1 - x0), (size - 2 * pad) / (y1 - y0))
    ox = size * 0.5 - (x0 + x1) * 0.5 * scale
    oy = size * 0.5 + (y0 + y1) * 0.5 * scale
    raster = Raster(size, size, ss)
    raster.draw(shade_faces(faces, camera, light, colour_of, tint), scale, ox, oy)
    return raster.resolve(), scale


def paste(canvas, pixels, w, h, left, top, blend=False):
    for y in range(h):
        for x in range(w):
            p = pixels[y * w + x]
            if blend:
                canvas.blend(left + x, top + y, p)
            else:
                canvas.set(left + x, top + y, p)


def icon_sheet(cells, size):
    """A one-row sheet of icons; cells are lists of resolved pixels of size x size."""
    canvas = Canvas(size * len(cells), size, (0, 0, 0, 0))
    for k, pixels in enumerate(cells):
        paste(canvas, icon_pixels(pixels, size, size), size, size, k * size, 0)
    return canvas
