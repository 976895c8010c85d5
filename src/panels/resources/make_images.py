#!/usr/bin/env python3
"""Draws the scene panels' icons (PNG, RGBA) into this folder, with the shared
GUI library's canvas. Run it again after changing a drawing; the PNGs are committed."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "gui_common", "resources"))
import make_images as shared  # noqa: E402


def save(canvas, name):
    shared.HERE = HERE
    canvas.save(name)


def error_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.circle(8, 8, 7.5), (200, 40, 40))
    c.fill(shared.segment(5, 5, 11, 11, 2), (255, 255, 255))
    c.fill(shared.segment(11, 5, 5, 11, 2), (255, 255, 255))
    save(c, "Error_16.png")


def warning_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.polygon([(8, 0.5), (15.5, 15), (0.5, 15)]), (235, 180, 20))
    c.fill(shared.segment(8, 5, 8, 10, 2), (40, 30, 0))
    c.fill(shared.circle(8, 12.5, 1.1), (40, 30, 0))
    save(c, "Warning_16.png")


def material_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.circle(8, 8, 7), (60, 110, 200))
    c.fill(shared.circle(6, 6, 2.5), (200, 220, 255), alpha=0.8)
    save(c, "Material_16.png")


def info_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.circle(8, 8, 7.5), (40, 110, 210))
    c.fill(shared.circle(8, 4.5, 1.2), (255, 255, 255))
    c.fill(shared.segment(8, 7, 8, 12.5, 2), (255, 255, 255))
    save(c, "Info_16.png")


if __name__ == "__main__":
    error_icon()
    warning_icon()
    material_icon()
    info_icon()
