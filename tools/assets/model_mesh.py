"""Closed, flat-shaded triangle meshes for the generated OBJ models.

Every model is a union of small closed solids (boxes, prisms, lofts,
cylinders, spheres, swept tubes). Each solid is emitted with its faces
counter-clockwise as seen from outside, because the colour pass culls back
faces and the shadow pass culls front faces. A face carries the name of a
palette swatch; the OBJ writer turns that into the texture coordinate of the
swatch centre and gives every face its own normal (flat shading).

Coordinates follow the game: +Y up, the model origin sits 0.5 above the
ground, tanks and bullets face -X.
"""
import math


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    if n == 0.0:
        return (0.0, 0.0, 0.0)
    return (a[0] / n, a[1] / n, a[2] / n)


def centroid(points):
    n = float(len(points))
    return (sum(p[0] for p in points) / n, sum(p[1] for p in points) / n,
            sum(p[2] for p in points) / n)


def newell(points):
    """Area-weighted normal of a polygon (not normalised); zero for a point."""
    nx = ny = nz = 0.0
    count = len(points)
    for i in range(count):
        a = points[i]
        b = points[(i + 1) % count]
        nx += (a[1] - b[1]) * (a[2] + b[2])
        ny += (a[2] - b[2]) * (a[0] + b[0])
        nz += (a[0] - b[0]) * (a[1] + b[1])
    return (nx, ny, nz)


def fmt(x):
    """Fixed four-decimal text of a number, with negative zero written as zero."""
    s = "%.4f" % x
    if s == "-0.0000":
        s = "0.0000"
    return s


def snap(p):
    """A point as it will be read back from the OBJ text."""
    return (float(fmt(p[0])), float(fmt(p[1])), float(fmt(p[2])))


class Tone:
    """Picks a swatch from the direction a face points: lighter tops, darker sides.

    top: faces pointing mostly up; slope: faces tilted up; side: walls;
    bottom: faces pointing down (rarely seen, so it defaults to the side).
    """

    def __init__(self, top, side=None, bottom=None, slope=None):
        self.top = top
        self.side = side if side is not None else top
        self.bottom = bottom if bottom is not None else self.side
        self.slope = slope if slope is not None else self.top

    def __call__(self, normal, band, index, kind):
        ny = normal[1]
        if ny > 0.8:
            return self.top
        if ny > 0.3:
            return self.slope
        if ny < -0.5:
            return self.bottom
        return self.side


class Bands:
    """One shade per band of a loft (walls between ring i and i + 1), another for the caps."""

    def __init__(self, bands, cap):
        self.bands = list(bands)
        self.cap = cap

    def __call__(self, normal, band, index, kind):
        if kind != "side":
            return resolve(self.cap, normal, band, index, kind)
        return resolve(self.bands[min(band, len(self.bands) - 1)], normal, band, index, kind)


class Alternate:
    """Alternates two shades around a loft, for cut-gem facets."""

    def __init__(self, even, odd, cap):
        self.even = even
        self.odd = odd
        self.cap = cap

    def __call__(self, normal, band, index, kind):
        if kind != "side":
            return resolve(self.cap, normal, band, index, kind)
        return resolve(self.even if index % 2 == 0 else self.odd, normal, band, index, kind)


def resolve(shade, normal, band=0, index=0, kind="side"):
    if isinstance(shade, str):
        return shade
    return shade(normal, band, index, kind)


class Mesh:
    """A list of coloured triangles grouped into closed parts."""

    def __init__(self):
        self.faces = []  # (part id, (a, b, c), swatch name)
        self.part_count = 0
        self.part_name = ""

    def begin(self, label):
        self.part_count += 1
        self.part_name = "%s_%d" % (label, self.part_count)

    def tri(self, a, b, c, swatch):
        # A corner repeated (an apex ring) leaves no area: nothing to draw.
        if a == b or b == c or a == c:
            return
        self.faces.append((self.part_name, (a, b, c), swatch))

    def quad(self, a, b, c, d, shade, band=0, index=0, kind="side"):
        swatch = resolve(shade, normalize(newell([a, b, c, d])), band, index, kind)
        self.tri(a, b, c, swatch)
        self.tri(a, c, d, swatch)

    def cap(self, ring, shade, kind, star):
        """Fills a planar ring that is counter-clockwise seen from outside."""
        normal = normalize(newell(ring))
        swatch = resolve(shade, normal, -1, 0, kind)
        if star:
            # Fan from the centre: also right for star-shaped outlines (a plus sign).
            c = centroid(ring)
            for j in range(len(ring)):
                self.tri(c, ring[j], ring[(j + 1) % len(ring)], swatch)
        else:
            for j in range(1, len(ring) - 1):
                self.tri(ring[0], ring[j], ring[j + 1], swatch)

    def loft(self, rings, shade, label="loft", caps=(True, True), star=False, cap_shade=None):
        """Joins rings of points into one closed solid.

        Rings must have the same number of points (a ring of one point is an
        apex). The order of the points is fixed here so that the walls face
        outward, whichever way round the caller listed them.
        """
        self.begin(label)
        rings = [list(r) for r in rings]
        count = max(len(r) for r in rings)
        rings = [r * count if len(r) == 1 else r for r in rings]
        for r in rings:
            if len(r) != count:
                raise ValueError("loft rings differ in size")
        axis = sub(centroid(rings[-1]), centroid(rings[0]))
        ref = None
        for r in rings:
            n = newell(r)
            if length(n) > 1e-9:
                ref = n
                break
        if ref is None:
            raise ValueError("loft without a ring of area")
        if dot(ref, axis) < 0.0:
            rings = [r[::-1] for r in rings]
        for i in range(len(rings) - 1):
            p = rings[i]
            q = rings[i + 1]
            for j in range(count):
                k = (j + 1) % count
                self.quad(p[j], p[k], q[k], q[j], shade, i, j, "side")
        cs = cap_shade if cap_shade is not None else shade
        if caps[1] and len(set(rings[-1])) > 1:
            self.cap(rings[-1], cs, "end", star)
        if caps[0] and len(set(rings[0])) > 1:
            self.cap(rings[0][::-1], cs, "start", star)

    # ---- solids built on loft -------------------------------------------

    def box(self, x0, x1, y0, y1, z0, z1, shade, label="box"):
        self.stack([(y0, x0, x1, z0, z1), (y1, x0, x1, z0, z1)], shade, label)

    def stack(self, levels, shade, label="stack", cap_shade=None):
        """Rectangles stacked upward: levels are (y, x0, x1, z0, z1), bottom first."""
        rings = []
        for (y, x0, x1, z0, z1) in levels:
            rings.append([(x0, y, z0), (x0, y, z1), (x1, y, z1), (x1, y, z0)])
        self.loft(rings, shade, label, cap_shade=cap_shade)

    def stack_poly(self, levels, shade, label="stack", star=False, cap_shade=None):
        """Outlines in the ground plane stacked upward: levels are (y, [(x, z), ...])."""
        rings = [[(x, y, z) for (x, z) in outline] for (y, outline) in levels]
        self.loft(rings, shade, label, star=star, cap_shade=cap_shade)

    def prism_z(self, profile, z0, z1, shade, label="prism", star=False, cap_shade=None):
        """A side profile [(x, y), ...] extruded across z0..z1."""
        rings = [[(x, y, z0) for (x, y) in profile], [(x, y, z1) for (x, y) in profile]]
        self.loft(rings, shade, label, star=star, cap_shade=cap_shade)

    def prism_x(self, profile, x0, x1, shade, label="prism", star=False, cap_shade=None):
        """A cross-section [(z, y), ...] extruded along x0..x1."""
        rings = [[(x0, y, z) for (z, y) in profile], [(x1, y, z) for (z, y) in profile]]
        self.loft(rings, shade, label, star=star, cap_shade=cap_shade)

    def prism_y(self, outline, y0, y1, shade, label="prism", star=False, cap_shade=None):
        """A ground outline [(x, z), ...] extruded up from y0 to y1."""
        self.stack_poly([(y0, outline), (y1, outline)], shade, label, star, cap_shade)

    def tube(self, p0, p1, radii, sides, shade, label="tube", phase=None, stations=None,
             cap_shade=None):
        """A cylinder, cone or turned shape along the segment p0 -> p1.

        radii: one radius per station; stations: fractions along the segment
        (default evenly spaced). A radius of 0 makes an apex.
        """
        axis = sub(p1, p0)
        d = normalize(axis)
        helper = (0.0, 1.0, 0.0) if abs(d[1]) < 0.9 else (1.0, 0.0, 0.0)
        u = normalize(cross(d, helper))
        v = cross(u, d)
        if phase is None:
            # Vertices symmetric about the "up" side: a flat top on level barrels.
            phase = math.pi / 2 - math.pi / sides
        if stations is None:
            stations = [i / float(len(radii) - 1) for i in range(len(radii))]
        rings = []
        for t, r in zip(stations, radii):
            c = add(p0, mul(axis, t))
            if r == 0.0:
                rings.append([c])
                continue
            ring = []
            for i in range(sides):
                a = phase + 2.0 * math.pi * i / sides
                ring.append(add(c, add(mul(u, r * math.cos(a)), mul(v, r * math.sin(a)))))
            rings.append(ring)
        self.loft(rings, shade, label, cap_shade=cap_shade)

    def sphere(self, center, radius, segments, bands, shade, label="sphere", squash=1.0):
        rings = [[add(center, (0.0, -radius * squash, 0.0))]]
        for b in range(1, bands):
            lat = -math.pi / 2 + math.pi * b / bands
            y = math.sin(lat) * radius * squash
            r = math.cos(lat) * radius
            ring = []
            for s in range(segments):
                a = 2.0 * math.pi * (s + 0.5) / segments
                ring.append(add(center, (r * math.cos(a), y, r * math.sin(a))))
            rings.append(ring)
        rings.append([add(center, (0.0, radius * squash, 0.0))])
        self.loft(rings, shade, label)

    def sweep(self, path, section, shade, label="sweep", plane_normal=(0.0, 0.0, 1.0)):
        """A tube of cross-section [(a, b), ...] along a path lying in one plane.

        a runs along the in-plane normal of the path, b along plane_normal.
        Each station's frame uses the mean of its neighbouring segment
        directions, so bends are mitred.
        """
        rings = []
        for i, p in enumerate(path):
            prev_p = path[i - 1] if i > 0 else p
            next_p = path[i + 1] if i + 1 < len(path) else p
            t = normalize(sub(next_p, prev_p))
            n = normalize(cross(plane_normal, t))
            rings.append([add(p, add(mul(n, a), mul(plane_normal, b))) for (a, b) in section])
        self.loft(rings, shade, label)

    # ---- output ---------------------------------------------------------

    def triangle_count(self):
        return len(self.faces)

    def bounds(self):
        pts = [snap(p) for (_, tri, _) in self.faces for p in tri]
        lo = tuple(min(p[i] for p in pts) for i in range(3))
        hi = tuple(max(p[i] for p in pts) for i in range(3))
        return lo, hi

    def snapped_faces(self):
        """Faces as the game will read them: rounded corners and a unit face normal."""
        out = []
        for (part, tri, swatch) in self.faces:
            a, b, c = snap(tri[0]), snap(tri[1]), snap(tri[2])
            n = normalize(cross(sub(b, a), sub(c, a)))
            out.append((part, (a, b, c), n, swatch))
        return out

    def footprint(self):
        """The ground rectangle the model covers seen from above: the least and
        greatest x and z of its vertices, as written to the file."""
        xs, zs = [], []
        for (_part, tri, _n, _swatch) in self.snapped_faces():
            for p in tri:
                xs.append(float(fmt(p[0])))
                zs.append(float(fmt(p[2])))
        return min(xs), max(xs), min(zs), max(zs)

    def to_obj(self, title, swatch_uv):
        """OBJ text in the loader's subset, one group line per closed part."""
        positions, uvs, normals = {}, {}, {}
        v_lines, vt_lines, vn_lines, f_lines = [], [], [], []

        def index_of(table, lines, key, prefix):
            if key not in table:
                table[key] = len(table) + 1
                lines.append(prefix + " " + " ".join(key))
            return table[key]

        current = None
        for (part, tri, n, swatch) in self.snapped_faces():
            if part != current:
                f_lines.append("g " + part)
                current = part
            u, v = swatch_uv(swatch)
            ti = index_of(uvs, vt_lines, (fmt(u), fmt(v)), "vt")
            ni = index_of(normals, vn_lines, (fmt(n[0]), fmt(n[1]), fmt(n[2])), "vn")
            corners = []
            for p in tri:
                pi = index_of(positions, v_lines, (fmt(p[0]), fmt(p[1]), fmt(p[2])), "v")
                corners.append("%d/%d/%d" % (pi, ti, ni))
            f_lines.append("f " + " ".join(corners))
        header = ["# %s" % title, "# %d triangles" % len(self.faces),
                  "# footprint x %s %s z %s %s" % tuple(fmt(v) for v in self.footprint())]
        return "\n".join(header + v_lines + vt_lines + vn_lines + f_lines) + "\n"
