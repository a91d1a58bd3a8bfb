"""The clock's alarm picture and its chime."""

import math
import os
import struct
import wave

from .constants import KEY_RED, ROOT
from .files import avoid_colour, binary_alpha, save_png
from .motifs import draw_alarm_clock
from .raster import Canvas


def make_alarm(out):
    c = Canvas(68, 67, 68)
    draw_alarm_clock(c)
    img = binary_alpha(c.result())
    avoid_colour(img, KEY_RED, (254, 0, 0))
    out.append(save_png(img, "reminder/alarm.png"))


def make_chime(out):
    rate = 22050
    seconds = 2.4
    n = int(rate * seconds)
    # two strikes, a high and a lower bell; (ratio, amplitude, decay time s)
    partials = [(0.5, 0.22, 1.3), (1.0, 1.0, 0.95), (2.0, 0.42, 0.5), (2.76, 0.16, 0.34),
                (4.07, 0.10, 0.22), (5.4, 0.05, 0.15)]
    strikes = [(0.00, 783.99, 1.0), (0.42, 587.33, 0.95)]  # G5 then D5
    buf = [0.0] * n
    for t0, f0, gain in strikes:
        start = int(t0 * rate)
        for ratio, amp, tau in partials:
            f = f0 * ratio
            w = 2 * math.pi * f / rate
            decay = math.exp(-1.0 / (tau * rate))
            env = amp * gain
            for i in range(start, n):
                j = i - start
                attack = min(1.0, j / (0.004 * rate))
                buf[i] += env * attack * math.sin(w * j)
                env *= decay
    peak = max(abs(v) for v in buf)
    fade = int(0.25 * rate)
    frames = bytearray()
    for i, v in enumerate(buf):
        if i >= n - fade:
            v *= (n - i) / fade
        s = int(round(v / peak * 0.62 * 32767))
        frames += struct.pack("<h", s)
    path = os.path.join(ROOT, "reminder/ringbegin.wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as wf:
        wf.setnchannels(1)
        wf.setsampwidth(2)
        wf.setframerate(rate)
        wf.writeframes(bytes(frames))
    out.append(path)
