"""The game's generated sound effects: 16-bit mono WAV at 22050 Hz.

`generate()` returns {"sounds/<name>.wav": WAV bytes}. Every sound is built
from one small family of timbres so they sit together: a band-limited square
(the "voice" of shots, blips and fanfares), a triangle (softer pickups and
interface sounds) and low-passed noise from a fixed-seed generator
(explosions and impacts), each under a simple envelope. Pitch sweeps run the
oscillators by accumulated phase, so a changing frequency never jumps.

Every sound starts and ends on silence (a fade of a few milliseconds at
each end, so nothing clicks) and is scaled to its own peak level, at most
-1 dBFS; the generator refuses to write a sound that would go past it.

Enemy size classes, one destroyed sound each (types as numbered in
config.txt's enemy lists):
    small:  0 scout, 1 raider (light and fast), 6 hunter (fast and fragile)
    medium: 2 brute, 3 gunner, 4 heavy gunner
    large:  5 twin-cannon boss

Run directly, it reports each WAV file's length, peak and RMS level:

    /usr/bin/python3 tools/assets/sounds.py data/sounds
"""
import math
import os
import struct
import sys

RATE = 22050                 # samples per second
FULL_SCALE = 32767
PEAK_LIMIT_DB = -1.0         # no sound goes louder than this
FADE_IN = 0.003              # seconds of fade-in at the start of every sound
FADE_OUT = 0.010             # seconds of fade-out at the end
TWO_PI = 2.0 * math.pi


class Lcg:
    """Fixed-seed generator: the noise is the same on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def signed(self):
        return 2.0 * self.next() - 1.0


def sample_count(seconds):
    return int(round(seconds * RATE))


def silence(seconds):
    return [0.0] * sample_count(seconds)


# --- frequency curves --------------------------------------------------------

def glide(f0, f1):
    """Exponential sweep from f0 to f1 Hz over the sound's length (t in 0..1)."""
    return lambda t: f0 * (f1 / f0) ** t


def steady(f):
    return lambda t: f


def vibrato(curve, rate_hz, depth, seconds):
    """curve with a sine wobble of `depth` (fraction of the frequency)."""
    return lambda t: curve(t) * (1.0 + depth * math.sin(TWO_PI * rate_hz * t * seconds))


# --- oscillators ---------------------------------------------------------------

def poly_blep(phase, step):
    """Correction that rounds off a jump at phase 0, removing most aliasing."""
    if phase < step:
        x = phase / step
        return x + x - x * x - 1.0
    if phase > 1.0 - step:
        x = (phase - 1.0) / step
        return x * x + x + x + 1.0
    return 0.0


def square(seconds, curve, duty=0.5):
    """Band-limited pulse wave; `curve` maps 0..1 over the sound to Hz.
    Centred on zero whatever the duty cycle, so fades never thump."""
    n = sample_count(seconds)
    out = []
    phase = 0.0
    offset = 2.0 * duty - 1.0
    for i in range(n):
        step = curve(i / n) / RATE
        v = 1.0 if phase < duty else -1.0
        v += poly_blep(phase, step)
        v -= poly_blep((phase - duty) % 1.0, step)
        out.append(v - offset)
        phase = (phase + step) % 1.0
    return out


def triangle(seconds, curve):
    n = sample_count(seconds)
    out = []
    phase = 0.0
    for i in range(n):
        out.append(1.0 - 4.0 * abs(phase - 0.5))
        phase = (phase + curve(i / n) / RATE) % 1.0
    return out


def noise(seconds, seed, cutoff):
    """White noise through a one-pole low-pass whose cutoff (Hz) follows
    `cutoff` (a curve over 0..1), normalised back to about unit level."""
    n = sample_count(seconds)
    rng = Lcg(seed)
    out = []
    y = 0.0
    for i in range(n):
        a = 1.0 - math.exp(-TWO_PI * cutoff(i / n) / RATE)
        y += a * (rng.signed() - y)
        # A one-pole filter lowers white noise's level by about sqrt(a / 2).
        out.append(y / math.sqrt(max(a, 1e-4) / 2.0) * 0.4)
    return out


# --- envelopes and mixing -----------------------------------------------------

def decay(signal, attack, half_life):
    """Linear attack over `attack` seconds, then exponential decay halving
    every `half_life` seconds."""
    out = []
    for i, v in enumerate(signal):
        t = i / RATE
        g = t / attack if t < attack else 0.5 ** ((t - attack) / half_life)
        out.append(v * g)
    return out


def hold_release(signal, attack, release):
    """Linear attack, flat hold, linear release over the last `release` seconds."""
    n = len(signal)
    a = max(1, sample_count(attack))
    r = max(1, sample_count(release))
    out = []
    for i, v in enumerate(signal):
        g = min(1.0, i / a, (n - 1 - i) / r)
        out.append(v * max(0.0, g))
    return out


def gain(signal, g):
    return [v * g for v in signal]


def mix(*signals):
    n = max(len(s) for s in signals)
    out = [0.0] * n
    for s in signals:
        for i, v in enumerate(s):
            out[i] += v
    return out


def at(offset, signal):
    """signal delayed by `offset` seconds."""
    return silence(offset) + signal


def notes(sequence, voice):
    """Consecutive notes: (start seconds, length seconds, Hz, level) mixed."""
    return mix(*[at(start, gain(voice(length, freq), level)) for start, length, freq, level in sequence])


def note_hz(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


# Equal-tempered pitches used by the arpeggios.
C4, D4, EB4, G4 = note_hz(-9), note_hz(-7), note_hz(-6), note_hz(-2)
C5, D5, E5, G5 = note_hz(3), note_hz(5), note_hz(7), note_hz(10)
C6, E6, G6, B6 = note_hz(15), note_hz(19), note_hz(22), note_hz(26)


def square_note(length, freq, duty=0.5):
    return decay(square(length, steady(freq), duty), 0.004, length * 0.25)


def triangle_note(length, freq):
    return decay(triangle(length, steady(freq)), 0.004, length * 0.3)


# --- the sounds ---------------------------------------------------------------

def player_shot():
    # A bright falling pulse with a short noise crack on the attack.
    tone = decay(square(0.12, glide(1100.0, 240.0), duty=0.25), 0.002, 0.03)
    crack = decay(noise(0.04, 11, glide(6000.0, 1500.0)), 0.001, 0.008)
    return mix(tone, gain(crack, 0.6)), -10.0


def enemy_shot():
    # Lower and duller than the player's: a triangle-and-square thump.
    length = 0.16
    body = mix(triangle(length, glide(520.0, 150.0)),
               gain(square(length, glide(260.0, 75.0)), 0.35))
    crack = decay(noise(0.05, 23, glide(3000.0, 800.0)), 0.001, 0.012)
    return mix(decay(body, 0.002, 0.04), gain(crack, 0.5)), -11.0


def enemy_hit():
    # A dry tick: very short noise and a blip.
    tick = decay(noise(0.07, 37, glide(5000.0, 1200.0)), 0.001, 0.012)
    blip = decay(square(0.07, glide(420.0, 260.0)), 0.002, 0.015)
    return mix(tick, gain(blip, 0.5)), -10.0


def explosion(seconds, seed, cutoff_from, cutoff_to, half_life, thump_from, thump_to, thump_level):
    """Low-passed noise burst over a falling square thump."""
    boom = decay(noise(seconds, seed, glide(cutoff_from, cutoff_to)), 0.003, half_life)
    thump = decay(square(seconds, glide(thump_from, thump_to)), 0.003, half_life * 0.6)
    return mix(boom, gain(thump, thump_level))


def enemy_destroyed_small():
    return explosion(0.3, 41, 5000.0, 600.0, 0.05, 380.0, 90.0, 0.35), -5.0


def enemy_destroyed_medium():
    return explosion(0.4, 43, 3500.0, 350.0, 0.07, 240.0, 55.0, 0.4), -3.0


def enemy_destroyed_large():
    # Two blasts: the boss goes up, then its ammunition.
    first = explosion(0.9, 47, 2500.0, 180.0, 0.14, 160.0, 38.0, 0.45)
    second = explosion(0.7, 53, 3000.0, 200.0, 0.11, 120.0, 40.0, 0.35)
    return mix(first, at(0.22, gain(second, 0.8))), -1.5


def player_hit():
    # A harsh falling buzz with a wobble: something the player must notice.
    seconds = 0.22
    buzz = square(seconds, vibrato(glide(220.0, 95.0), 28.0, 0.08, seconds), duty=0.35)
    hit = decay(noise(seconds, 59, glide(2500.0, 600.0)), 0.001, 0.025)
    return mix(decay(buzz, 0.002, 0.07), gain(hit, 0.5)), -4.0


def player_destroyed():
    seconds = 1.0
    boom = explosion(seconds, 61, 3000.0, 150.0, 0.16, 200.0, 35.0, 0.35)
    fall = decay(square(seconds, glide(520.0, 60.0), duty=0.3), 0.005, 0.25)
    return mix(boom, gain(fall, 0.35)), -1.5


def diamond_picked():
    # Two quick high notes, a bright glint.
    voice = lambda length, f: decay(mix(triangle(length, steady(f)),
                                        gain(square(length, steady(f), 0.25), 0.15)),
                                    0.002, length * 0.3)
    return notes([(0.0, 0.07, E6, 0.8), (0.05, 0.1, B6, 1.0)], voice), -11.0


def bomb_blast():
    seconds = 1.4
    boom = explosion(seconds, 67, 2200.0, 120.0, 0.25, 110.0, 32.0, 0.5)
    crack = decay(noise(0.12, 71, glide(7000.0, 2000.0)), 0.001, 0.02)
    return mix(boom, gain(crack, 0.5)), -1.2


def heal():
    # A soft rising triangle arpeggio.
    return notes([(0.0, 0.12, C5, 0.7), (0.07, 0.12, E5, 0.8), (0.14, 0.12, G5, 0.9),
                  (0.21, 0.18, C6, 1.0)], triangle_note), -8.0


def magnet():
    # A rising warble: the pull starting.
    seconds = 0.4
    curve = vibrato(glide(300.0, 900.0), 18.0, 0.06, seconds)
    tone = mix(triangle(seconds, curve), gain(square(seconds, curve, 0.5), 0.2))
    return hold_release(tone, 0.03, 0.12), -11.0


def level_up():
    # A square fanfare up the major chord, then the chord held and let ring.
    arpeggio = notes([(0.0, 0.14, C5, 0.7), (0.1, 0.14, E5, 0.75), (0.2, 0.14, G5, 0.8),
                      (0.3, 0.2, C6, 0.9)], lambda n, f: square_note(n, f, 0.25))
    chord_voice = lambda n, f: decay(mix(square(n, steady(f), 0.25), triangle(n, steady(f))),
                                     0.01, 0.22)
    chord = notes([(0.45, 0.75, C5, 0.35), (0.45, 0.75, E5, 0.3), (0.45, 0.75, G5, 0.3),
                   (0.45, 0.75, C6, 0.35)], chord_voice)
    return mix(arpeggio, chord), -3.0


def upgrade_chosen():
    # A two-note confirmation, a fourth up.
    return notes([(0.0, 0.1, G5, 0.8), (0.08, 0.18, C6, 1.0)],
                 lambda n, f: square_note(n, f, 0.25)), -8.0


def button_press():
    # A short soft click with a hint of pitch.
    click = decay(triangle(0.05, glide(1400.0, 900.0)), 0.001, 0.007)
    tick = decay(noise(0.05, 73, steady(4000.0)), 0.0005, 0.004)
    return mix(click, gain(tick, 0.4)), -12.0


def skins_open():
    tone = mix(triangle(0.16, glide(380.0, 900.0)), gain(square(0.16, glide(190.0, 450.0), 0.25), 0.2))
    return hold_release(tone, 0.01, 0.08), -11.0


def skins_close():
    tone = mix(triangle(0.16, glide(900.0, 380.0)), gain(square(0.16, glide(450.0, 190.0), 0.25), 0.2))
    return hold_release(tone, 0.01, 0.08), -11.0


def game_over():
    # A slow falling minor figure ending on a long low tonic.
    voice = lambda n, f: decay(mix(square(n, steady(f), 0.5), gain(triangle(n, steady(f / 2.0)), 0.6)),
                               0.006, n * 0.25)
    return notes([(0.0, 0.3, G4, 0.9), (0.28, 0.3, EB4, 0.9), (0.56, 0.3, D4, 0.9),
                  (0.84, 0.6, C4, 1.0)], voice), -4.0


SOUNDS = [
    ("player_shot", player_shot),
    ("enemy_shot", enemy_shot),
    ("enemy_hit", enemy_hit),
    ("enemy_destroyed_small", enemy_destroyed_small),
    ("enemy_destroyed_medium", enemy_destroyed_medium),
    ("enemy_destroyed_large", enemy_destroyed_large),
    ("player_hit", player_hit),
    ("player_destroyed", player_destroyed),
    ("diamond_picked", diamond_picked),
    ("bomb_blast", bomb_blast),
    ("heal", heal),
    ("magnet", magnet),
    ("level_up", level_up),
    ("upgrade_chosen", upgrade_chosen),
    ("button_press", button_press),
    ("skins_open", skins_open),
    ("skins_close", skins_close),
    ("game_over", game_over),
]


# --- encoding -----------------------------------------------------------------

def finish(signal, peak_db):
    """Fades both ends to silence, scales the peak to `peak_db` dBFS and
    rounds to 16-bit integers."""
    assert peak_db <= PEAK_LIMIT_DB, peak_db
    n = len(signal)
    fade_in, fade_out = sample_count(FADE_IN), sample_count(FADE_OUT)
    assert n > fade_in + fade_out
    shaped = list(signal)
    for i in range(fade_in):
        shaped[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade_in)
    for i in range(fade_out):
        shaped[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade_out)
    peak = max(abs(v) for v in shaped)
    assert peak > 0.0
    scale = FULL_SCALE * 10.0 ** (peak_db / 20.0) / peak
    pcm = [int(round(v * scale)) for v in shaped]
    limit = FULL_SCALE * 10.0 ** (PEAK_LIMIT_DB / 20.0)
    assert max(abs(v) for v in pcm) <= limit, "sound louder than %g dBFS" % PEAK_LIMIT_DB
    assert pcm[0] == 0 and pcm[-1] == 0
    return pcm


def wav_bytes(pcm, rate=RATE):
    """A canonical 44-byte-header WAV file: 16-bit mono PCM at `rate`."""
    data = struct.pack("<%dh" % len(pcm), *pcm)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(data)) + data)


def generate():
    files = {}
    for name, make in SOUNDS:
        signal, peak_db = make()
        files["sounds/%s.wav" % name] = wav_bytes(finish(signal, peak_db))
    return files


# --- report -------------------------------------------------------------------

def report(directory):
    """Length, peak and RMS (dBFS) of each WAV file in `directory`, read with
    the standard wave module as an outside check on the writer."""
    import wave
    total = 0
    for file in sorted(os.listdir(directory)):
        if not file.endswith(".wav"):
            continue
        path = os.path.join(directory, file)
        total += os.path.getsize(path)
        with wave.open(path, "rb") as w:
            assert (w.getnchannels(), w.getsampwidth()) == (1, 2), file
            rate = w.getframerate()
            frames = w.readframes(w.getnframes())
        pcm = struct.unpack("<%dh" % (len(frames) // 2), frames)
        peak = max(abs(v) for v in pcm)
        rms = math.sqrt(sum(v * v for v in pcm) / len(pcm))
        print("%-28s %5.2f s  peak %6.1f dBFS  rms %6.1f dBFS  ends %d %d"
              % (file, len(pcm) / rate, 20 * math.log10(peak / 32768.0),
                 20 * math.log10(max(rms, 1e-9) / 32768.0), pcm[0], pcm[-1]))
    print("total %d bytes" % total)


if __name__ == "__main__":
    report(sys.argv[1] if len(sys.argv) > 1 else "data/sounds")
