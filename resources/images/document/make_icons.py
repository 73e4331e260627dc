#!/usr/bin/env python3
"""Draws the pictures of the imported-drawing and path-pattern objects.

Object icons (16 x 16) and the dissimilation dialog's pattern pictures
(80 x 80), on a light tile, written as 24-bit BMP or RGBA PNG by file
extension with the main window's drawing helpers. Run from this folder:
    python3 make_icons.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mainwindow"))
from make_icons import BLUE, INK, RED, TILE, Canvas, bmp, png  # noqa: E402


def curve(c, points, colour=BLUE):
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        c.line(round(x0), round(y0), round(x1), round(y1), colour)


def point_spiral(c):
    n, mid = c.size, c.size / 2
    turns, r = 4, n * 0.42
    points = []
    for i in range(turns * 72 + 1):
        a = math.radians(i * 5)
        rr = r * i / (turns * 72)
        points.append((mid + rr * math.cos(a), mid - rr * math.sin(a)))
    curve(c, points)


def line_spiral(c):
    n = c.size
    r, step = n * 0.14, n * 0.03
    points = []
    for i in range(int((n * 0.7) / step * 36)):
        a = math.radians(i * 10)
        cx = n * 0.15 + step * i / 36 + r
        points.append((cx + r * math.cos(a), n / 2 - r * math.sin(a)))
    curve(c, points)
    c.line(round(n * 0.1), round(n / 2), round(n * 0.9), round(n / 2), INK)


def dot_row(c):
    n = c.size
    for i in range(7):
        x = round(n * 0.12 + i * n * 0.126)
        y = round(n / 2 - n * 0.25 * math.sin(i * math.pi / 6))
        c.rect(x - 2, y - 2, x + 2, y + 2, RED, RED)


def eights(horizontal):
    def draw(c):
        n = c.size
        w, h = n * 0.2, n * 0.3
        points = []
        for k in range(3):
            cx = n * 0.2 + k * w * 1.5
            for i in range(73):
                t = math.radians(i * 5)
                dx, dy = (w / 2) * math.sin(2 * t) / 2, (h / 2) * math.sin(t)
                if horizontal:
                    dx, dy = (w / 2) * math.sin(t), (h / 4) * math.sin(2 * t)
                points.append((cx + dx, n / 2 + dy))
        curve(c, points)
    return draw


def sine(c):
    n = c.size
    points = [(x, n / 2 - n * 0.3 * math.sin(2 * math.pi * (x - n * 0.1) / (n * 0.4)))
              for x in [n * 0.1 + i * 0.5 for i in range(int(n * 1.6) + 1)]]
    curve(c, points)


def drawing(c):
    # A sheet with a drawn outline: the imported drawing.
    c.rect(2, 1, 13, 14, INK, (255, 255, 255))
    c.line(4, 11, 7, 4, BLUE)
    c.line(7, 4, 11, 11, BLUE)
    c.line(5, 9, 10, 9, BLUE)


def point_list(c):
    for i in range(4):
        x, y = 2 + i * 4, 12 - round(8 * math.sin(i * math.pi / 3))
        c.rect(x - 1, y - 1, x + 1, y + 1, RED, RED)


PICTURES = {
    "PointSpiral.png": (80, point_spiral),
    "LineSpiral.png": (80, line_spiral),
    "2.png": (80, dot_row),
    "32Eight00.bmp": (80, eights(False)),
    "33Eight01.bmp": (80, eights(True)),
    "0.png": (80, sine),
    "06plt.bmp": (16, drawing),
    "26PList2.bmp": (16, point_list),
}


def main():
    for name, (size, draw) in PICTURES.items():
        canvas = Canvas(size, TILE)
        draw(canvas)
        with open(name, "wb") as out:
            out.write(png(canvas) if name.endswith(".png") else bmp(canvas))


if __name__ == "__main__":
    main()
