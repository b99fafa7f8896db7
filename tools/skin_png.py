"""A tiny RGBA canvas with anti-aliased shapes and a PNG writer (zlib + struct only).

Used by skin_images.py to draw the skin's images at build time. Shapes are given in 1x pixels; a
canvas made with a scale (1.5, 2) holds that many more pixels per unit, so each scale is drawn
sharp rather than enlarged.
"""
import math
import struct
import zlib


def rgba(hex_color, alpha=255):
    """'#RRGGBB' -> (r, g, b, a)."""
    h = hex_color.lstrip('#')
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), alpha)


class Canvas:
    SAMPLES = 4  # per axis, for anti-aliasing

    def __init__(self, width, height, scale=1):
        self.scale = scale
        self.width = int(round(width * scale))
        self.height = int(round(height * scale))
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.width * self.height)]  # premultiplied floats

    def blend(self, x, y, color, coverage):
        if coverage <= 0 or x < 0 or y < 0 or x >= self.width or y >= self.height:
            return
        a = color[3] / 255.0 * coverage
        p = self.pixels[y * self.width + x]
        for i in range(3):
            p[i] = color[i] / 255.0 * a + p[i] * (1 - a)
        p[3] = a + p[3] * (1 - a)

    def fill(self, inside, color, box=None):
        """Fills the convex region where inside(fx, fy) is true (float coordinates in 1x pixels)."""
        s = self.scale
        x0, y0, x1, y1 = [v * s for v in box] if box else (0, 0, self.width, self.height)
        n = self.SAMPLES
        offsets = [(i + 0.5) / n for i in range(n)]
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                # A pixel whose four corners lie in a convex region lies in it whole.
                if all(inside((x + cx) / s, (y + cy) / s) for cx, cy in ((0, 0), (1, 0), (0, 1), (1, 1))):
                    self.blend(x, y, color, 1.0)
                    continue
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if inside((x + ox) / s, (y + oy) / s):
                            hits += 1
                if hits:
                    self.blend(x, y, color, hits / (n * n))

    def round_rect(self, x0, y0, x1, y1, radius, color):
        r = min(radius, (x1 - x0) / 2.0, (y1 - y0) / 2.0)

        def inside(fx, fy):
            if fx < x0 or fx > x1 or fy < y0 or fy > y1:
                return False
            cx = min(max(fx, x0 + r), x1 - r)
            cy = min(max(fy, y0 + r), y1 - r)
            return (fx - cx) ** 2 + (fy - cy) ** 2 <= r * r
        self.fill(inside, color, (x0, y0, x1, y1))

    def round_frame(self, x0, y0, x1, y1, radius, width, border, inner):
        self.round_rect(x0, y0, x1, y1, radius, border)
        self.round_rect(x0 + width, y0 + width, x1 - width, y1 - width, max(0, radius - width), inner)

    def circle(self, cx, cy, r, color):
        self.fill(lambda fx, fy: (fx - cx) ** 2 + (fy - cy) ** 2 <= r * r, color, (cx - r, cy - r, cx + r, cy + r))

    def line(self, ax, ay, bx, by, width, color):
        """A segment with round caps."""
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1.0
        half = width / 2.0

        def inside(fx, fy):
            t = max(0.0, min(1.0, ((fx - ax) * dx + (fy - ay) * dy) / length2))
            px, py = ax + t * dx, ay + t * dy
            return (fx - px) ** 2 + (fy - py) ** 2 <= half * half
        box = (min(ax, bx) - half, min(ay, by) - half, max(ax, bx) + half, max(ay, by) + half)
        self.fill(inside, color, box)

    def polygon(self, points, color):
        def inside(fx, fy):
            c = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > fy) != (yj > fy) and fx < (xj - xi) * (fy - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.fill(inside, color, (min(xs), min(ys), max(xs), max(ys)))

    def soft_shadow(self, inset, radius, blur, color):
        """A rounded rectangle shadow fading over `blur` pixels outside the inset rectangle."""
        s = self.scale
        x0, y0, x1, y1 = inset, inset, self.width / s - inset, self.height / s - inset
        for y in range(self.height):
            for x in range(self.width):
                fx, fy = (x + 0.5) / s, (y + 0.5) / s
                cx = min(max(fx, x0 + radius), x1 - radius)
                cy = min(max(fy, y0 + radius), y1 - radius)
                d = math.hypot(fx - cx, fy - cy) - radius
                if d <= 0:
                    a = 1.0
                else:
                    a = max(0.0, 1.0 - d / blur) ** 2
                self.blend(x, y, color, a)

    def rgba_rows(self):
        """The pixels as rows of straight (not premultiplied) 8-bit RGBA tuples."""
        rows = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                if a > 0:
                    row.append((min(255, round(r / a * 255)), min(255, round(g / a * 255)),
                                min(255, round(b / a * 255)), min(255, round(a * 255))))
                else:
                    row.append((0, 0, 0, 0))
            rows.append(row)
        return rows

    def png(self):
        """The canvas as a PNG file: indexed (palette with alpha) when it has at most 256 colours, as
        the skin's shapes do, which takes a fifth less room than RGBA; lossless either way."""
        rows = self.rgba_rows()
        colours = sorted(set(p for row in rows for p in row))

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data +
                    struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
        if len(colours) > 256:
            raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in rows)
            header = struct.pack('>IIBBBBB', self.width, self.height, 8, 6, 0, 0, 0)
            return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                    chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
        index = {c: i for i, c in enumerate(colours)}
        bits = next(b for b in (1, 2, 4, 8) if len(colours) <= 1 << b)
        raw = bytearray()
        for row in rows:
            raw.append(0)  # no filter
            acc = filled = 0
            for p in row:
                acc = (acc << bits) | index[p]
                filled += bits
                if filled == 8:
                    raw.append(acc)
                    acc = filled = 0
            if filled:
                raw.append(acc << (8 - filled))
        header = struct.pack('>IIBBBBB', self.width, self.height, bits, 3, 0, 0, 0)
        palette = b''.join(bytes(c[:3]) for c in colours)
        alpha = bytes(c[3] for c in colours)
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'PLTE', palette) +
                chunk(b'tRNS', alpha) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))
