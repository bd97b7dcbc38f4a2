#!/usr/bin/env python3
"""Writes the Windows picture files from frames of the scene, given as raw 8-bit RGB.

    picture_files.py icon OUT.ico SIZE:FILE.rgb...   one image of each size, in 4, 8 and 32 bits
    picture_files.py bmp OUT.bmp WIDTHxHEIGHT FILE.rgb   a 24-bit Windows bitmap

scripts/make-pictures renders the frames and calls this. Everything here is plain arithmetic on
the pixels, so the same frames always give the same bytes.

The icon carries each size three times: 32 bits for Windows XP and later, 256 colours and 16
colours for the Windows 9x family and NT 4, which pick the deepest image the display can show and
cannot show the 32-bit kind at all. The frame fills the square and is opaque, so every AND mask is
empty and the alpha channel is 255 throughout.
"""
import struct
import sys

# The 16 colours of a 16-colour Windows display, in palette order.
VGA16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

# A 4 x 4 ordered dither of the brightness: with 16 colours the dim lines would otherwise all
# round to black. Scaling a colour keeps its hue, so the dots stay the lattice's colour.
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def read_rgb(path, width, height):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != width * height * 3:
        sys.exit(f"picture_files: {path} is not {width}x{height} RGB")
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def row_bytes(width, bits):
    return (width * bits + 31) // 32 * 4


def nearest(palette, colour):
    r, g, b = colour
    best, best_distance = 0, None
    for index, (pr, pg, pb) in enumerate(palette):
        distance = (pr - r) ** 2 + (pg - g) ** 2 + (pb - b) ** 2
        if best_distance is None or distance < best_distance:
            best, best_distance = index, distance
    return best


def median_cut(pixels, count):
    """At most COUNT colours for PIXELS: the boxes with the widest channel split at the median."""
    distinct = sorted(set(pixels))
    if len(distinct) <= count:
        return distinct
    boxes = [distinct]
    while len(boxes) < count:
        widest, channel, spread = None, 0, -1
        for b, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for c in range(3):
                values = [p[c] for p in box]
                if max(values) - min(values) > spread:
                    widest, channel, spread = b, c, max(values) - min(values)
        if widest is None:
            break
        box = sorted(boxes.pop(widest), key=lambda p: (p[channel], p))
        half = len(box) // 2
        boxes += [box[:half], box[half:]]
    palette = []
    for box in boxes:
        n = len(box)
        palette.append(tuple((sum(p[c] for p in box) + n // 2) // n for c in range(3)))
    return sorted(set(palette))


def indexed(pixels, width, height, bits):
    if bits == 4:
        palette = VGA16
        out = []
        for y in range(height):
            for x in range(width):
                scale = 1 + (BAYER4[y % 4][x % 4] - 7.5) / 16
                r, g, b = (min(255, round(v * scale)) for v in pixels[y * width + x])
                out.append(nearest(palette, (r, g, b)))
        return palette, out
    palette = median_cut(pixels, 256)
    lookup = {p: nearest(palette, p) for p in set(pixels)}
    return palette + [(0, 0, 0)] * (256 - len(palette)), [lookup[p] for p in pixels]


def icon_image(pixels, size, bits):
    """One icon image: header, palette, colour bits bottom up, an empty AND mask."""
    mask = bytes(row_bytes(size, 1) * size)
    stride = row_bytes(size, bits)
    rows = []
    if bits == 32:
        palette = []
        for y in range(size):
            row = bytearray()
            for r, g, b in pixels[y * size:(y + 1) * size]:
                row += bytes((b, g, r, 255))
            rows.append(bytes(row))
    else:
        palette, indices = indexed(pixels, size, size, bits)
        for y in range(size):
            line = indices[y * size:(y + 1) * size]
            if bits == 4:
                line = line + [0] * (len(line) % 2)
                row = bytes(line[i] << 4 | line[i + 1] for i in range(0, len(line), 2))
            else:
                row = bytes(line)
            rows.append(row + bytes(stride - len(row)))
    colour = b"".join(reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + table + colour + mask


def write_icon(out, frames):
    images = []
    for size, path in frames:
        pixels = read_rgb(path, size, size)
        for bits in (32, 8, 4):
            images.append((size, bits, icon_image(pixels, size, bits)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, bits, data in images:
        colours = 16 if bits == 4 else 0
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits,
                                 len(data), offset + len(body))
        body += data
    with open(out, "wb") as f:
        f.write(directory + body)


def write_bmp(out, width, height, path):
    pixels = read_rgb(path, width, height)
    stride = row_bytes(width, 24)
    rows = []
    for y in range(height):
        row = bytearray()
        for r, g, b in pixels[y * width:(y + 1) * width]:
            row += bytes((b, g, r))
        rows.append(bytes(row) + bytes(stride - len(row)))
    bits = b"".join(reversed(rows))
    # 2835 pixels per metre is 72 dpi, what most tools write; nothing reads it.
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    with open(out, "wb") as f:
        f.write(head + info + bits)


def main(argv):
    if len(argv) >= 3 and argv[0] == "icon":
        frames = []
        for item in argv[2:]:
            size, _, path = item.partition(":")
            frames.append((int(size), path))
        write_icon(argv[1], frames)
    elif len(argv) == 4 and argv[0] == "bmp":
        width, _, height = argv[2].partition("x")
        write_bmp(argv[1], int(width), int(height), argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
