#!/usr/bin/env python3
"""Draws the main window's icons, the program icon and the about-box banner
(PNG, RGBA) into this folder, with the shared GUI library's canvas. Run it again
after changing a drawing; the PNGs are committed."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "gui_common", "resources"))
import make_images as shared  # noqa: E402
from make_images import circle, ring, rounded_rect, segment, polygon, both  # noqa: E402

BLUE = (60, 120, 210)
DARK = (50, 55, 65)
GREY = (150, 155, 165)
LIGHT = (235, 238, 242)
GREEN = (60, 170, 80)
RED = (205, 55, 50)
YELLOW = (235, 185, 40)


class Icon:
    """A canvas of `size` pixels drawn in a 16-unit coordinate system."""

    def __init__(self, size):
        self.k = size / 16.0
        self.c = shared.Canvas(size, size)

    def s(self, *v):
        return [x * self.k for x in v]

    def circle(self, cx, cy, r, colour, alpha=1.0):
        self.c.fill(circle(*self.s(cx, cy, r)), colour, alpha)

    def ring(self, cx, cy, ro, ri, colour):
        self.c.fill(ring(*self.s(cx, cy, ro, ri)), colour)

    def rect(self, x0, y0, x1, y1, colour, radius=0.8, alpha=1.0):
        self.c.fill(rounded_rect(*self.s(x0, y0, x1, y1, radius)), colour, alpha)

    def line(self, ax, ay, bx, by, width, colour):
        self.c.fill(segment(*self.s(ax, ay, bx, by, width)), colour)

    def poly(self, points, colour, alpha=1.0):
        self.c.fill(polygon([tuple(self.s(x, y)) for x, y in points]), colour, alpha)

    def save(self, name):
        shared.HERE = HERE
        self.c.save(name)


def folder(i):
    i.poly([(1, 4), (6, 4), (7.5, 5.5), (15, 5.5), (15, 14), (1, 14)], YELLOW)
    i.poly([(3, 8), (16, 8), (14, 14), (1, 14)], (250, 210, 90))


def disk(i, colour=BLUE):
    i.rect(1.5, 1.5, 14.5, 14.5, colour, 1.2)
    i.rect(4, 1.5, 12, 6, LIGHT, 0.3)
    i.rect(4, 9, 12, 14.5, DARK, 0.5)


def cross(i, colour=RED):
    i.line(3.5, 3.5, 12.5, 12.5, 2.6, colour)
    i.line(12.5, 3.5, 3.5, 12.5, 2.6, colour)


def arrow_circle(i, colour):
    i.c.fill(both(ring(*i.s(8, 8, 6.5, 4.3)), polygon([tuple(i.s(x, y)) for x, y in
             [(8, 8), (16, 0), (16, 8)]])), colour)
    i.poly([(10, 5.5), (15.5, 5.5), (15.5, 0)], colour)


def sphere(i, colour):
    i.circle(8, 8, 6.5, colour)
    i.circle(6, 6, 2.2, LIGHT, 0.7)


def frame_corners(i):
    for (x, y, dx, dy) in [(1.5, 1.5, 1, 1), (14.5, 1.5, -1, 1), (1.5, 14.5, 1, -1), (14.5, 14.5, -1, -1)]:
        i.line(x, y, x + 3.5 * dx, y, 1.4, DARK)
        i.line(x, y, x, y + 3.5 * dy, 1.4, DARK)


def eye(i, closed):
    i.poly([(1, 8), (4, 4.5), (8, 3.5), (12, 4.5), (15, 8), (12, 11.5), (8, 12.5), (4, 11.5)], LIGHT)
    i.c.fill(both(polygon([tuple(i.s(x, y)) for x, y in [(0.5, 8), (4, 4), (8, 3), (12, 4), (15.5, 8),
                                                            (12, 12), (8, 13), (4, 12)]]),
                  polygon([tuple(i.s(x, y)) for x, y in [(1.8, 8), (4.5, 5), (8, 4.3), (11.5, 5),
                                                          (14.2, 8), (11.5, 11), (8, 11.7), (4.5, 11)]])),
             DARK)
    i.circle(8, 8, 2.6, BLUE)
    if closed:
        i.line(2, 14, 14, 2, 1.8, RED)


def draw(name, size, painter):
    i = Icon(size)
    painter(i)
    i.save(name)


ICONS = {
    "OpenFile": folder,
    "SaveFile": disk,
    "SaveAll": lambda i: (disk(i, (40, 90, 170)), i.rect(5, 5, 15.5, 15.5, BLUE, 1.0),
                          i.rect(7, 5, 13.5, 8.5, LIGHT, 0.3)),
    "Close": cross,
    "ReloadKIV": lambda i: arrow_circle(i, GREEN),
    "FitSelected": lambda i: (frame_corners(i), i.rect(5, 5, 11, 11, YELLOW, 0.5)),
    "FitAll": lambda i: (frame_corners(i), i.rect(4, 4, 8, 8, BLUE, 0.4), i.rect(8.5, 8.5, 12, 12, GREEN, 0.4)),
    "HideAll": lambda i: eye(i, True),
    "UnhideAll": lambda i: eye(i, False),
    "AddMaterial": lambda i: (sphere(i, BLUE), i.line(11.5, 9, 11.5, 15, 2.2, GREEN),
                              i.line(8.5, 12, 14.5, 12, 2.2, GREEN)),
    "AssignMaterial": lambda i: (sphere(i, BLUE), i.poly([(9, 10), (15, 12.5), (9, 15)], GREEN)),
    "DeleteMaterial": lambda i: (sphere(i, BLUE), i.line(9, 9.5, 14.5, 15, 2, RED), i.line(14.5, 9.5, 9, 15, 2, RED)),
    "Select": lambda i: i.poly([(3, 1.5), (13, 10), (8.5, 10.3), (11, 15), (9, 15.8), (6.6, 11), (3, 14)], DARK),
    "Pan": lambda i: (i.line(8, 1.5, 8, 14.5, 1.6, DARK), i.line(1.5, 8, 14.5, 8, 1.6, DARK),
                      i.poly([(8, 0.5), (10.5, 3.5), (5.5, 3.5)], DARK), i.poly([(8, 15.5), (10.5, 12.5), (5.5, 12.5)], DARK),
                      i.poly([(0.5, 8), (3.5, 5.5), (3.5, 10.5)], DARK), i.poly([(15.5, 8), (12.5, 5.5), (12.5, 10.5)], DARK)),
    "Rotate": lambda i: arrow_circle(i, DARK),
    "Zoom": lambda i: (i.ring(6.5, 6.5, 5.3, 3.6, DARK), i.line(10.3, 10.3, 14.5, 14.5, 2.6, DARK),
                       i.circle(6.5, 6.5, 3.6, LIGHT, 0.8)),
    "RotateAroundSelected": lambda i: (arrow_circle(i, DARK), i.rect(6, 6, 10, 10, YELLOW, 0.4)),
    "PlayPause": lambda i: (i.poly([(1.5, 3), (8.5, 8), (1.5, 13)], GREEN), i.rect(10, 3, 11.8, 13, DARK, 0.3),
                            i.rect(13.2, 3, 15, 13, DARK, 0.3)),
    "Undo": lambda i: (i.ring(9, 9, 5.5, 3.5, BLUE), i.poly([(0.5, 9), (7.5, 9), (4, 4)], BLUE)),
    "Redo": lambda i: (i.ring(7, 9, 5.5, 3.5, BLUE), i.poly([(15.5, 9), (8.5, 9), (12, 4)], BLUE)),
    "Cut": lambda i: (i.line(4, 1.5, 10.5, 10, 1.5, DARK), i.line(12, 1.5, 5.5, 10, 1.5, DARK),
                      i.ring(4.5, 12, 2.8, 1.5, RED), i.ring(11.5, 12, 2.8, 1.5, RED)),
    "Copy": lambda i: (i.rect(1.5, 1.5, 10, 11, GREY, 0.6), i.rect(6, 5, 14.5, 14.5, LIGHT, 0.6),
                       i.line(8, 8, 12.5, 8, 1, DARK), i.line(8, 11, 12.5, 11, 1, DARK)),
    "Paste": lambda i: (i.rect(2, 2.5, 13, 15, (170, 120, 60), 0.8), i.rect(5, 1, 10, 4, GREY, 0.5),
                        i.rect(6, 6, 14.5, 15, LIGHT, 0.5)),
    "Find": lambda i: (i.ring(6.5, 6.5, 5.3, 3.6, BLUE), i.line(10.3, 10.3, 14.5, 14.5, 2.6, DARK)),
    "ApplyShaders": lambda i: (i.circle(8, 8, 7, GREEN), i.poly([(5.5, 4), (12.5, 8), (5.5, 12)], LIGHT)),
    "Preferences": lambda i: (i.ring(8, 8, 6.8, 2.3, GREY),
                              [i.line(8, 8, 8 + 7.5 * dx, 8 + 7.5 * dy, 2.6, GREY) for dx, dy in
                               [(1, 0), (-1, 0), (0, 1), (0, -1), (.7, .7), (-.7, .7), (.7, -.7), (-.7, -.7)]]),
    "Sensitivity": lambda i: ([i.rect(1.5 + 3.3 * n, 13 - 2.8 * n, 3.8 + 3.3 * n, 14.5, BLUE, 0.4) for n in range(4)]),
}

# The sizes the window uses: 24 pixels on the tool bar, 16 in the toolbar frames.
SIZES = {"OpenFile": (16, 24), "SaveFile": (16, 24), "Close": (16, 24), "SaveAll": (16,), "ReloadKIV": (24,),
         "FitSelected": (16,), "FitAll": (16,), "HideAll": (16,), "UnhideAll": (16,), "AddMaterial": (24,),
         "AssignMaterial": (24,), "DeleteMaterial": (24,), "Select": (16,), "Pan": (16,), "Rotate": (16,),
         "Zoom": (16,), "RotateAroundSelected": (16,), "PlayPause": (16,), "Undo": (16,), "Redo": (16,),
         "Cut": (16,), "Copy": (16,), "Paste": (16,), "Find": (16,), "ApplyShaders": (24,),
         "Preferences": (24,), "Sensitivity": (16,)}


def scene_tab(i):
    i.poly([(8, 1.5), (14.5, 5), (8, 8.5), (1.5, 5)], (120, 170, 235))
    i.poly([(1.5, 5), (8, 8.5), (8, 15), (1.5, 11.5)], BLUE)
    i.poly([(14.5, 5), (8, 8.5), (8, 15), (14.5, 11.5)], (40, 85, 160))


def editor_tab(i):
    i.rect(2, 1, 14, 15, LIGHT, 0.8)
    for n, w in enumerate([9, 6, 8, 5]):
        i.line(4, 4 + 2.6 * n, 4 + w, 4 + 2.6 * n, 1.2, BLUE if n % 2 == 0 else DARK)


def app_icon(i):
    i.rect(0.5, 0.5, 15.5, 15.5, (28, 32, 44), 3)
    scene_tab_inner(i)


def scene_tab_inner(i):
    i.poly([(8, 3), (13, 5.7), (8, 8.4), (3, 5.7)], (130, 180, 245))
    i.poly([(3, 5.7), (8, 8.4), (8, 13.5), (3, 10.8)], BLUE)
    i.poly([(13, 5.7), (8, 8.4), (8, 13.5), (13, 10.8)], (40, 85, 160))


def banner():
    # 600 x 155: the about box takes its top 600 x 90 as the banner and the
    # 240 x 65 below it on the left as the logo.
    c = shared.Canvas(600, 155)
    c.fill(lambda x, y: True, (18, 20, 28))
    c.fill(lambda x, y: y < 90 and x + 0.8 * y > 330, (30, 50, 95), box=(250, 0, 600, 90))
    c.fill(lambda x, y: y < 90 and x + 0.8 * y > 460, (45, 85, 160), box=(380, 0, 600, 90))
    for n in range(5):
        c.fill(circle(470 + 28 * n, 45, 9 + 2 * n), (120 + 25 * n, 170, 240), alpha=0.5, box=(430, 0, 600, 90))
    # Logo: a cube and a bar under it.
    k = 4.0
    poly = lambda pts: polygon([(20 + k * x, 90 + k * (y - 1)) for x, y in pts])
    c.fill(poly([(8, 3), (13, 5.7), (8, 8.4), (3, 5.7)]), (130, 180, 245), box=(20, 90, 90, 155))
    c.fill(poly([(3, 5.7), (8, 8.4), (8, 13.5), (3, 10.8)]), BLUE, box=(20, 90, 90, 155))
    c.fill(poly([(13, 5.7), (8, 8.4), (8, 13.5), (13, 10.8)]), (40, 85, 160), box=(20, 90, 90, 155))
    c.fill(rounded_rect(90, 112, 230, 126, 6), (60, 120, 210), box=(88, 110, 232, 128))
    shared.HERE = HERE
    c.save("MOXKalmir.png")


def main():
    only = set(sys.argv[1:])
    for name, sizes in SIZES.items():
        for size in sizes:
            file = "%s_%d.png" % (name, size)
            if not only or file in only:
                draw(file, size, ICONS[name])
    draw("NO_ICON_16.png", 16, scene_tab)
    draw("NO_ICON-editor.png", 16, editor_tab)
    if not only or "MOXKalmir_256.png" in only:
        draw("MOXKalmir_256.png", 256, app_icon)
    if not only or "MOXKalmir.png" in only:
        banner()


if __name__ == "__main__":
    main()
