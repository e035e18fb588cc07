#!/usr/bin/env python3
"""Draws the four pictures of the Add Port wizard as 8-bit BMP files.

Each picture is 139 x 218 pixels with a 256-colour table: a calm blue
backdrop and one simple figure for the step it stands beside -- a printer
(choosing the kind of port), a print server (LPR), a network (the Internet
connection) and a letter (e-mail and Raw). Shapes are drawn three times
larger and averaged down for smooth edges, then the colours are reduced to
the 256 most used ones. Standard library only.

    python3 res/art/draw_wizard_art.py      # rewrites res/art/*.bmp
"""
import math
import os
import struct

W, H = 139, 218
S = 3  # supersampling factor


class Canvas:
    def __init__(self, top, bottom):
        self.w, self.h = W * S, H * S
        self.px = []
        for y in range(self.h):
            t = y / (self.h - 1)
            self.px.append([mix(top, bottom, t)] * self.w)
        for y in range(self.h):
            self.px[y] = list(self.px[y])

    def blend(self, x, y, colour, alpha):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = mix(self.px[y][x], colour, alpha)

    def shape(self, inside, box, colour, alpha=1.0):
        x0, y0, x1, y1 = [int(v * S) for v in box]
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            fy = (y + 0.5) / S
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                if inside((x + 0.5) / S, fy):
                    row[x] = mix(row[x], colour, alpha) if alpha < 1 else colour

    def rect(self, x, y, w, h, colour, r=0.0, alpha=1.0):
        def inside(px, py):
            if not (x <= px <= x + w and y <= py <= y + h):
                return False
            cx = min(max(px, x + r), x + w - r)
            cy = min(max(py, y + r), y + h - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        self.shape(inside, (x, y, x + w, y + h), colour, alpha)

    def circle(self, cx, cy, r, colour, alpha=1.0):
        self.shape(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r,
                   (cx - r, cy - r, cx + r, cy + r), colour, alpha)

    def ring(self, cx, cy, r, width, colour, alpha=1.0):
        self.shape(lambda px, py: (r - width) ** 2 <= (px - cx) ** 2 + (py - cy) ** 2 <= r * r,
                   (cx - r, cy - r, cx + r, cy + r), colour, alpha)

    def polygon(self, points, colour, alpha=1.0):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(px, py):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), colour, alpha)

    def line(self, x0, y0, x1, y1, width, colour, alpha=1.0):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny),
                      (x0 - nx, y0 - ny)], colour, alpha)
        self.circle(x0, y0, width / 2, colour, alpha)
        self.circle(x1, y1, width / 2, colour, alpha)

    def shadow(self, x, y, w, h, r=4):
        for grow, a in ((4, 0.06), (2.5, 0.08), (1, 0.10)):
            self.rect(x - grow + 3, y - grow + 5, w + 2 * grow, h + 2 * grow, (10, 30, 60),
                      r + grow, a)

    def pixels(self):
        out = []
        n = S * S
        for y in range(H):
            row = []
            for x in range(W):
                r = g = b = 0
                for sy in range(S):
                    src = self.px[y * S + sy]
                    for sx in range(S):
                        c = src[x * S + sx]
                        r += c[0]
                        g += c[1]
                        b += c[2]
                row.append((round(r / n), round(g / n), round(b / n)))
            out.append(row)
        return out


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


# A small, consistent palette of our own.
SKY_TOP = (36, 84, 150)
SKY_BOTTOM = (150, 196, 232)
WHITE = (250, 251, 253)
PAPER = (255, 255, 255)
LIGHT = (222, 230, 240)
MID = (176, 188, 204)
DARK = (70, 84, 104)
INK = (44, 56, 74)
GREEN = (72, 196, 110)
AMBER = (244, 178, 52)
RED = (226, 84, 76)
TEAL = (44, 170, 190)


def backdrop():
    c = Canvas(SKY_TOP, SKY_BOTTOM)
    # Soft light circles give the backdrop some depth.
    c.circle(120, 20, 70, (255, 255, 255), 0.06)
    c.circle(10, 200, 60, (255, 255, 255), 0.07)
    # The floor the figure stands on.
    c.rect(-5, 168, W + 10, 60, (255, 255, 255), 0, 0.10)
    return c


def printer(c, x, y, scale=1.0):
    s = scale
    # sheet waiting at the back
    c.rect(x + 22 * s, y - 8 * s, 56 * s, 30 * s, PAPER, 2 * s)
    for i in range(3):
        c.rect(x + 30 * s, y + (-1 + i * 6) * s, 40 * s, 2 * s, MID, 1 * s)
    c.shadow(x, y + 14 * s, 100 * s, 46 * s, 6 * s)
    # body
    c.rect(x, y + 14 * s, 100 * s, 46 * s, LIGHT, 7 * s)
    c.rect(x, y + 14 * s, 100 * s, 14 * s, WHITE, 7 * s)
    c.rect(x + 6 * s, y + 36 * s, 88 * s, 8 * s, DARK, 3 * s)
    # control panel
    c.circle(x + 86 * s, y + 22 * s, 3.2 * s, GREEN)
    c.rect(x + 62 * s, y + 20 * s, 16 * s, 4 * s, MID, 2 * s)
    # printed page coming out
    c.rect(x + 20 * s, y + 40 * s, 60 * s, 42 * s, PAPER, 2 * s)
    c.rect(x + 28 * s, y + 50 * s, 30 * s, 3 * s, TEAL, 1.5 * s)
    for i in range(4):
        c.rect(x + 28 * s, y + (58 + i * 6) * s, (44 - (i % 2) * 12) * s, 2.2 * s, MID, 1 * s)


def print_server(c):
    # a server tower and the printer it serves, joined by a cable
    c.line(52, 150, 52, 176, 3, INK)
    c.line(52, 176, 100, 176, 3, INK)
    c.line(100, 176, 100, 150, 3, INK)
    c.shadow(20, 60, 62, 96, 6)
    c.rect(20, 60, 62, 96, LIGHT, 6)
    c.rect(20, 60, 62, 16, WHITE, 6)
    for i in range(4):
        top = 84 + i * 16
        c.rect(28, top, 46, 10, DARK, 2)
        c.circle(66, top + 5, 2.2, GREEN if i != 2 else AMBER)
        c.rect(32, top + 4, 20, 2, MID, 1)
    c.circle(51, 68, 3, TEAL)
    printer(c, 78, 128, 0.55)


def network(c):
    # a globe of connected nodes
    cx, cy, r = 69, 104, 48
    c.circle(cx + 3, cy + 5, r + 2, (10, 30, 60), 0.12)
    c.circle(cx, cy, r, (70, 140, 205))
    c.circle(cx - 14, cy - 16, r * 0.55, (255, 255, 255), 0.10)
    c.ring(cx, cy, r, 2.2, WHITE, 0.9)
    for k in (-0.5, 0.0, 0.5):
        ry = r * math.sqrt(1 - k * k)
        c.shape(lambda px, py, k=k, ry=ry: abs(py - (cy + k * r)) <= 1.1 and abs(px - cx) <= ry,
                (cx - r, cy + k * r - 2, cx + r, cy + k * r + 2), WHITE, 0.55)
    for w in (0.35, 0.75):
        c.shape(lambda px, py, w=w: abs(((px - cx) / (r * w)) ** 2 + ((py - cy) / r) ** 2 - 1)
                < 0.045, (cx - r, cy - r, cx + r, cy + r), WHITE, 0.55)
    c.line(cx, cy - r, cx, cy + r, 2, WHITE, 0.55)
    nodes = [(cx - 40, cy - 54), (cx + 44, cy - 46), (cx + 50, cy + 42), (cx - 46, cy + 46),
             (cx, cy + 66)]
    for i, (nx, ny) in enumerate(nodes):
        c.line(cx, cy, nx, ny, 2.2, AMBER, 0.9)
    for i, (nx, ny) in enumerate(nodes):
        c.circle(nx + 1, ny + 2, 9, (10, 30, 60), 0.18)
        c.circle(nx, ny, 8.5, WHITE)
        c.circle(nx, ny, 5, (AMBER, GREEN, TEAL, RED, AMBER)[i])
    c.circle(cx, cy, 9, WHITE)
    c.circle(cx, cy, 5.5, INK)


def letter(c):
    x, y, w, h = 16, 74, 107, 72
    c.shadow(x, y, w, h, 5)
    c.rect(x, y, w, h, WHITE, 5)
    # the flap and the folds
    c.polygon([(x + 2, y + 3), (x + w - 2, y + 3), (x + w / 2, y + h * 0.58)], LIGHT)
    c.line(x + 4, y + 5, x + w / 2, y + h * 0.58, 1.6, MID)
    c.line(x + w - 4, y + 5, x + w / 2, y + h * 0.58, 1.6, MID)
    c.line(x + 4, y + h - 4, x + w * 0.38, y + h * 0.48, 1.4, LIGHT)
    c.line(x + w - 4, y + h - 4, x + w * 0.62, y + h * 0.48, 1.4, LIGHT)
    # stamp and seal
    c.rect(x + w - 26, y + h - 26, 18, 20, RED, 2)
    c.rect(x + w - 23, y + h - 23, 12, 14, (250, 206, 200), 1)
    c.circle(x + w / 2, y + h * 0.58, 7, RED)
    c.circle(x + w / 2, y + h * 0.58, 3, (250, 206, 200))
    # motion lines: the letter is on its way
    for i, off in enumerate((0, 10, 20)):
        c.line(x - 2 - i * 2, y + 90 + off, x + 30 - i * 8, y + 90 + off, 2.4, WHITE, 0.7)


def reduce_colours(pixels):
    """The 256 most used colours (buckets of 4 levels a channel), nearest for the rest."""
    counts = {}
    sums = {}
    for row in pixels:
        for p in row:
            key = (p[0] >> 2, p[1] >> 2, p[2] >> 2)
            counts[key] = counts.get(key, 0) + 1
            s = sums.setdefault(key, [0, 0, 0])
            s[0] += p[0]
            s[1] += p[1]
            s[2] += p[2]
    chosen = sorted(counts, key=lambda k: -counts[k])[:256]
    palette = [tuple(round(v / counts[k]) for v in sums[k]) for k in chosen]
    while len(palette) < 256:
        palette.append((0, 0, 0))
    cache = {}
    indices = []
    for row in pixels:
        out = []
        for p in row:
            if p not in cache:
                cache[p] = min(range(256), key=lambda i: (palette[i][0] - p[0]) ** 2 * 3 +
                               (palette[i][1] - p[1]) ** 2 * 4 + (palette[i][2] - p[2]) ** 2 * 2)
            out.append(cache[p])
        indices.append(out)
    return palette, indices


def write_bmp(path, palette, indices):
    stride = (W + 3) & ~3
    image = bytearray()
    for row in reversed(indices):  # bottom-up
        image += bytes(row) + bytes(stride - W)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(image), 2835, 2835, 256, 0)
    offset = 14 + len(header) + len(colours)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(image), 0, 0, offset))
        f.write(header + colours + image)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    figures = {
        "wizard_type.bmp": lambda c: printer(c, 19, 92),
        "wizard_lpr.bmp": print_server,
        "wizard_network.bmp": network,
        "wizard_letter.bmp": letter,
    }
    for name, draw in figures.items():
        canvas = backdrop()
        draw(canvas)
        palette, indices = reduce_colours(canvas.pixels())
        write_bmp(os.path.join(here, name), palette, indices)
        print("wrote", os.path.join(here, name))


if __name__ == "__main__":
    main()
