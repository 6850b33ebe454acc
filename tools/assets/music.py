"""The game's soundtrack: two looping tracks, 16-bit mono WAV at 11025 Hz.

`generate()` returns {"music/<name>.wav": WAV bytes}:
    lobby  a calm four-bar loop in A minor (Am F C G) at 105 beats a minute,
           for the lobby and its screens
    play   a brisker eight-bar loop in C minor (Cm Ab Eb Bb, Cm Ab Bb G)
           at 126 beats a minute, for a run

Each track is composed here, note by note: a soft chord pad, a bass line, a
simple melody and light drums, drawn from the same small family of timbres
as the sound effects (triangle, band-limited pulse, noise) so they sit
together. The music is quieter and duller than the effects: a low sample
rate, no bright attacks, and a peak of MUSIC_PEAK_DB.

A track loops without a click because it is rendered on a circle: a note
still ringing at the end of the last bar goes on at the start of the first,
so sample N-1 leads into sample 0 exactly as any sample into the next. Every
note's start and length fall on whole samples (the tempos divide the rate),
so the loop is an exact number of beats.

Run directly, it reports each track's length, peak and RMS level beside the
sound effects', so the music can be seen to sit under them:

    /usr/bin/python3 tools/assets/music.py data
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import sounds  # noqa: E402

RATE = 11025                 # samples per second: the music needs no more
MUSIC_PEAK_DB = -14.0        # every track's peak, well under the effects'
TWO_PI = 2.0 * math.pi


def note_hz(name):
    """Hz of a note such as "C4", "Eb5", "F#3" (A4 = 440)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = steps[name[0]]
    rest = name[1:]
    while rest and rest[0] in "b#":
        semis += -1 if rest[0] == "b" else 1
        rest = rest[1:]
    return 440.0 * 2.0 ** ((semis + 12 * (int(rest) - 4)) / 12.0)


# --- voices: each makes one note of n samples --------------------------------

def envelope(n, attack, release, half_life=None):
    """Gains for n samples: a raised-cosine attack and release (in samples),
    between them held or, with `half_life` (samples), decaying."""
    out = []
    for i in range(n):
        g = 1.0 if half_life is None else 0.5 ** (i / half_life)
        if i < attack:
            g *= 0.5 - 0.5 * math.cos(math.pi * i / attack)
        if n - 1 - i < release:
            g *= 0.5 - 0.5 * math.cos(math.pi * (n - 1 - i) / release)
        out.append(g)
    return out


def triangle(n, hz, phase=0.0):
    out = []
    step = hz / RATE
    for _ in range(n):
        out.append(1.0 - 4.0 * abs(phase - 0.5))
        phase = (phase + step) % 1.0
    return out


def pulse(n, hz, duty):
    """Band-limited pulse, centred on zero (the effects' square)."""
    out = []
    phase = 0.0
    step = hz / RATE
    offset = 2.0 * duty - 1.0
    for _ in range(n):
        v = 1.0 if phase < duty else -1.0
        v += sounds.poly_blep(phase, step)
        v -= sounds.poly_blep((phase - duty) % 1.0, step)
        out.append(v - offset)
        phase = (phase + step) % 1.0
    return out


def pad(n, hz):
    """A soft held chord tone: two triangles a few cents apart, slow in and out."""
    a = triangle(n, hz * 0.9985)
    b = triangle(n, hz * 1.0015, 0.25)
    env = envelope(n, RATE // 6, RATE // 5)
    return [(x + y) * 0.5 * g for x, y, g in zip(a, b, env)]


def bass(n, hz):
    """A round plucked bass: triangle with a little pulse for edge."""
    t = triangle(n, hz)
    p = pulse(n, hz, 0.5)
    env = envelope(n, 40, 300, RATE * 0.18)
    return [(x + 0.15 * y) * g for x, y, g in zip(t, p, env)]


def mallet(n, hz):
    """The lobby's melody: a bell-like triangle with a faint octave."""
    t = triangle(n, hz)
    o = triangle(n, hz * 2.0)
    env = envelope(n, 30, 400, RATE * 0.25)
    return [(x + 0.2 * y) * g for x, y, g in zip(t, o, env)]


def lead(n, hz):
    """The run's melody: a narrow pulse softened by a triangle, with a slow
    vibrato that starts after the attack."""
    out = []
    phase_p = phase_t = 0.0
    env = envelope(n, 60, 500, RATE * 0.35)
    for i in range(n):
        wobble = 1.0 + 0.004 * min(1.0, i / (RATE * 0.2)) * math.sin(TWO_PI * 5.0 * i / RATE)
        step = hz * wobble / RATE
        v = (1.0 if phase_p < 0.25 else -1.0) + 0.5
        v += sounds.poly_blep(phase_p, step) - sounds.poly_blep((phase_p - 0.25) % 1.0, step)
        t = 1.0 - 4.0 * abs(phase_t - 0.5)
        out.append((0.35 * v + 0.8 * t) * env[i])
        phase_p = (phase_p + step) % 1.0
        phase_t = (phase_t + step) % 1.0
    return out


def kick(n, _hz=None):
    """A soft thump: a sine falling from 110 to 45 Hz."""
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        hz = 45.0 + 65.0 * math.exp(-t / 0.03)
        out.append(math.sin(TWO_PI * phase) * math.exp(-t / 0.09))
        phase += hz / RATE
    env = envelope(n, 8, 200)
    return [v * g for v, g in zip(out, env)]


def noise_hit(n, seed, smooth, half_life, body_hz=0.0):
    """Noise through a one-pole low-pass of coefficient `smooth` (0..1, 1
    unfiltered) minus its own slow part, decaying; with an optional tone."""
    rng = sounds.Lcg(seed)
    out = []
    y = slow = 0.0
    for i in range(n):
        y += smooth * (rng.signed() - y)
        slow += 0.05 * (y - slow)
        v = y - slow
        if body_hz:
            v = 0.6 * v + 0.5 * math.sin(TWO_PI * body_hz * i / RATE)
        out.append(v)
    env = envelope(n, 4, 150, half_life)
    return [v * g for v, g in zip(out, env)]


def snare(n, _hz=None):
    return noise_hit(n, 101, 0.6, RATE * 0.035, body_hz=185.0)


def hat(n, _hz=None):
    return noise_hit(n, 211, 1.0, RATE * 0.012)


def shaker(n, _hz=None):
    return noise_hit(n, 307, 0.8, RATE * 0.02)


# --- writing a track -----------------------------------------------------------

class Track:
    """A loop of `bars` bars of four beats at `bpm`, rendered on a circle."""

    def __init__(self, bpm, bars):
        beat = RATE * 60.0 / bpm
        assert beat == int(beat), "the beat must be a whole number of samples"
        self.beat = int(beat)
        self.length = self.beat * 4 * bars
        self.samples = [0.0] * self.length

    def add(self, voice, beat, beats, note, level):
        """One note starting at `beat` (from the loop's start) for `beats`,
        whose tail past the loop's end wraps to its start."""
        start = int(round(beat * self.beat))
        n = int(round(beats * self.beat))
        hz = note_hz(note) if note else None
        for i, v in enumerate(voice(n, hz)):
            self.samples[(start + i) % self.length] += v * level

    def chords(self, progression, level):
        """One chord a bar, each let ring half a beat into the next (the
        last into the first)."""
        for bar, chord in enumerate(progression):
            for note in chord.split():
                self.add(pad, 4 * bar, 4.5, note, level)

    def line(self, voice, notes, level, ring=1.0):
        """Consecutive notes from the loop's start: (beats, note or None for
        a rest), each sounding `ring` times its length."""
        beat = 0.0
        for beats, note in notes:
            if note:
                self.add(voice, beat, beats * ring, note, level)
            beat += beats


def lobby():
    track = Track(105, 4)
    track.chords(["A3 C4 E4", "F3 A3 C4", "G3 C4 E4", "G3 B3 D4"], 0.16)
    # Bass on the first and third beats, the fifth on the third.
    for bar, (root, fifth) in enumerate([("A2", "E2"), ("F2", "C3"), ("C3", "G2"), ("G2", "D3")]):
        track.add(bass, 4 * bar, 2, root, 0.5)
        track.add(bass, 4 * bar + 2, 2, fifth, 0.4)
    track.line(mallet, [(1, "A4"), (1, "C5"), (1.5, "E5"), (0.5, "D5"),
                        (1, "C5"), (1, "A4"), (1, "C5"), (1, "F5"),
                        (1.5, "E5"), (0.5, "D5"), (1, "C5"), (1, "G4"),
                        (1, "B4"), (1, "D5"), (2, "G5")], 0.3, ring=1.5)
    for beat in range(16):
        if beat % 2 == 0:
            track.add(kick, beat, 1, None, 0.35)
        track.add(shaker, beat + 0.5, 0.5, None, 0.07)
    return track.samples


def play():
    track = Track(126, 8)
    progression = ["C4 Eb4 G4", "Ab3 C4 Eb4", "G3 Bb3 Eb4", "F3 Bb3 D4",
                   "C4 Eb4 G4", "Ab3 C4 Eb4", "F3 Bb3 D4", "G3 B3 D4"]
    track.chords(progression, 0.11)
    # Eighth-note bass: the root, its octave on the offbeat of two and four.
    roots = ["C2", "Ab1", "Eb2", "Bb1", "C2", "Ab1", "Bb1", "G1"]
    for bar, root in enumerate(roots):
        octave = root[:-1] + str(int(root[-1]) + 1)
        for eighth in range(8):
            note = octave if eighth in (3, 7) else root
            track.add(bass, 4 * bar + eighth * 0.5, 0.5, note, 0.42)
    track.line(lead, [
        (0.5, "G4"), (0.5, "C5"), (1, "Eb5"), (0.5, "D5"), (0.5, "C5"), (1, "G4"),
        (0.5, "Ab4"), (0.5, "C5"), (1, "Eb5"), (1, "F5"), (1, "Eb5"),
        (1.5, "G5"), (0.5, "F5"), (1, "Eb5"), (1, "Bb4"),
        (1.5, "D5"), (0.5, "C5"), (1, "Bb4"), (1, "D5"),
        (0.5, "G4"), (0.5, "C5"), (1, "Eb5"), (0.5, "D5"), (0.5, "C5"), (1, "G5"),
        (1.5, "Ab5"), (0.5, "G5"), (1, "F5"), (1, "Eb5"),
        (0.5, "D5"), (0.5, "F5"), (1, "Bb5"), (1, "Ab5"), (1, "F5"),
        (1.5, "G5"), (0.5, "F5"), (0.5, "Eb5"), (0.5, "D5"), (1, "B4"),
    ], 0.22)
    for beat in range(32):
        if beat % 2 == 0 or beat % 8 == 7:
            track.add(kick, beat, 1, None, 0.5)
        if beat % 2 == 1:
            track.add(snare, beat, 1, None, 0.28)
        track.add(hat, beat, 0.5, None, 0.07)
        track.add(hat, beat + 0.5, 0.5, None, 0.045)
    return track.samples


TRACKS = [
    ("lobby", lobby),
    ("play", play),
]


# --- encoding -----------------------------------------------------------------

def finish(signal):
    """Scales the peak to MUSIC_PEAK_DB and rounds to 16-bit integers. The
    ends are not faded: the track is a circle, and its join is no edge."""
    peak = max(abs(v) for v in signal)
    assert peak > 0.0
    scale = sounds.FULL_SCALE * 10.0 ** (MUSIC_PEAK_DB / 20.0) / peak
    return [int(round(v * scale)) for v in signal]


def generate():
    return {"music/%s.wav" % name: sounds.wav_bytes(finish(make()), RATE) for name, make in TRACKS}


if __name__ == "__main__":
    data = sys.argv[1] if len(sys.argv) > 1 else "data"
    sounds.report(os.path.join(data, "music"))
    sounds.report(os.path.join(data, "sounds"))
