#!/usr/bin/env python3
"""Draws Zelvora's pictures and writes them as PNG files next to this script.

    about.png               the About window's picture: 256 x 256, 24-bit colour (RGB)
    icons/zelvora-NN.png    the program icon at 16, 24, 32, 48, 64, 128 and 256 pixels, 32-bit
                            colour (RGBA)
    icons/zelvora.svg       the same icon as a scalable drawing, from the same shapes

Everything is drawn here from shapes given by signed distance (negative inside), with 4 x 4
samples per pixel for smooth edges; the icon's shapes are also written as SVG elements. Only the
standard library is used, so the pictures can be made again anywhere:
python3 resources/make_images.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # per pixel and axis


def write_png(path, width, height, rows, alpha):
    """rows: list of rows, each a list of (r, g, b) or (r, g, b, a) byte tuples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for px in row:
            raw.extend(px if alpha else px[:3])

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    colour_type = 6 if alpha else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


# Signed distances in the unit square (x right, y down, 0..1).
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # Not exact away from the edge, but exact enough for a one-pixel blend.
    def d(x, y):
        k = math.hypot((x - cx) / rx, (y - cy) / ry)
        return (k - 1.0) * min(rx, ry)
    return d


def rounded_box(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def segment(ax, ay, bx, by, half_width):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - half_width
    return d


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def half_plane_above(y_line):
    return lambda x, y: y - y_line


def hexagon_edges(cx, cy, r, half_width):
    corners = [(cx + r * math.cos(math.pi / 3 * k), cy + r * math.sin(math.pi / 3 * k))
               for k in range(6)]
    edges = [segment(*corners[k], *corners[(k + 1) % 6], half_width) for k in range(6)]
    return lambda x, y: min(e(x, y) for e in edges)


def render(size, background, shapes, alpha):
    """background(x, y) -> (r, g, b, a); shapes: list of (distance, colour) painted in order."""
    rows = []
    step = 1.0 / (size * SAMPLES)
    for j in range(size):
        row = []
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = (i * SAMPLES + si + 0.5) * step
                    y = (j * SAMPLES + sj + 0.5) * step
                    r, g, b, a = background(x, y)
                    for dist, colour in shapes:
                        if dist(x, y) <= 0:
                            cr, cg, cb, ca = colour
                            r = cr * ca + r * (1 - ca)
                            g = cg * ca + g * (1 - ca)
                            b = cb * ca + b * (1 - ca)
                            a = ca + a * (1 - ca)
                    # premultiply so that transparent samples add no colour
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a > 0:
                px = tuple(round(min(255, c / acc[3] * 255)) for c in acc[:3])
            else:
                px = (0, 0, 0)
            row.append(px + (round(a * 255),) if alpha else px)
        rows.append(row)
    return rows


def rgb(hex_colour, a=1.0):
    v = int(hex_colour, 16)
    return ((v >> 16) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, a)


# The icon: a teal tile with a white "Z" whose diagonal ends in an amber key bit. Each shape is
# (kind, parameters, colour, opacity) in the unit square, so that the same list gives the pixels
# and the scalable drawing.
ICON_STROKE = 0.085
ICON = [
    ("box", (0.03, 0.03, 0.97, 0.97, 0.2), "1E6B73", 1.0),
    ("box", (0.06, 0.06, 0.94, 0.52, 0.17), "2A8A94", 0.55),
    ("segment", (0.27, 0.27, 0.73, 0.27, ICON_STROKE), "FFFFFF", 1.0),
    ("segment", (0.73, 0.27, 0.27, 0.73, ICON_STROKE), "FFFFFF", 1.0),
    ("segment", (0.27, 0.73, 0.62, 0.73, ICON_STROKE), "FFFFFF", 1.0),
    ("circle", (0.76, 0.73, 0.11), "F2A93B", 1.0),
]


def icon_shapes():
    kinds = {"box": rounded_box, "segment": segment, "circle": circle}
    return [(kinds[kind](*params), rgb(colour, opacity)) for kind, params, colour, opacity in ICON]


def icon_svg(size=256):
    """The icon as an SVG document of size x size user units."""
    def n(v):
        return f"{v * size:.2f}".rstrip("0").rstrip(".")

    elements = []
    for kind, params, colour, opacity in ICON:
        paint = f'fill="#{colour}"' + (f' fill-opacity="{opacity}"' if opacity < 1 else "")
        if kind == "box":
            x0, y0, x1, y1, r = params
            elements.append(f'<rect x="{n(x0)}" y="{n(y0)}" width="{n(x1 - x0)}" '
                            f'height="{n(y1 - y0)}" rx="{n(r)}" {paint}/>')
        elif kind == "segment":
            ax, ay, bx, by, half = params
            stroke = f'stroke="#{colour}"' + (f' stroke-opacity="{opacity}"' if opacity < 1 else "")
            elements.append(f'<line x1="{n(ax)}" y1="{n(ay)}" x2="{n(bx)}" y2="{n(by)}" {stroke} '
                            f'stroke-width="{n(2 * half)}" stroke-linecap="round"/>')
        else:
            cx, cy, r = params
            elements.append(f'<circle cx="{n(cx)}" cy="{n(cy)}" r="{n(r)}" {paint}/>')
    body = "\n  ".join(elements)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n  <title>Zelvora</title>\n  {body}\n</svg>\n')


def transparent(x, y):
    return (0.0, 0.0, 0.0, 0.0)


# The About picture: a tortoise with a hexagon-cell shell walking over a line of bits at dusk.
def about_shapes():
    shell = intersect(ellipse(0.5, 0.6, 0.3, 0.24), half_plane_above(0.6))
    shapes = [
        (circle(0.8, 0.2, 0.09), rgb("FFE7A3")),
        (rounded_box(0.0, 0.72, 1.0, 1.2, 0.0), rgb("5E8C4A")),
        (rounded_box(0.0, 0.72, 1.0, 0.75, 0.0), rgb("7FAE5F")),
        # legs and head under the shell
        (rounded_box(0.27, 0.55, 0.35, 0.7, 0.03), rgb("8FBF6A")),
        (rounded_box(0.62, 0.55, 0.7, 0.7, 0.03), rgb("8FBF6A")),
        (ellipse(0.83, 0.53, 0.075, 0.06), rgb("8FBF6A")),
        (circle(0.855, 0.515, 0.012), rgb("1B2A1B")),
        (shell, rgb("2E7D32")),
    ]
    for cx, cy in [(0.5, 0.5), (0.36, 0.555), (0.64, 0.555), (0.43, 0.415), (0.57, 0.415),
                   (0.5, 0.6), (0.29, 0.6), (0.71, 0.6)]:
        shapes.append((intersect(hexagon_edges(cx, cy, 0.075, 0.009), shell), rgb("A5D6A7")))
    shapes.append((segment(0.2, 0.6, 0.8, 0.6, 0.012), rgb("1B5E20")))
    # a row of bits along the ground: 01011010, "Z"
    for k, bit in enumerate("01011010"):
        x = 0.14 + k * 0.103
        if bit == "1":
            shapes.append((segment(x, 0.8, x, 0.9, 0.011), rgb("F2F7EC")))
        else:
            ring = ellipse(x, 0.85, 0.028, 0.05)
            shapes.append((lambda px, py, ring=ring: abs(ring(px, py)) - 0.01, rgb("F2F7EC")))
    return shapes


def dusk(x, y):
    top, bottom = rgb("284B8C"), rgb("F4B183")
    t = min(1.0, y / 0.75)
    return tuple(top[c] * (1 - t) + bottom[c] * t for c in range(3)) + (1.0,)


def main():
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    for size in (256, 128, 64, 48, 32, 24, 16):
        rows = render(size, transparent, icon_shapes(), alpha=True)
        write_png(os.path.join(HERE, "icons", f"zelvora-{size}.png"), size, size, rows, True)
    with open(os.path.join(HERE, "icons", "zelvora.svg"), "w", encoding="utf-8") as f:
        f.write(icon_svg())
    rows = render(256, dusk, about_shapes(), alpha=False)
    write_png(os.path.join(HERE, "about.png"), 256, 256, rows, False)


if __name__ == "__main__":
    main()
