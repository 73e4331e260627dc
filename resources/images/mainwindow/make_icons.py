#!/usr/bin/env python3
"""Draws the main window's tool-bar icons and status lamps.

Plain pictograms on a light tile, 24 x 24 (lamps 16 x 16), written as 24-bit
BMP or RGBA PNG by file extension. Run from this folder to regenerate them (or only the files named):
    python3 make_icons.py [name ...]
"""
import math
import struct
import zlib

INK = (40, 40, 40)
BLUE = (30, 90, 200)
RED = (200, 40, 40)
GREEN = (30, 150, 60)
TILE = (236, 236, 236)


class Canvas:
    def __init__(self, size, background):
        self.size = size
        self.pixels = [[background + (255,) for _ in range(size)] for _ in range(size)]

    def dot(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour + (255,)

    def line(self, x0, y0, x1, y1, colour=INK):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, colour=INK, fill=None):
        if fill:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.dot(x, y, fill)
        self.line(x0, y0, x1, y0, colour)
        self.line(x1, y0, x1, y1, colour)
        self.line(x1, y1, x0, y1, colour)
        self.line(x0, y1, x0, y0, colour)

    def circle(self, cx, cy, r, colour=INK, start=0, end=360, fill=None):
        if fill:
            for y in range(cy - r, cy + r + 1):
                for x in range(cx - r, cx + r + 1):
                    if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                        self.dot(x, y, fill)
        steps = max(16, 8 * r)
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            self.dot(round(cx + r * math.cos(a)), round(cy - r * math.sin(a)), colour)

    def arrow(self, x0, y0, x1, y1, colour=INK):
        self.line(x0, y0, x1, y1, colour)
        a = math.atan2(y1 - y0, x1 - x0)
        for side in (-1, 1):
            b = a + math.pi + side * 0.5
            self.line(x1, y1, round(x1 + 4 * math.cos(b)), round(y1 + 4 * math.sin(b)), colour)


def bmp(canvas):
    n = canvas.size
    row = n * 3
    pad = (4 - row % 4) % 4
    body = b""
    for y in reversed(range(n)):
        for x in range(n):
            r, g, b, _ = canvas.pixels[y][x]
            body += bytes((b, g, r))
        body += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, n, n, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + body


def png(canvas):
    n = canvas.size
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in canvas.pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def hand(c):
    c.arrow(18, 18, 6, 6)
    c.line(6, 6, 6, 12)


def text(c):
    c.line(6, 5, 18, 5)
    c.line(12, 5, 12, 19)


def plt(c):
    c.rect(4, 4, 19, 19)
    c.line(4, 19, 12, 8, BLUE)
    c.line(12, 8, 19, 14, BLUE)


def teach(c):
    c.line(12, 3, 12, 21, RED)
    c.line(3, 12, 21, 12, RED)
    c.circle(12, 12, 4)


def array(c):
    for x in (4, 14):
        for y in (4, 14):
            c.rect(x, y, x + 5, y + 5)


def dissimilate(c):
    c.circle(12, 12, 7, BLUE, 0, 180)
    c.line(5, 12, 5, 18)
    c.line(19, 12, 19, 18)


def mirror(vertical):
    def draw(c):
        if vertical:
            c.line(3, 12, 21, 12, RED)
            c.rect(8, 4, 15, 9)
            c.rect(8, 15, 15, 20)
        else:
            c.line(12, 3, 12, 21, RED)
            c.rect(4, 8, 9, 15)
            c.rect(15, 8, 20, 15)
    return draw


def composite(joined, lines):
    def draw(c):
        if lines:
            for y in (7, 12, 17):
                c.line(5, y, 19, y, BLUE)
        else:
            c.rect(4, 4, 12, 12)
            c.circle(15, 15, 5)
        if joined:
            c.rect(2, 2, 21, 21, GREEN)
        else:
            for i in range(2, 22, 4):
                c.dot(i, 2, RED)
                c.dot(i, 21, RED)
    return draw


def align(edge):
    def draw(c):
        if edge in ("left", "right"):
            x = 4 if edge == "left" else 19
            c.line(x, 3, x, 20, RED)
            c.rect(5 if edge == "left" else 8, 5, 18 if edge == "left" else 18, 9)
            c.rect(5 if edge == "left" else 12, 13, 12 if edge == "left" else 18, 17)
        elif edge in ("top", "bottom"):
            y = 4 if edge == "top" else 19
            c.line(3, y, 20, y, RED)
            c.rect(5, 5 if edge == "top" else 8, 9, 18)
            c.rect(13, 5 if edge == "top" else 12, 17, 12 if edge == "top" else 18)
        elif edge == "centreH":
            c.line(12, 2, 12, 21, RED)
            c.rect(6, 4, 17, 9)
            c.rect(9, 14, 15, 19)
        else:
            c.line(2, 12, 21, 12, RED)
            c.rect(4, 6, 9, 17)
            c.rect(14, 9, 19, 15)
    return draw


def same(kind):
    def draw(c):
        if kind in ("width", "size"):
            c.arrow(4, 20, 19, 20, BLUE)
            c.arrow(19, 20, 4, 20, BLUE)
        if kind in ("height", "size"):
            c.arrow(20, 4, 20, 17, BLUE)
            c.arrow(20, 17, 20, 4, BLUE)
        c.rect(4, 4, 15, 15)
    return draw


def red_loop(c):
    c.circle(12, 12, 8, RED, 30, 330)
    c.arrow(19, 8, 19, 5, RED)


def new_file(c):
    c.rect(6, 3, 17, 20, INK, (255, 255, 255))
    c.line(11, 11, 14, 11, GREEN)
    c.line(12, 9, 12, 13, GREEN)


def open_file(c):
    c.rect(3, 7, 20, 19, INK, (240, 200, 90))
    c.line(3, 7, 8, 4)
    c.line(8, 4, 12, 7)


def save(c, twice=False):
    if twice:
        c.rect(7, 3, 21, 17, INK, (120, 150, 220))
    c.rect(3, 6, 17, 20, INK, (70, 110, 200))
    c.rect(6, 6, 14, 11, INK, (255, 255, 255))


def undo(back):
    def draw(c):
        c.circle(12, 13, 6, BLUE, 0, 180)
        if back:
            c.arrow(6, 13, 6, 17, BLUE)
        else:
            c.arrow(18, 13, 18, 17, BLUE)
    return draw


def sort(c):
    for i, y in enumerate((6, 12, 18)):
        c.line(4, y, 6 + 4 * i, y)
    c.arrow(18, 4, 18, 19, RED)


def look(kind):
    def draw(c):
        c.circle(10, 10, 6)
        c.line(14, 14, 20, 20)
        c.line(15, 14, 21, 20)
        if kind == "in":
            c.line(7, 10, 13, 10)
            c.line(10, 7, 10, 13)
        elif kind == "out":
            c.line(7, 10, 13, 10)
        elif kind == "rect":
            c.rect(7, 7, 13, 13, RED)
        elif kind == "select":
            c.dot(10, 10, RED)
            c.circle(10, 10, 2, RED)
        elif kind == "fit":
            c.rect(2, 2, 21, 21, RED)
    return draw


def run(many):
    def draw(c):
        for i in ((0, 3) if many else (0,)):
            pts = [(6 + i, 4 + i), (6 + i, 18 + i), (18 + i, 11 + i)]
            c.line(*pts[0], *pts[1], GREEN)
            c.line(*pts[1], *pts[2], GREEN)
            c.line(*pts[2], *pts[0], GREEN)
    return draw


def move(up, to_end):
    def draw(c):
        if up:
            c.arrow(12, 20, 12, 6, BLUE)
            if to_end:
                c.line(5, 3, 19, 3, INK)
        else:
            c.arrow(12, 4, 12, 18, BLUE)
            if to_end:
                c.line(5, 21, 19, 21, INK)
    return draw


def nudge(dx, dy):
    def draw(c):
        c.arrow(12 - 7 * dx, 12 - 7 * dy, 12 + 7 * dx, 12 + 7 * dy, RED)
        c.arrow(12 - 7 * dx + dy, 12 - 7 * dy + dx, 12 + 7 * dx + dy, 12 + 7 * dy + dx, RED)
    return draw


def switch(on):
    def draw(c):
        c.rect(2, 7, 21, 16, INK, GREEN if on else (170, 170, 170))
        knob = 15 if on else 4
        c.rect(knob, 8, knob + 5, 15, INK, (255, 255, 255))
    return draw


def delete_mark(c):
    for d in (0, 1):
        c.line(6 + d, 6, 17 + d, 17, RED)
        c.line(17 + d, 6, 6 + d, 17, RED)


def lamp(colour):
    def draw(c):
        c.circle(7, 7, 6, INK, fill=colour)
    return draw


ICONS = {
    "Lefttool/00hand.bmp": hand,
    "Lefttool/06plt.bmp": plt,
    "Lefttool/08Nstring.bmp": text,
    "Uptool/16teach.bmp": teach,
    "teachCircle.png": lambda c: (teach(c), c.circle(12, 12, 8, BLUE)),
    "TeachArc.png": lambda c: (teach(c), c.circle(12, 12, 8, BLUE, 20, 160)),
    "Uptool/19Array.bmp": array,
    "Uptool/20Dissimilation.bmp": dissimilate,
    "Uptool/17MapUD.bmp": mirror(True),
    "Uptool/18MapLR.bmp": mirror(False),
    "Uptool/13composite.bmp": composite(True, False),
    "Uptool/14resolution.bmp": composite(False, False),
    "Uptool/1401.bmp": composite(True, True),
    "Uptool/1402.bmp": composite(False, True),
    "Uptool/07Left.bmp": align("left"),
    "Uptool/08UpDown.bmp": align("centreH"),
    "Uptool/09Right.bmp": align("right"),
    "Uptool/10Up.bmp": align("top"),
    "Uptool/11LeftRight.bmp": align("centreV"),
    "Uptool/12down.bmp": align("bottom"),
    "Uptool/SameWidth.png": same("width"),
    "Uptool/SameHeight.png": same("height"),
    "Uptool/sameSize.png": same("size"),
    "Uptool/redloop.bmp": red_loop,
    "Uptool/01new.bmp": new_file,
    "Uptool/02open.bmp": open_file,
    "Uptool/03save.bmp": save,
    "Uptool/04saveall.bmp": lambda c: save(c, True),
    "Uptool/05last.bmp": undo(True),
    "Uptool/06next.bmp": undo(False),
    "Uptool/12ObjSort.bmp": sort,
    "Uptool/23Selectlook.bmp": look("select"),
    "Uptool/22Rectlook.bmp": look("rect"),
    "Uptool/24RectUp.bmp": look("in"),
    "Uptool/23RectDown.bmp": look("out"),
    "Uptool/21Rectlook.bmp": look("fit"),
    "Uptool/15Run.bmp": run(False),
    "Uptool/15RunMFiles.bmp": run(True),
    "MoveUp.png": move(True, False),
    "MoveTop.png": move(True, True),
    "MoveDown.png": move(False, False),
    "MoveBottom.png": move(False, True),
    "uparrow.png": nudge(0, -1),
    "downarrow.png": nudge(0, 1),
    "leftarrow.png": nudge(-1, 0),
    "rightarrow.png": nudge(1, 0),
    "btncheckon2.png": switch(True),
    "btncheckoff2.png": switch(False),
    "delete.png": delete_mark,
}

LAMPS = {"red.png": RED, "green.png": GREEN, "yellow.png": (230, 200, 30), "gray.png": (150, 150, 150)}


def write(name, size, draw):
    import os
    canvas = Canvas(size, TILE if size > 16 else (0, 0, 0))
    if size == 16 or name.startswith("btncheck"):
        canvas.pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    draw(canvas)
    os.makedirs(os.path.dirname(name) or ".", exist_ok=True)
    with open(name, "wb") as out:
        out.write(png(canvas) if name.endswith(".png") else bmp(canvas))


if __name__ == "__main__":
    import sys
    only = set(sys.argv[1:])
    for name, draw in ICONS.items():
        if not only or name in only:
            write(name, 24, draw)
    for name, colour in LAMPS.items():
        if not only or name in only:
            write(name, 16, lamp(colour))
