#!/usr/bin/env python3
"""Draws the tool-bar and menu icons of the main window as PNG files (16 px and 32 px "@2x").

Standard library only. Shapes are laid out on a 16-unit grid and rendered with 4x4 supersampling, so both sizes
come from one drawing. Run it after changing a drawing: python3 resources/make_icons.py
"""
import math
import os
import struct
import sys
import zlib

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "MainWindow")
SUB = 4  # samples per pixel along each axis

# Palette
INK = (58, 58, 58, 255)
PAPER = (255, 255, 255, 255)
FOLD = (214, 214, 214, 255)
LINE = (150, 150, 150, 255)
BLUE = (40, 104, 200, 255)
DARK_BLUE = (24, 62, 128, 255)
GREEN = (40, 150, 60, 255)
RED = (210, 45, 45, 255)
YELLOW = (246, 200, 70, 255)
DARK_YELLOW = (205, 150, 30, 255)
ORANGE = (235, 130, 30, 255)
GREY = (120, 120, 120, 255)
BROWN = (170, 115, 60, 255)
PURPLE = (140, 50, 160, 255)


def dist_seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / l2))
    qx, qy = ax + t * dx, ay + t * dy
    return math.hypot(px - qx, py - qy)


class Shape:
    def __init__(self, inside, bbox, color, erase=False):
        self.inside, self.bbox, self.color, self.erase = inside, bbox, color, erase


def rect(x0, y0, x1, y1, color, r=0.0):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        if r <= 0:
            return True
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return math.hypot(x - cx, y - cy) <= r
    return Shape(inside, (x0, y0, x1, y1), color)


def frame(x0, y0, x1, y1, w, color, r=0.0):
    """Outline of a (rounded) rectangle, centred on its edge."""
    h = w / 2
    outer = rect(x0 - h, y0 - h, x1 + h, y1 + h, color, r + h if r else 0)
    inner = rect(x0 + h, y0 + h, x1 - h, y1 - h, color, max(r - h, 0) if r else 0)
    return Shape(lambda x, y: outer.inside(x, y) and not inner.inside(x, y), outer.bbox, color)


def circle(cx, cy, r, color, erase=False):
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r), color, erase)


def ellipse(cx, cy, rx, ry, color):
    return Shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, (cx - rx, cy - ry, cx + rx, cy + ry),
                 color)


def ring(cx, cy, r, w, color):
    lo, hi = r - w / 2, r + w / 2
    return Shape(lambda x, y: lo * lo <= (x - cx) ** 2 + (y - cy) ** 2 <= hi * hi,
                 (cx - hi, cy - hi, cx + hi, cy + hi), color)


def poly(points, color):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                c = not c
        return c
    return Shape(inside, (min(xs), min(ys), max(xs), max(ys)), color)


def line(points, w, color, closed=False):
    pts = list(points) + ([points[0]] if closed else [])
    h = w / 2
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]

    def inside(x, y):
        return any(dist_seg(x, y, *pts[i], *pts[i + 1]) <= h for i in range(len(pts) - 1))
    return Shape(inside, (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h), color)


def arc_points(cx, cy, r, a0, a1, steps=24):
    """Points of an arc; angles in degrees, 0 to the right, counted anticlockwise on screen."""
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy - r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def outlined(points, fill, ink=INK, w=1.0):
    return [poly(points, fill), line(points, w, ink, closed=True)]


def render(shapes, size):
    scale = size / 16.0
    px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    offs = [(i + 0.5) / SUB for i in range(SUB)]
    for s in shapes:
        bx0, by0, bx1, by1 = s.bbox
        for j in range(max(0, int(by0 * scale) - 1), min(size, int(by1 * scale) + 2)):
            for i in range(max(0, int(bx0 * scale) - 1), min(size, int(bx1 * scale) + 2)):
                hits = sum(1 for oy in offs for ox in offs if s.inside((i + ox) / scale, (j + oy) / scale))
                if not hits:
                    continue
                cov = hits / (SUB * SUB)
                r, g, b, a = px[j][i]
                if s.erase:
                    px[j][i] = (r, g, b, a * (1 - cov))
                    continue
                sa = s.color[3] / 255.0 * cov
                na = sa + a * (1 - sa)
                if na <= 0:
                    continue
                mix = [(s.color[k] * sa + c * a * (1 - sa)) / na for k, c in enumerate((r, g, b))]
                px[j][i] = (mix[0], mix[1], mix[2], na)
    return px


def write_png(path, px):
    h, w = len(px), len(px[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in (round(p[0]), round(p[1]), round(p[2]), round(p[3] * 255)))
                   for row in px)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- drawings -----------------------------------------------------------------------------------------------------

def page(x0=2.5, y0=1.0, x1=13.0, y1=15.0, ear=3.5):
    body = [(x0, y0), (x1 - ear, y0), (x1, y0 + ear), (x1, y1), (x0, y1)]
    return outlined(body, PAPER) + outlined([(x1 - ear, y0), (x1 - ear, y0 + ear), (x1, y0 + ear)], FOLD)


def text_lines(x0, x1, ys, w=1.0, color=LINE):
    return [line([(x0, y), (x1, y)], w, color) for y in ys]


def new_file():
    return page() + [line([(11.5, 8), (11.5, 15)], 3.6, PAPER), line([(8, 11.5), (15, 11.5)], 3.6, PAPER),
                     line([(11.5, 8.5), (11.5, 14.5)], 2.0, GREEN), line([(8.5, 11.5), (14.5, 11.5)], 2.0, GREEN)]


def close_file():
    return page() + [line([(8.8, 8.8), (14.6, 14.6)], 3.6, PAPER), line([(14.6, 8.8), (8.8, 14.6)], 3.6, PAPER),
                     line([(9.3, 9.3), (14.1, 14.1)], 2.0, RED), line([(14.1, 9.3), (9.3, 14.1)], 2.0, RED)]


def folder_back():
    return outlined([(1, 2.5), (5.5, 2.5), (7, 4), (14, 4), (14, 13.5), (1, 13.5)], DARK_YELLOW)


def open_folder():
    return folder_back() + outlined([(3.5, 7), (15.5, 7), (13, 13.5), (1, 13.5)], YELLOW)


def search_folder():
    return (folder_back() + outlined([(1, 6), (14, 6), (14, 13.5), (1, 13.5)], YELLOW)
            + [circle(10, 9, 3.3, (200, 230, 255, 255)), ring(10, 9, 3.3, 1.5, INK),
               line([(12.4, 11.4), (15, 14.6)], 2.4, INK)])


def floppy(x0=1.5, y0=1.5, x1=14.5, y1=14.5):
    w = x1 - x0
    return ([rect(x0, y0, x1, y1, BLUE, 1.0), frame(x0, y0, x1, y1, 1.0, DARK_BLUE, 1.0),
             rect(x0 + w * 0.22, y0 + 0.5, x1 - w * 0.22, y0 + w * 0.36, (225, 225, 225, 255)),
             rect(x1 - w * 0.40, y0 + w * 0.08, x1 - w * 0.30, y0 + w * 0.30, DARK_BLUE),
             rect(x0 + w * 0.15, y1 - w * 0.42, x1 - w * 0.15, y1 - 0.5, PAPER)]
            + text_lines(x0 + w * 0.25, x1 - w * 0.25, [y1 - w * 0.30, y1 - w * 0.15], 0.8))


def save():
    return floppy()


def save_as():
    return floppy(0.5, 0.5, 11.5, 11.5) + [
        line([(15, 5.5), (8.2, 12.3)], 3.6, PAPER),
        line([(14.6, 5.9), (9.2, 11.3)], 2.4, ORANGE),
        poly([(7.2, 14.8), (8.2, 11.0), (11.0, 13.8)], INK),
    ]


def undo(mirror=False):
    pts = arc_points(8.5, 9.5, 4.5, 0, 160)
    tail = [(13, 13.5), (13, 9.5)]
    head = [(1.2, 7.0), (7.4, 7.0), (4.2, 12.2)]
    shapes_pts = ([tail[0]] + pts, head)
    if mirror:
        shapes_pts = tuple([(16 - x, y) for x, y in s] for s in shapes_pts)
    path, head = shapes_pts
    return [line(path, 2.2, BLUE), poly(head, BLUE)]


def redo():
    return undo(mirror=True)


def cut():
    return [line([(6.2, 10.0), (11.2, 1.2)], 1.7, GREY), line([(9.8, 10.0), (4.8, 1.2)], 1.7, GREY),
            circle(8, 6.6, 0.8, INK),
            ring(4.5, 12.3, 2.2, 1.5, RED), ring(11.5, 12.3, 2.2, 1.5, RED)]


def copy():
    return (outlined([(1.5, 1.5), (9.5, 1.5), (9.5, 11), (1.5, 11)], PAPER) + text_lines(3.5, 7.5, [4, 6.5])
            + outlined([(6.5, 5), (14.5, 5), (14.5, 14.5), (6.5, 14.5)], PAPER)
            + text_lines(8.5, 12.5, [8, 10.5, 12.8]))


def paste():
    return ([rect(1.5, 2.5, 12, 15, BROWN, 1.0), frame(1.5, 2.5, 12, 15, 1.0, INK, 1.0),
             rect(4.3, 1.0, 9.2, 4.3, GREY, 0.8)]
            + outlined([(7, 6.5), (15, 6.5), (15, 15), (7, 15)], PAPER) + text_lines(8.8, 13.2, [9, 11.2, 13.2]))


def info():
    return [circle(8, 8, 7.2, BLUE), ring(8, 8, 7.2, 0.9, DARK_BLUE),
            circle(8, 4.4, 1.3, PAPER), rect(6.9, 6.6, 9.1, 12.6, PAPER, 0.4)]


def cancel():
    return [circle(8, 8, 6.8, RED), line([(5.2, 5.2), (10.8, 10.8)], 2.0, PAPER), line([(10.8, 5.2), (5.2, 10.8)], 2.0, PAPER)]


def arrow(down=False):
    pts = [(8, 1.3), (14.7, 8), (10.6, 8), (10.6, 14.7), (5.4, 14.7), (5.4, 8), (1.3, 8)]
    if down:
        pts = [(x, 16 - y) for x, y in pts]
    return outlined(pts, GREEN, (25, 95, 40, 255))


def letter_a(cx, cy, r, w, color):
    return [ring(cx, cy, r, w, color), line([(cx + r, cy - r - 0.6), (cx + r, cy + r + 0.6)], w, color)]


def letter_b(cx, cy, r, w, color, top):
    return [ring(cx, cy, r, w, color), line([(cx - r, top), (cx - r, cy + r + 0.6)], w, color)]


def ignore_case():
    return ([line([(0.8, 14.5), (4.6, 2.5), (8.4, 14.5)], 1.6, INK), line([(2.3, 10.3), (6.9, 10.3)], 1.4, INK)]
            + letter_a(11.9, 11.7, 2.5, 1.5, BLUE))


def whole_word():
    return (letter_a(4.2, 7.5, 2.4, 1.4, INK) + letter_b(11.7, 7.5, 2.4, 1.4, INK, 1.5)
            + [line([(1, 11.5), (1, 14.3), (15, 14.3), (15, 11.5)], 1.4, BLUE)])


def regexp():
    c = (10.5, 6.0)
    star = [line([(c[0] + 3.8 * math.cos(math.radians(a)), c[1] - 3.8 * math.sin(math.radians(a))),
                  (c[0] - 3.8 * math.cos(math.radians(a)), c[1] + 3.8 * math.sin(math.radians(a)))], 1.8, PURPLE)
            for a in (90, 30, 150)]
    return [circle(3.8, 12.3, 1.9, PURPLE)] + star


def text_replace():
    return ([line([(0.8, 8.5), (3.9, 1), (7, 8.5)], 1.5, INK), line([(2, 6), (5.8, 6)], 1.3, INK)]
            + letter_b(12.2, 12.2, 2.3, 1.5, BLUE, 7.4)
            + [line([(3.5, 11), (3.5, 13), (6.4, 13)], 1.5, RED), poly([(6.0, 10.4), (9.2, 13), (6.0, 15.6)], RED)])


def box_selection():
    return (text_lines(1, 15, [2.5, 5.5, 8.5, 11.5, 14.5], 1.0, GREY)
            + [rect(4, 4, 12, 13, (40, 104, 200, 110)), frame(4, 4, 12, 13, 1.2, BLUE)])


def color_settings():
    return [ellipse(8, 8.5, 7.3, 6.3, (240, 215, 170, 255)), circle(10.8, 12, 1.6, None, erase=True),
            ring(10.8, 12, 1.6, 0.9, INK), circle(4.6, 6.4, 1.5, RED), circle(8.3, 4.3, 1.5, GREEN),
            circle(12.2, 6.5, 1.5, BLUE), circle(4.6, 10.6, 1.5, YELLOW)] + [
        line(arc_points(8, 8.5, 7.3, 0, 360, 48), 0.9, INK)]


def settings():
    teeth = []
    for k in range(8):
        a = math.radians(k * 45)
        ca, sa = math.cos(a), math.sin(a)

        def rot(x, y):
            return (8 + x * ca - y * sa, 8 + x * sa + y * ca)
        teeth.append(poly([rot(-1.5, -7.4), rot(1.5, -7.4), rot(1.9, -4), rot(-1.9, -4)], GREY))
    return teeth + [circle(8, 8, 5.3, GREY), ring(8, 8, 5.3, 0.8, (80, 80, 80, 255)),
                    circle(8, 8, 2.2, None, erase=True), ring(8, 8, 2.2, 0.8, (80, 80, 80, 255))]


def tips():
    return [circle(8, 6.2, 4.9, YELLOW), ring(8, 6.2, 4.9, 1.0, DARK_YELLOW),
            line([(6.6, 9.6), (8, 6.6), (9.4, 9.6)], 0.9, ORANGE),
            rect(5.8, 10.8, 10.2, 14.0, GREY, 0.6), line([(5.8, 12.4), (10.2, 12.4)], 0.8, PAPER),
            rect(7, 14.0, 9, 15.2, INK, 0.5)]


def pencil():
    # Diagonal pencil from the lower left (point) to the upper right (eraser).
    def along(t, s):
        # t along the pencil from the point, s across it; unit vectors of a 45 degree line.
        ux, uy = 0.7071, -0.7071
        return (1.2 + ux * t - uy * s, 14.8 + uy * t + ux * s)
    body = [along(4.2, -1.9), along(13.2, -1.9), along(13.2, 1.9), along(4.2, 1.9)]
    band = [along(13.2, -1.9), along(14.6, -1.9), along(14.6, 1.9), along(13.2, 1.9)]
    eraser = [along(14.6, -1.9), along(17.2, -1.9), along(17.2, 1.9), along(14.6, 1.9)]
    wood = [along(0, 0), along(4.2, -1.9), along(4.2, 1.9)]
    lead = [along(0, 0), along(1.7, -0.8), along(1.7, 0.8)]
    return (outlined(eraser, (240, 130, 150, 255)) + outlined(band, (190, 190, 190, 255))
            + outlined(body, YELLOW) + [line([along(4.2, 0), along(13.2, 0)], 0.6, DARK_YELLOW)]
            + outlined(wood, (235, 200, 150, 255)) + [poly(lead, INK)])


# ---- file-type badges: a coloured tile with up to three letters of a 3x5 pixel font ------------------------------

GLYPHS = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"], "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "F": ["###", "#..", "##.", "#..", "#.."], "G": [".##", "#..", "#.#", "#.#", ".##"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"], "J": ["..#", "..#", "..#", "#.#", ".#."],
    "L": ["#..", "#..", "#..", "#..", "###"], "M": ["#.#", "###", "#.#", "#.#", "#.#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."], "P": ["##.", "#.#", "##.", "#..", "#.."],
    "Q": [".#.", "#.#", "#.#", "##.", ".##"], "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": [".##", "#..", ".#.", "..#", "##."], "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."], "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "Y": ["#.#", "#.#", ".#.", ".#.", ".#."], "+": ["...", ".#.", "###", ".#.", "..."],
    "#": [".#.#", "####", ".#.#", "####", "#.#."],
}


def badge(label, color):
    shapes = [rect(0.5, 1.5, 15.5, 14.5, color, 2.0)]
    width = sum(len(GLYPHS[ch][0]) + 1 for ch in label) - 1
    x0 = (16 - width) // 2
    for ch in label:
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    x, y = x0 + col, 5.5 + row
                    shapes.append(rect(x, y, x + 1, y + 1, PAPER))
        x0 += len(GLYPHS[ch][0]) + 1
    return shapes


TYPE_BADGES = {
    "CPP": ("C++", (40, 90, 170, 255)), "CS": ("C#", (100, 50, 150, 255)), "CSS": ("CSS", (30, 130, 190, 255)),
    "Markdown": ("MD", (70, 70, 70, 255)), "FS": ("F#", (50, 140, 170, 255)), "HLSL": ("FX", (150, 90, 30, 255)),
    "HTML": ("HTM", (215, 85, 40, 255)), "JAVA": ("JAV", (180, 60, 50, 255)), "JS": ("JS", (200, 160, 20, 255)),
    "LOG": ("LOG", (110, 120, 130, 255)), "PASCAL": ("PAS", (40, 120, 90, 255)), "PERL": ("PL", (60, 80, 140, 255)),
    "PHP": ("PHP", (110, 110, 170, 255)), "PYTHON": ("PY", (50, 110, 160, 255)), "RUBY": ("RB", (170, 30, 40, 255)),
    "SQL": ("SQL", (200, 120, 30, 255)), "TXT": ("TXT", (120, 120, 120, 255)),
}


# ---- corner pictures: a puppy, calm and surprised (the second one shows while deleted characters fly) ----------

FUR = (205, 150, 95, 255)
DARK_FUR = (140, 90, 50, 255)
LIGHT_FUR = (245, 225, 195, 255)


def dog(surprised=False):
    s = [line(arc_points(11.2, 10.0, 2.4, -60, 80, 16), 1.0, FUR) if not surprised else
         line([(11.6, 12.0), (13.6, 8.2)], 1.0, FUR),
         ellipse(8, 12.2, 3.9, 3.3, FUR), ellipse(8, 12.8, 2.0, 2.3, LIGHT_FUR),
         ellipse(6.1, 15.0, 1.3, 0.75, DARK_FUR), ellipse(9.9, 15.0, 1.3, 0.75, DARK_FUR)]
    if surprised:
        s += [ellipse(3.6, 3.6, 1.4, 2.6, DARK_FUR), ellipse(12.4, 3.6, 1.4, 2.6, DARK_FUR)]
    else:
        s += [ellipse(3.8, 6.8, 1.5, 3.0, DARK_FUR), ellipse(12.2, 6.8, 1.5, 3.0, DARK_FUR)]
    s += [circle(8, 6.2, 4.2, FUR), ellipse(8, 8.0, 2.4, 1.8, LIGHT_FUR)]
    eye_r = 0.85 if surprised else 0.6
    for ex in (6.3, 9.7):
        s += [circle(ex, 5.3, eye_r, INK), circle(ex + 0.25, 5.3 - eye_r * 0.4, eye_r * 0.35, PAPER)]
    s.append(ellipse(8, 7.2, 0.85, 0.6, INK))
    if surprised:
        s += [ellipse(8, 9.0, 0.9, 0.9, (120, 30, 40, 255)), ellipse(8, 9.5, 0.55, 0.4, (235, 110, 120, 255))]
    else:
        s += [line([(8, 7.6), (8, 8.4)], 0.35, INK),
              line(arc_points(7.3, 8.2, 0.7, 200, 340, 8), 0.35, INK),
              line(arc_points(8.7, 8.2, 0.7, 200, 340, 8), 0.35, INK)]
    return s


PICTURES = {"dog-004": (lambda: dog(False), 192), "dog-005": (lambda: dog(True), 192)}


def class_icon():
    """A blue box with a lid: a class."""
    return [poly([(2, 5), (8, 2), (14, 5), (8, 8)], (120, 170, 235, 255)),
            poly([(2, 5), (8, 8), (8, 14.5), (2, 11.5)], BLUE),
            poly([(8, 8), (14, 5), (14, 11.5), (8, 14.5)], DARK_BLUE),
            line([(2, 5), (8, 2), (14, 5), (14, 11.5), (8, 14.5), (2, 11.5), (2, 5)], 0.8, INK),
            line([(2, 5), (8, 8), (14, 5)], 0.8, INK), line([(8, 8), (8, 14.5)], 0.8, INK)]


def func_icon():
    """A purple diamond: a function."""
    return outlined([(8, 2), (14, 8), (8, 14), (2, 8)], PURPLE) + [circle(8, 8, 1.6, PAPER)]


def clear_icon():
    """A grey circle with a white cross: clear the field."""
    return [circle(8, 8, 6.5, GREY), line([(5.2, 5.2), (10.8, 10.8)], 1.8, PAPER),
            line([(10.8, 5.2), (5.2, 10.8)], 1.8, PAPER)]


ICONS = {
    "class": class_icon,
    "func": func_icon,
    "clear": clear_icon,
    "New file": new_file,
    "Open": open_folder,
    "Undo": undo,
    "Redo": redo,
    "Text replace": text_replace,
    "Info": info,
    "Cut": cut,
    "Copy": copy,
    "Paste": paste,
    "Save": save,
    "Save as": save_as,
    "Go up": lambda: arrow(False),
    "Go down": lambda: arrow(True),
    "icSearch": ignore_case,
    "Close file": close_file,
    "ColorSettings": color_settings,
    "Tips": tips,
    "wordSearch": whole_word,
    "Settings": settings,
    "Search folder": search_folder,
    "regexp": regexp,
    "BoxSelection": box_selection,
    "Pencil": pencil,
    "Cancel": cancel,
}
ICONS.update({name: (lambda lab=lab, col=col: badge(lab, col)) for name, (lab, col) in TYPE_BADGES.items()})


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    names = sys.argv[1:] or list(ICONS) + list(PICTURES)
    for name in names:
        if name in PICTURES:
            draw, size = PICTURES[name]
            write_png(os.path.join(OUT_DIR, name + ".png"), render(draw(), size))
            continue
        shapes = ICONS[name]()
        write_png(os.path.join(OUT_DIR, name + ".png"), render(shapes, 16))
        write_png(os.path.join(OUT_DIR, name + "@2x.png"), render(shapes, 32))


if __name__ == "__main__":
    main()
