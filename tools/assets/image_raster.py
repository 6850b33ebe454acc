"""Small float raster for the generated 2D images (standard library only).

Shapes are given as signed distance functions in pixel units (negative
inside); a pixel whose centre lies at distance d from the edge gets the
coverage clamp(0.5 - d, 0, 1), which anti-aliases every edge over one pixel
without supersampling. Layers are composited source-over in premultiplied
floats and quantised once at the end.
"""
import math

from png import encode_rgba


# ---------------------------------------------------------------- distances

def circle(cx, cy, r):
    def d(x, y):
        return math.hypot(x - cx, y - cy) - r
    return d


def box(x0, y0, x1, y1):
    """Axis-aligned rectangle with sharp corners."""
    cx, cy = (x0 + x1) * 0.5, (y0 + y1) * 0.5
    hx, hy = (x1 - x0) * 0.5, (y1 - y0) * 0.5

    def d(x, y):
        qx = abs(x - cx) - hx
        qy = abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0)
    return d


def round_rect(x0, y0, x1, y1, r_top, r_bottom=None):
    """Rectangle whose top corners have radius r_top and bottom ones r_bottom."""
    if r_bottom is None:
        r_bottom = r_top
    cx, cy = (x0 + x1) * 0.5, (y0 + y1) * 0.5
    hx, hy = (x1 - x0) * 0.5, (y1 - y0) * 0.5

    def d(x, y):
        r = r_top if y < cy else r_bottom
        qx = abs(x - cx) - hx + r
        qy = abs(y - cy) - hy + r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return d


def segment(ax, ay, bx, by, r, r_end=None):
    """Capsule around a segment; the radius may taper from r at a to r_end at b."""
    if r_end is None:
        r_end = r
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-9

    def d(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / ll
        t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - (r + (r_end - r) * t)
    return d


def ellipse(cx, cy, rx, ry):
    """First-order distance estimate to an ellipse; exact enough for edges."""
    def d(x, y):
        px, py = (x - cx) / rx, (y - cy) / ry
        k0 = math.hypot(px, py)
        k1 = math.hypot(px / rx, py / ry)
        if k1 == 0.0:
            return -min(rx, ry)
        return k0 * (k0 - 1.0) / k1
    return d


def polygon(points):
    """Exact signed distance to a simple polygon (either winding)."""
    pts = list(points)
    n = len(pts)

    def d(x, y):
        best = float("inf")
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            ll = ex * ex + ey * ey
            t = (wx * ex + wy * ey) / ll if ll else 0.0
            t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
            qx, qy = wx - ex * t, wy - ey * t
            dd = qx * qx + qy * qy
            if dd < best:
                best = dd
            if (yi > y) != (yj > y) and x < xi + (y - yi) * ex / ey:
                inside = not inside
            j = i
        dist = math.sqrt(best)
        return -dist if inside else dist
    return d


def star(cx, cy, r_out, r_in, points, turn=0.0):
    """Polygon star with `points` tips; turn is in degrees (0 puts a tip up)."""
    pts = []
    for k in range(points * 2):
        a = math.radians(turn) + math.pi * k / points
        r = r_out if k % 2 == 0 else r_in
        pts.append((cx + math.sin(a) * r, cy - math.cos(a) * r))
    return polygon(pts)


def union(*fs):
    def d(x, y):
        return min(f(x, y) for f in fs)
    return d


def intersect(*fs):
    def d(x, y):
        return max(f(x, y) for f in fs)
    return d


def subtract(a, b):
    def d(x, y):
        return max(a(x, y), -b(x, y))
    return d


def ring(f, width):
    """Band of the given width just inside the edge of f."""
    def d(x, y):
        v = f(x, y)
        return max(v, -(v + width))
    return d


def outline_band(f, inner, outer):
    """Band between the levels inner and outer of f (inner < outer)."""
    mid = (inner + outer) * 0.5
    half = (outer - inner) * 0.5

    def d(x, y):
        return abs(f(x, y) - mid) - half
    return d


def rotated(f, cx, cy, degrees):
    """The shape f turned by `degrees` (clockwise on screen) about (cx, cy)."""
    c = math.cos(math.radians(degrees))
    s = math.sin(math.radians(degrees))

    def d(x, y):
        dx, dy = x - cx, y - cy
        return f(cx + dx * c + dy * s, cy - dx * s + dy * c)
    return d


def translated(f, ox, oy):
    def d(x, y):
        return f(x - ox, y - oy)
    return d


def coverage(dist, soft=1.0):
    v = 0.5 - dist / soft
    return 0.0 if v <= 0.0 else (1.0 if v >= 1.0 else v)


def smoothstep(e0, e1, v):
    t = (v - e0) / (e1 - e0)
    t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
    return t * t * (3.0 - 2.0 * t)


# ------------------------------------------------------------------ raster

class Raster:
    """RGBA image in premultiplied floats 0..1."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        n = width * height
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def paint_field(self, field, box=None):
        """Composite field(x, y) -> (r, g, b, alpha 0..1) or None over the image.

        x and y are pixel-centre coordinates; colours are 0..255.
        """
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        w = self.width
        R, G, B, A = self.r, self.g, self.b, self.a
        for y in range(y0, y1):
            py = y + 0.5
            for x in range(x0, x1):
                c = field(x + 0.5, py)
                if c is None:
                    continue
                sa = c[3]
                if sa <= 0.0:
                    continue
                if sa > 1.0:
                    sa = 1.0
                i = y * w + x
                k = 1.0 - sa
                R[i] = c[0] / 255.0 * sa + R[i] * k
                G[i] = c[1] / 255.0 * sa + G[i] * k
                B[i] = c[2] / 255.0 * sa + B[i] * k
                A[i] = sa + A[i] * k

    def fill(self, dist, color, alpha=1.0, soft=1.0, box=None):
        """Fill the shape `dist` with a colour (r, g, b) or a function
        color(x, y, d) -> (r, g, b) or (r, g, b, alpha 0..1)."""
        const = not callable(color)

        def field(x, y):
            d = dist(x, y)
            cov = coverage(d, soft)
            if cov <= 0.0:
                return None
            if const:
                c = color
            else:
                c = color(x, y, d)
            ca = c[3] if len(c) > 3 else 1.0
            return (c[0], c[1], c[2], cov * ca * alpha)
        self.paint_field(field, box)

    def multiply_alpha(self, mask):
        """Scale every pixel (premultiplied, so colour too) by mask(x, y) in 0..1."""
        w = self.width
        for y in range(self.height):
            for x in range(w):
                m = mask(x + 0.5, y + 0.5)
                if m >= 1.0:
                    continue
                i = y * w + x
                m = max(0.0, m)
                self.r[i] *= m
                self.g[i] *= m
                self.b[i] *= m
                self.a[i] *= m

    def blit(self, other, ox, oy):
        """Composite another raster over this one at integer offset (ox, oy)."""
        for y in range(other.height):
            ty = y + oy
            if not 0 <= ty < self.height:
                continue
            for x in range(other.width):
                tx = x + ox
                if not 0 <= tx < self.width:
                    continue
                j = y * other.width + x
                sa = other.a[j]
                if sa <= 0.0:
                    continue
                i = ty * self.width + tx
                k = 1.0 - sa
                self.r[i] = other.r[j] + self.r[i] * k
                self.g[i] = other.g[j] + self.g[i] * k
                self.b[i] = other.b[j] + self.b[i] * k
                self.a[i] = sa + self.a[i] * k

    def to_rows(self, clear_rgb=(255, 255, 255)):
        """8-bit straight-alpha rows; fully transparent pixels get clear_rgb so
        that no dark colour hides under the zero alpha."""
        rows = []
        w = self.width
        for y in range(self.height):
            row = bytearray(w * 4)
            for x in range(w):
                i = y * w + x
                a = self.a[i]
                ab = int(a * 255.0 + 0.5)
                o = x * 4
                if ab <= 0:
                    row[o:o + 4] = bytes((clear_rgb[0], clear_rgb[1], clear_rgb[2], 0))
                    continue
                inv = 255.0 / a
                row[o] = min(255, int(self.r[i] * inv + 0.5))
                row[o + 1] = min(255, int(self.g[i] * inv + 0.5))
                row[o + 2] = min(255, int(self.b[i] * inv + 0.5))
                row[o + 3] = min(255, ab)
            rows.append(bytes(row))
        return rows

    def encode(self, clear_rgb=(255, 255, 255)):
        return encode_rgba(self.width, self.height, self.to_rows(clear_rgb))


class Lcg:
    """Tiny seeded generator so that every run draws the same jitter."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def range(self, lo, hi):
        return lo + (hi - lo) * self.next()
