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


def light_icon():
    c = shared.Canvas(16, 16)
    for a, b, x, y in [(8, 0.5, 8, 3), (8, 13, 8, 15.5), (0.5, 8, 3, 8), (13, 8, 15.5, 8)]:
        c.fill(shared.segment(a, b, x, y, 1.4), (235, 180, 20))
    c.fill(shared.circle(8, 8, 4.5), (250, 215, 60))
    save(c, "Light_16.png")


def camera_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.rounded_rect(1, 5, 11, 13, 1), (70, 75, 90))
    c.fill(shared.polygon([(11, 8), (15.5, 5.5), (15.5, 12.5), (11, 10)]), (70, 75, 90))
    c.fill(shared.circle(6, 9, 2.2), (150, 190, 240))
    save(c, "Camera_16.png")


def object_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.polygon([(8, 1), (15, 4.5), (8, 8), (1, 4.5)]), (150, 200, 120))
    c.fill(shared.polygon([(1, 4.5), (8, 8), (8, 15), (1, 11.5)]), (90, 150, 70))
    c.fill(shared.polygon([(8, 8), (15, 4.5), (15, 11.5), (8, 15)]), (60, 120, 50))
    save(c, "Object_16.png")


def scene_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.rounded_rect(0.5, 1.5, 15.5, 14.5, 1.2), (60, 120, 210))
    c.fill(shared.polygon([(2, 13), (6.5, 6), (10, 11), (11.5, 9), (14, 13)]), (235, 238, 242))
    c.fill(shared.circle(11.5, 5, 1.6), (250, 215, 60))
    save(c, "Scene_16.png")


def dependency_chain_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.rounded_rect(0.5, 1, 6.5, 6, 1), (60, 120, 210))
    c.fill(shared.rounded_rect(9.5, 10, 15.5, 15, 1), (60, 170, 80))
    c.fill(shared.segment(3.5, 6, 3.5, 12.5, 1.4), (50, 55, 65))
    c.fill(shared.segment(3.5, 12.5, 9.5, 12.5, 1.4), (50, 55, 65))
    save(c, "DependencyChain_16.png")


def colour_property_icon():
    c = shared.Canvas(16, 16)
    c.fill(shared.circle(5.5, 6, 4), (205, 55, 50), alpha=0.85)
    c.fill(shared.circle(10.5, 6, 4), (60, 170, 80), alpha=0.85)
    c.fill(shared.circle(8, 10.5, 4), (60, 120, 210), alpha=0.85)
    save(c, "ColourProperty_16.png")


def other_property_icon():
    c = shared.Canvas(16, 16)
    for y in (4, 8, 12):
        c.fill(shared.circle(3, y, 1.3), (50, 55, 65))
        c.fill(shared.segment(6, y, 14.5, y, 1.5), (150, 155, 165))
    save(c, "OtherProperty_16.png")


if __name__ == "__main__":
    error_icon()
    warning_icon()
    material_icon()
    info_icon()
    light_icon()
    camera_icon()
    object_icon()
    scene_icon()
    dependency_chain_icon()
    colour_property_icon()
    other_property_icon()
