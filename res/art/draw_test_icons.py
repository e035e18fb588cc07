#!/usr/bin/env python3
"""Draws the ten frames of the printer URL page's busy icon as .ico files.

Each frame is a 32 x 32 icon: a small blue globe (the printer out on the
network) inside a ring of ten dots, one of which is lit with a fading tail;
from frame to frame the lit dot moves one place clockwise, so shown every
half second the ring turns once in five seconds. Pixels are 32-bit with an
alpha channel plus the 1-bit mask, drawn four times larger and averaged
down for smooth edges. Standard library only.

    python3 res/art/draw_test_icons.py      # rewrites res/art/test_busy_*.ico
"""
import math
import os
import struct

N = 32
S = 4  # supersampling factor
FRAMES = 10


def coverage(inside):
    """Fraction of each pixel for which inside(x, y) holds."""
    out = [[0.0] * N for _ in range(N)]
    for y in range(N):
        for x in range(N):
            hits = 0
            for sy in range(S):
                for sx in range(S):
                    if inside(x + (sx + 0.5) / S, y + (sy + 0.5) / S):
                        hits += 1
            out[y][x] = hits / (S * S)
    return out


def over(dst, colour, alpha):
    """Paints colour with alpha over the premultiplied-free RGBA pixel dst."""
    r, g, b, a = dst
    na = alpha + a * (1 - alpha)
    if na <= 0:
        return (0, 0, 0, 0)
    mixc = [(c * alpha + d * a * (1 - alpha)) / na for c, d in zip(colour, (r, g, b))]
    return (mixc[0], mixc[1], mixc[2], na)


def paint(img, inside, colour, alpha=1.0):
    cov = coverage(inside)
    for y in range(N):
        for x in range(N):
            if cov[y][x] > 0:
                img[y][x] = over(img[y][x], colour, cov[y][x] * alpha)


def frame(index):
    img = [[(0, 0, 0, 0)] * N for _ in range(N)]
    cx = cy = N / 2
    # The globe: a shaded disc with a meridian and two parallels.
    paint(img, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= 8.6 ** 2, (24, 74, 150))
    paint(img, lambda x, y: (x - cx + 2.2) ** 2 + (y - cy + 2.2) ** 2 <= 6.2 ** 2, (70, 140, 215))
    paint(img, lambda x, y: (x - cx + 3.5) ** 2 + (y - cy + 3.5) ** 2 <= 2.4 ** 2,
          (190, 225, 255), 0.8)
    line = (225, 240, 255)
    paint(img, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= 8.0 ** 2 and
          abs(((x - cx) / 3.6) ** 2 + ((y - cy) / 8.0) ** 2 - 1) < 0.16, line, 0.7)
    for py in (-3.6, 3.6):
        paint(img, lambda x, y, py=py: abs(y - cy - py) < 0.45 and
              (x - cx) ** 2 + (y - cy) ** 2 <= 7.8 ** 2, line, 0.6)
    paint(img, lambda x, y: abs(y - cy) < 0.5 and abs(x - cx) <= 8.2, line, 0.7)
    paint(img, lambda x, y: 7.9 ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= 8.9 ** 2,
          (14, 44, 100))
    # The ring of dots: the lit one is bright orange, the three behind it fade.
    for dot in range(FRAMES):
        angle = -math.pi / 2 + dot * 2 * math.pi / FRAMES
        dx, dy = cx + 13.2 * math.cos(angle), cy + 13.2 * math.sin(angle)
        behind = (index - dot) % FRAMES
        if behind == 0:
            colour, radius = (245, 130, 20), 2.5
        elif behind <= 3:
            fade = behind / 4
            colour = tuple(int(c * (1 - fade) + g * fade) for c, g in
                           zip((245, 160, 60), (150, 160, 175)))
            radius = 2.3 - 0.2 * behind
        else:
            colour, radius = (150, 160, 175), 1.6
        paint(img, lambda x, y, dx=dx, dy=dy, r=radius:
              (x - dx) ** 2 + (y - dy) ** 2 <= r * r, colour)
    return img


def ico_bytes(img):
    xor = bytearray()
    for y in range(N - 1, -1, -1):  # bottom-up rows
        for x in range(N):
            r, g, b, a = img[y][x]
            xor += bytes((int(round(b)), int(round(g)), int(round(r)), int(round(a * 255))))
    mask = bytearray()
    for y in range(N - 1, -1, -1):
        bits = 0
        row = bytearray()
        for x in range(N):
            bits = (bits << 1) | (1 if img[y][x][3] < 0.5 else 0)
            if x % 8 == 7:
                row.append(bits)
                bits = 0
        mask += row  # 32 pixels give 4 bytes: already a multiple of 4
    header = struct.pack('<IiiHHIIiiII', 40, N, N * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', N, N, 0, 0, 1, 32,
                                                          len(image), 6 + 16)
    return directory + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for index in range(FRAMES):
        with open(os.path.join(here, 'test_busy_%d.ico' % index), 'wb') as f:
            f.write(ico_bytes(frame(index)))


if __name__ == '__main__':
    main()
