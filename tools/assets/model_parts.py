"""Reusable pieces of the tank models: outlines, tracks, road wheels, guns."""
import math

from model_mesh import Tone


def ngon(cx, cz, rx, rz, sides, phase=None):
    """A regular outline in the ground plane, stretched to rx by rz."""
    if phase is None:
        phase = math.pi / sides
    return [(cx + rx * math.cos(phase + 2.0 * math.pi * i / sides),
             cz + rz * math.sin(phase + 2.0 * math.pi * i / sides)) for i in range(sides)]


def mirror_z(outline):
    """Outline given for z >= 0 from front to back, completed by its mirror image."""
    right = list(outline)
    left = [(x, -z) for (x, z) in reversed(outline)]
    return right + left


TRACK = Tone(top="dark1", side="dark3", bottom="black", slope="dark2")
HUB = Tone(top="grey1", side="grey3", slope="grey2")
GUN = Tone(top="dark1", side="dark3", bottom="black", slope="dark2")


def track_profile(half, y0, y1, nose, tail=None):
    """Side view of a track run: flat bottom, raked ends, flat top (counter-clockwise)."""
    if tail is None:
        tail = nose
    mid = y0 + (y1 - y0) * 0.45
    return [(-half + nose, y0), (half - tail, y0), (half, mid), (half - tail * 0.35, y1),
            (-half + nose * 0.35, y1), (-half, mid)]


def tracks(m, half, z_in, z_out, y0, y1, nose, tone=TRACK, tail=None):
    """A pair of tracks, one each side of the hull."""
    profile = track_profile(half, y0, y1, nose, tail)
    m.prism_z(profile, z_in, z_out, tone, "track")
    m.prism_z(profile, -z_out, -z_in, tone, "track")


def road_wheels(m, xs, y, z_face, radius, tone=HUB, depth=0.02, sides=6):
    """Wheel hubs standing out of both outer track faces."""
    for s in (1.0, -1.0):
        for x in xs:
            m.tube((x, y, s * (z_face - 0.01)), (x, y, s * (z_face + depth)), [radius, radius],
                   sides, tone, "wheel", phase=0.0)


def gun(m, x0, x1, y, z, radius, tone=GUN, sides=6, label="barrel"):
    """A straight barrel from x0 toward -X ending at x1."""
    m.tube((x0, y, z), (x1, y, z), [radius, radius], sides, tone, label)
