#!/usr/bin/env python3
"""Deterministic parts of the noise recordings that sox cannot synthesise by itself.

crackle OUT SAMPLES   writes mono 32-bit float raw vinyl crackle (sparse clicks and pops)
hum LOOP              prints sox synth and remix arguments for a mains hum with buzz whose
                      every partial lies a quarter cycle off after LOOP samples, so the
                      equal-power seam of the loop keeps its level
"""
import math
import struct
import sys

RATE = 44100


class Lcg:
    """Numerical Recipes 32-bit LCG: the same numbers on every machine and Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def fraction(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def signed(self):
        return 2.0 * self.fraction() - 1.0


def crackle(path, samples):
    rng = Lcg(0x5EED0002)
    out = [0.0] * samples

    def add_click(start, amp, tau, length, smooth):
        # A short decaying burst; smooth > 0 rounds it into a duller pop.
        sign = 1.0 if rng.fraction() < 0.5 else -1.0
        prev = 0.0
        for j in range(length):
            k = start + j
            if k >= samples:
                break
            v = rng.signed() * 0.6 + (1.0 if j == 0 else 0.0)
            prev = prev * smooth + v * (1.0 - smooth)
            out[k] += sign * amp * math.exp(-j / tau) * prev

    # Fine crackle: dense, quiet, with an exponential spread of levels.
    t = 0.0
    while True:
        t += -math.log(1.0 - rng.fraction()) * RATE / 55.0
        if t >= samples:
            break
        amp = 0.05 * (-math.log(1.0 - rng.fraction())) ** 1.6
        add_click(int(t), min(amp, 0.5), 2.0 + 6.0 * rng.fraction(), 40, 0.0)

    # Pops: rare, louder and duller.
    t = 0.0
    while True:
        t += -math.log(1.0 - rng.fraction()) * RATE / 1.7
        if t >= samples:
            break
        amp = 0.25 + 0.45 * rng.fraction()
        add_click(int(t), amp, 20.0 + 60.0 * rng.fraction(), 400, 0.6)

    with open(path, "wb") as f:
        f.write(struct.pack("<%df" % samples, *out))


def hum(loop):
    rng = Lcg(0x5EED0003)
    # Twice the cycles plus a quarter over the loop: quarter-cycle seam, and a mono loop's
    # right channel (half a loop on) keeps every partial 45 degrees from the left.
    step = 2.0 * RATE / loop
    partials = []
    for h in range(1, 81):
        target = 50.0 * h
        m = round((target * loop / RATE - 0.25) / 2.0)
        freq = (2 * m + 0.25) * step / 2.0
        if h == 1:
            amp = 1.0
        elif h == 2:
            amp = 0.8
        elif h == 3:
            amp = 0.55
        else:
            # Rectifier buzz: odd partials stronger, a broad lift around 1.2 kHz.
            amp = (0.45 if h % 2 else 0.25) * h ** -0.75 * (1.0 + 1.5 * math.exp(-((target - 1200.0) / 700.0) ** 2))
        partials.append((freq, amp, 100.0 * rng.fraction()))

    synth = " ".join("sine %.6f 0 %.4f" % (f, p) for f, _, p in partials)
    remix = ",".join("%dv%.5f" % (i + 1, a) for i, (_, a, _) in enumerate(partials))
    print("%d|%s|%s" % (len(partials), synth, remix))


if __name__ == "__main__":
    if sys.argv[1] == "crackle":
        crackle(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "hum":
        hum(int(sys.argv[2]))
    else:
        sys.exit("unknown part " + sys.argv[1])
