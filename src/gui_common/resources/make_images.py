#!/usr/bin/env python3
"""Draws the shared GUI library's images (PNG, RGBA) into this folder.

Pure Python (zlib only): every shape is sampled 4x4 per pixel for smooth
edges. Run it again after changing a drawing; the PNGs are committed.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4


class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, inside, colour, alpha=1.0, box=None):
        """Blends `colour` over every pixel by the share of its samples inside."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        r, g, b = [c / 255.0 for c in colour]
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SAMPLES * SAMPLES)
                p = self.px[y * self.w + x]
                out_a = a + p[3] * (1 - a)
                for i, c in enumerate((r, g, b)):
                    p[i] = (c * a + p[i] * p[3] * (1 - a)) / out_a if out_a else 0
                p[3] = out_a

    def save(self, name):
        rows = bytearray()
        for y in range(self.h):
            rows.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                rows.extend(int(round(max(0.0, min(1.0, v)) * 255)) for v in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
        png += chunk(b"IEND", b"")
        with open(os.path.join(HERE, name), "wb") as handle:
            handle.write(png)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def segment(ax, ay, bx, by, width):
    """A line from a to b with round caps."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9
    half2 = (width / 2.0) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def both(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def loader():
    """12 frames of 48x48 in one row: a ring of dots whose bright head turns clockwise."""
    frame, count = 48, 12
    canvas = Canvas(frame * count, frame)
    for f in range(count):
        ox = f * frame
        for k in range(count):
            angle = 2 * math.pi * k / count - math.pi / 2
            cx = ox + 24 + 16 * math.cos(angle)
            cy = 24 + 16 * math.sin(angle)
            age = (f - k) % count
            alpha = max(0.15, 1.0 - age / 9.0)
            radius = 3.6 if age == 0 else 3.0
            canvas.fill(circle(cx, cy, radius), (66, 139, 202), alpha, (cx - 5, cy - 5, cx + 5, cy + 5))
    canvas.save("loader.png")


def feedback():
    """A speech bubble with three dots, 24x24."""
    canvas = Canvas(24, 24)
    blue = (52, 126, 222)
    canvas.fill(rounded_rect(1.5, 2.5, 22.5, 17.5, 4), blue)
    canvas.fill(polygon([(6, 16), (12, 16), (5, 22.5)]), blue)
    for cx in (7.5, 12, 16.5):
        canvas.fill(circle(cx, 10, 1.8), (255, 255, 255))
    canvas.save("Feedback_24.png")


FRAME = (190, 190, 190)
ACCENT = (104, 33, 122)
PRESSED = (150, 70, 170)
DISABLED = (90, 90, 90)


def checkbox(state, mode):
    canvas = Canvas(18, 18)
    border = DISABLED if mode == "disabled" else (PRESSED if mode == "pressed" else FRAME)
    fill = DISABLED if mode == "disabled" else (PRESSED if mode == "pressed" else ACCENT)
    canvas.fill(both(rounded_rect(1, 1, 17, 17, 3), rounded_rect(2.5, 2.5, 15.5, 15.5, 2)), border)
    mark = (150, 150, 150) if mode == "disabled" else (255, 255, 255)
    if state == "checked":
        canvas.fill(rounded_rect(2.5, 2.5, 15.5, 15.5, 2), fill)
        canvas.fill(segment(5, 9.5, 8, 12.5, 2.2), mark)
        canvas.fill(segment(8, 12.5, 13.2, 5.8, 2.2), mark)
    elif state == "indeterminate":
        canvas.fill(rounded_rect(2.5, 2.5, 15.5, 15.5, 2), fill)
        canvas.fill(segment(5, 9, 13, 9, 2.4), mark)
    suffix = "" if mode == "normal" else "_" + mode
    canvas.save("darkTheme_icon_checkbox_%s%s.png" % (state, suffix))


def radiobutton(state, mode):
    canvas = Canvas(18, 18)
    border = DISABLED if mode == "disabled" else (PRESSED if mode == "pressed" else FRAME)
    canvas.fill(ring(9, 9, 8, 6.5), border)
    if state == "checked":
        dot = (150, 150, 150) if mode == "disabled" else (PRESSED if mode == "pressed" else (255, 255, 255))
        canvas.fill(circle(9, 9, 3.8), dot)
    suffix = "" if mode == "normal" else "_" + mode
    canvas.save("darkTheme_icon_radiobutton_%s%s.png" % (state, suffix))


def dock_buttons():
    close = Canvas(16, 16)
    close.fill(segment(4, 4, 12, 12, 2), (230, 230, 230))
    close.fill(segment(12, 4, 4, 12, 2), (230, 230, 230))
    close.save("darkTheme_icon_close.png")
    undock = Canvas(16, 16)
    undock.fill(both(rounded_rect(5, 2, 14, 11, 1), rounded_rect(6.5, 3.5, 12.5, 9.5, 0.5)), (230, 230, 230))
    undock.fill(both(rounded_rect(2, 5, 11, 14, 1), rounded_rect(3.5, 6.5, 9.5, 12.5, 0.5)), (230, 230, 230))
    undock.save("darkTheme_icon_undock.png")


def branches():
    grey = (110, 110, 110)
    c = 8.5  # the centre of pixel 8: a one-pixel line covers whole pixels
    vline = Canvas(18, 18)
    vline.fill(segment(c, -1, c, 19, 1), grey)
    vline.save("darkTheme_icon_vline.png")
    more = Canvas(18, 18)
    more.fill(segment(c, -1, c, 19, 1), grey)
    more.fill(segment(c, c, 19, c, 1), grey)
    more.save("darkTheme_icon_branch_more.png")
    end = Canvas(18, 18)
    end.fill(segment(c, -1, c, c, 1), grey)
    end.fill(segment(c, c, 19, c, 1), grey)
    end.save("darkTheme_icon_branch_end.png")
    closed = Canvas(18, 18)
    closed.fill(polygon([(6.5, 4.5), (13, 9), (6.5, 13.5)]), (200, 200, 200))
    closed.save("darkTheme_icon_branch_closed.png")
    opened = Canvas(18, 18)
    opened.fill(polygon([(4.5, 6.5), (13.5, 6.5), (9, 13)]), (200, 200, 200))
    opened.save("darkTheme_icon_branch_open.png")


def main():
    loader()
    feedback()
    for state in ("checked", "unchecked", "indeterminate"):
        for mode in ("normal", "pressed", "disabled"):
            checkbox(state, mode)
    for state in ("checked", "unchecked"):
        for mode in ("normal", "pressed", "disabled"):
            radiobutton(state, mode)
    dock_buttons()
    branches()


if __name__ == "__main__":
    main()
