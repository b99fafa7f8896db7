#!/usr/bin/env python3
"""Writes the application icon (16, 32 and 48 px, 32-bit BMP entries) to the path given as argv[1].

The icon is drawn here rather than committed as a binary: a blue rounded square with a white "V".
"""
import struct
import sys


def pixel(x, y, n):
    # Rounded square with a soft border.
    r = n * 0.18
    cx = min(max(x + 0.5, r), n - r)
    cy = min(max(y + 0.5, r), n - r)
    inside = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r
    if not inside:
        return (0, 0, 0, 0)
    # A "V": two strokes from the top corners to the bottom centre.
    u, v = (x + 0.5) / n, (y + 0.5) / n
    stroke = 0.11
    top, bottom = 0.22, 0.80
    if top <= v <= bottom:
        t = (v - top) / (bottom - top)
        left = 0.22 + t * (0.5 - 0.22)
        right = 0.78 - t * (0.78 - 0.5)
        if abs(u - left) < stroke / 2 or abs(u - right) < stroke / 2:
            return (255, 255, 255, 255)
    g = int(120 + 80 * (1 - v))
    return (40, g, 230, 255)  # RGBA


def bmp_entry(n):
    header = struct.pack('<IiiHHIIiiII', 40, n, n * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(n)):  # bottom-up
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            rows.append(struct.pack('BBBB', b, g, r, a))
    mask_row = ((n + 31) // 32) * 4
    return header + b''.join(rows) + b'\0' * (mask_row * n)


def main():
    sizes = [16, 32, 48]
    images = [bmp_entry(n) for n in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, img in zip(sizes, images):
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(sys.argv[1], 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main()
