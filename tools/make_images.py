#!/usr/bin/env python3
"""Draws the program's built-in images and the sample skins' pictures.

Standard library only. Run from the repository root:
    python3 tools/make_images.py
Writes resources/images/{face.bmp,bar.bmp,icon.png}, the program icon in the hicolor sizes
under resources/icons/hicolor/ and the pictures of the sample skins under
resources/program/skin/. BMPs are 24-bit, bottom-up, the way every reader takes them.
"""

import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SS = 4  # samples per pixel along each axis, for smooth edges


def hexrgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Canvas:
    """Straight RGBA floats; shapes are drawn with per-pixel coverage from supersampling."""

    def __init__(self, width, height, fill=(0, 0, 0), alpha=1.0):
        self.w, self.h = width, height
        self.px = [[list(fill) + [alpha] for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, color, a):
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y][x]
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (color[i] * a + p[i] * p[3] * (1 - a)) / out_a
        p[3] = out_a

    def shade(self, inside, color_at, alpha=1.0, box=None):
        """inside(x, y) -> bool on sample points; color_at(x, y) -> rgb at the pixel centre."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if hits:
                    self.blend(x, y, color_at(x + 0.5, y + 0.5), alpha * hits / (SS * SS))

    def rect(self, x0, y0, x1, y1, color_at, alpha=1.0):
        self.shade(lambda x, y: x0 <= x < x1 and y0 <= y < y1, as_fn(color_at), alpha,
                   (int(x0), int(y0), int(math.ceil(x1)), int(math.ceil(y1))))

    def round_rect(self, x0, y0, x1, y1, r, color_at, alpha=1.0):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.shade(inside, as_fn(color_at), alpha,
                   (int(x0), int(y0), int(math.ceil(x1)), int(math.ceil(y1))))

    def ring_rect(self, x0, y0, x1, y1, r, width, color_at, alpha=1.0):
        """The outline of a rounded rectangle, width pixels inwards."""
        def in_rr(x, y, a0, b0, a1, b1, rr):
            if not (a0 <= x < a1 and b0 <= y < b1):
                return False
            cx = min(max(x, a0 + rr), a1 - rr)
            cy = min(max(y, b0 + rr), b1 - rr)
            return (x - cx) ** 2 + (y - cy) ** 2 <= rr * rr
        d = width
        self.shade(lambda x, y: in_rr(x, y, x0, y0, x1, y1, r)
                   and not in_rr(x, y, x0 + d, y0 + d, x1 - d, y1 - d, max(r - d, 0)),
                   as_fn(color_at), alpha,
                   (int(x0), int(y0), int(math.ceil(x1)), int(math.ceil(y1))))

    def circle(self, cx, cy, r, color_at, alpha=1.0):
        self.shade(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, as_fn(color_at), alpha,
                   (int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2))

    def polygon(self, points, color_at, alpha=1.0):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.shade(inside, as_fn(color_at), alpha,
                   (int(min(xs)), int(min(ys)), int(max(xs)) + 2, int(max(ys)) + 2))

    def crop(self, x0, y0, x1, y1):
        out = Canvas(x1 - x0, y1 - y0)
        out.px = [row[x0:x1] for row in self.px[y0:y1]]
        return out

    def rgb_bytes(self, row):
        return bytes(max(0, min(255, int(round(c * 255)))) for p in row for c in p[:3])

    def save_bmp(self, path):
        stride = (self.w * 3 + 3) & ~3
        rows = []
        for y in range(self.h - 1, -1, -1):
            data = bytes(b for p in self.px[y] for b in
                         (clamp8(p[2]), clamp8(p[1]), clamp8(p[0])))
            rows.append(data + b"\0" * (stride - len(data)))
        pixels = b"".join(rows)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(pixels),
                           2835, 2835, 0, 0)
        write(path, header + info + pixels)

    def save_png(self, path):
        raw = b"".join(b"\0" + bytes(b for p in row for b in
                                     (clamp8(p[0]), clamp8(p[1]), clamp8(p[2]), clamp8(p[3])))
                       for row in self.px)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        write(path, png)


def clamp8(c):
    return max(0, min(255, int(round(c * 255))))


def as_fn(color):
    return color if callable(color) else (lambda x, y: color)


def vgrad(y0, y1, top, bottom):
    top, bottom = hexrgb(top), hexrgb(bottom)
    return lambda x, y: mix(top, bottom, min(max((y - y0) / max(y1 - y0, 1e-6), 0), 1))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_text(path, lines):
    """position.txt: code page 932 with CR LF line ends."""
    write(path, "".join(line + "\r\n" for line in lines).encode("cp932"))


def frame(c, w, h, border, highlight):
    c.rect(0, 0, w, 1, border)
    c.rect(0, h - 1, w, h, border)
    c.rect(0, 0, 1, h, border)
    c.rect(w - 1, 0, w, h, border)
    c.rect(1, 1, w - 1, 2, highlight, 0.8)
    c.rect(1, 1, 2, h - 1, highlight, 0.5)


def trough(c, x, y, w, h, shadow):
    """A soft sunken rim around the bar's frame."""
    c.round_rect(x - 2, y - 2, x + w + 2, y + h + 2, 3, hexrgb(shadow), 0.25)
    c.round_rect(x - 1, y - 1, x + w + 1, y + h + 1, 2, hexrgb(shadow), 0.35)


def rows(c, x0, x1, ys, color, alpha):
    """Dotted guide lines under the text rows."""
    for y in ys:
        for x in range(x0, x1, 2):
            c.blend(x, y, hexrgb(color), alpha)


def built_in_face():
    w, h = 150, 92
    c = Canvas(w, h)
    c.rect(0, 0, w, h, vgrad(0, h, "#f7fafc", "#d9e5ee"))
    # A faint lighter panel behind the three text rows.
    c.round_rect(4, 4, w - 4, 55, 4, hexrgb("#ffffff"), 0.55)
    c.ring_rect(4, 4, w - 4, 55, 4, 1, hexrgb("#b7c8d6"), 0.6)
    rows(c, 10, w - 8, (22, 38), "#9fb4c5", 0.45)
    # Accent on the left edge, the battery's green.
    c.round_rect(1.5, 8, 3.5, 52, 1, vgrad(8, 52, "#5cc46a", "#2f8f3d"))
    trough(c, 8, 70, 137, 17, "#5f7a90")
    frame(c, w, h, hexrgb("#7f96aa"), hexrgb("#ffffff"))
    return c


def green_bar():
    w, h = 140, 20
    c = Canvas(w, h)
    # Shown cut to 17 rows: the shading is laid out on those.
    c.rect(0, 0, w, h, vgrad(0, 17, "#7fd486", "#2c8a35"))
    c.rect(0, 1, w, 7, vgrad(1, 7, "#e6fbe7", "#9ce3a2"), 0.55)
    c.rect(0, 0, w, 1, hexrgb("#bff0c3"), 0.8)
    c.rect(0, 16, w, 17, hexrgb("#1f6a27"), 0.8)
    for x in range(11, w, 12):  # cell gaps
        c.rect(x, 1, x + 1, 16, hexrgb("#1f6a27"), 0.35)
        c.rect(x + 1, 1, x + 2, 16, hexrgb("#ffffff"), 0.18)
    return c


def icon(size=32):
    """The battery icon, drawn on a 32-unit grid and scaled to size pixels (the hand-drawn
    resources/icons/tovarin.svg is the same picture)."""
    k = size / 32.0
    c = Canvas(size, size, fill=(0, 0, 0), alpha=0.0)

    def rr(x0, y0, x1, y1, r, color, alpha=1.0):
        c.round_rect(x0 * k, y0 * k, x1 * k, y1 * k, r * k, color, alpha)

    outline = hexrgb("#2b3a48")
    # Body and terminal.
    rr(1.5, 8.5, 27.5, 25.5, 3.5, outline)
    rr(27, 13, 30.5, 21, 1.2, outline)
    rr(3.5, 10.5, 25.5, 23.5, 2, hexrgb("#f2f6f9"))
    # Charge, three quarters full, in the bar's green.
    rr(5, 12, 20, 22, 1.2, vgrad(12 * k, 22 * k, "#7fd486", "#2c8a35"))
    c.rect(5 * k, 12.5 * k, 20 * k, 15.5 * k, hexrgb("#ffffff"), 0.35)
    for x in (9.75, 14.75):
        c.rect(x * k, 12 * k, (x + 0.75) * k, 22 * k, hexrgb("#1f6a27"), 0.45)
    # Gloss on the case.
    rr(3.5, 10.5, 25.5, 12, 1, hexrgb("#ffffff"), 0.4)
    return c


# The sizes of the program icon in the hicolor theme.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def night_skin(folder):
    w, h = 180, 100
    c = Canvas(w, h)
    c.rect(0, 0, w, h, vgrad(0, h, "#23305a", "#0c1226"))
    # Stars where no text goes, and a crescent moon at the top right.
    for (x, y, r, a) in ((140, 44, 0.7, 0.9), (165, 50, 0.6, 0.7), (128, 8, 0.5, 0.6),
                         (172, 36, 0.8, 0.8), (150, 58, 0.5, 0.6), (6, 60, 0.6, 0.6),
                         (176, 66, 0.5, 0.5), (135, 30, 0.5, 0.5), (4, 30, 0.5, 0.5),
                         (158, 34, 0.5, 0.6)):
        c.circle(x, y, r, hexrgb("#fff8dc"), a)
    c.circle(160, 18, 10, hexrgb("#3a4b80"), 0.35)  # halo
    moon_color = vgrad(9, 27, "#fff6c8", "#f0d27a")
    c.shade(lambda x, y: (x - 160) ** 2 + (y - 18) ** 2 <= 64
            and (x - 164) ** 2 + (y - 15) ** 2 > 49, moon_color, 1.0, (150, 8, 170, 28))
    # A quiet line between the text and the bar.
    for x in range(10, 150, 2):
        c.blend(x, 57, hexrgb("#8fa4e0"), 0.35)
    trough(c, 12, 74, 137, 17, "#000000")
    frame(c, w, h, hexrgb("#0a0f1f"), hexrgb("#5a6ea8"))
    c.save_bmp(os.path.join(folder, "face.bmp"))

    bar = Canvas(140, 20)
    bar.rect(0, 0, 140, 20, vgrad(0, 17, "#7fe3ff", "#1f6fc4"))
    bar.rect(0, 1, 140, 7, vgrad(1, 7, "#e8fbff", "#8fdcff"), 0.5)
    bar.rect(0, 0, 140, 1, hexrgb("#d0f6ff"), 0.9)
    bar.rect(0, 16, 140, 17, hexrgb("#14407a"), 0.9)
    bar.save_bmp(os.path.join(folder, "progressbar.bmp"))

    # Pale blue-white text: 0xBBGGRR.
    write_text(os.path.join(folder, "position.txt"), [
        "PowerSource=10,10",
        "BatteryStatus=10,26",
        "BatteryTime=10,42",
        "ProgressBar=12,61",
        "ProgressBarColor=C46F1F",
        "FontColor=FFEEE6",
    ])


def flower(c, cx, cy, r, petal, centre):
    for i in range(5):
        a = -math.pi / 2 + i * 2 * math.pi / 5
        c.circle(cx + math.cos(a) * r * 0.55, cy + math.sin(a) * r * 0.55, r * 0.48,
                 hexrgb(petal), 0.85)
    c.circle(cx, cy, r * 0.22, hexrgb(centre))


def sakura_skin(folder):
    w, h = 160, 96
    c = Canvas(w, h)
    c.rect(0, 0, w, h, vgrad(0, h, "#fff6f8", "#f7d9e3"))
    c.round_rect(4, 4, w - 4, 54, 5, hexrgb("#ffffff"), 0.5)
    c.ring_rect(4, 4, w - 4, 54, 5, 1, hexrgb("#e7b3c4"), 0.7)
    flower(c, 146, 17, 10, "#f6a8c0", "#d9577f")
    flower(c, 137, 33, 5, "#f9c4d4", "#d9577f")
    for (x, y, r) in ((150, 42, 1.6), (128, 45, 1.2), (152, 62, 1.4), (6, 62, 1.2)):
        c.circle(x, y, r, hexrgb("#f4a0bb"), 0.6)
    rows(c, 10, 126, (24, 40), "#d894ab", 0.45)
    trough(c, 10, 72, 137, 17, "#a0566f")
    frame(c, w, h, hexrgb("#c98aa0"), hexrgb("#ffffff"))
    c.save_bmp(os.path.join(folder, "face.bmp"))

    # Dark plum text: 0xBBGGRR; the bar is the built-in one.
    write_text(os.path.join(folder, "position.txt"), [
        "FontColor=3C1E5A",
        "PowerSource=10,10",
        "BatteryStatus=10,26",
        "BatteryTime=10,42",
        "ProgressBar=10,59",
    ])


def main():
    images = os.path.join(ROOT, "resources", "images")
    built_in_face().save_bmp(os.path.join(images, "face.bmp"))
    green_bar().save_bmp(os.path.join(images, "bar.bmp"))
    icon().save_png(os.path.join(images, "icon.png"))
    hicolor = os.path.join(ROOT, "resources", "icons", "hicolor")
    for size in ICON_SIZES:
        icon(size).save_png(os.path.join(hicolor, "%dx%d" % (size, size), "apps", "tovarin.png"))
    skins = os.path.join(ROOT, "resources", "program", "skin")
    night_skin(os.path.join(skins, "night"))
    sakura_skin(os.path.join(skins, "sakura"))


if __name__ == "__main__":
    main()
