"""Pictures as RGB bytes, and the comparison of a browser's picture with the renderer's.

Two rasterisers draw the same lines: WebGL in the browser (SwiftShader) and Mesa. They may place
a line a pixel apart and choose differently where lines cross, so the pictures are compared by
how much is lit, whether each lit pixel has a lit pixel of the other within one pixel, and the
values where both lit.
"""

import subprocess


def decode_png(data):
    """(width, height, RGB bytes rows top down) of PNG bytes, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", "png:-"], input=data,
                          capture_output=True, check=True).stdout.split()
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=data,
                         capture_output=True, check=True).stdout
    width, height = int(size[0]), int(size[1])
    if len(rgb) != width * height * 3:
        raise ValueError("picture of %dx%d decoded to %d bytes" % (width, height, len(rgb)))
    return width, height, rgb


def lit_rows(rgb, width, height):
    """Each row's lit pixels as an integer with one byte a pixel (1 lit, 0 dark)."""
    rows = []
    stride = width * 3
    for y in range(height):
        row = rgb[y * stride:(y + 1) * stride]
        flags = bytes(1 if row[x] | row[x + 1] | row[x + 2] else 0 for x in range(0, stride, 3))
        rows.append(int.from_bytes(flags, "big"))
    return rows


def near(rows, width):
    """Rows with every pixel within one pixel of a lit one marked."""
    mask = (1 << (8 * width)) - 1
    widened = [(r | (r << 8) | (r >> 8)) & mask for r in rows]
    result = []
    for y, row in enumerate(widened):
        above = widened[y - 1] if y > 0 else 0
        below = widened[y + 1] if y + 1 < len(widened) else 0
        result.append(row | above | below)
    return result


def compare(first, second):
    """Counts for two (width, height, rgb) pictures of one size."""
    width, height, a = first
    other_width, other_height, b = second
    if (width, height) != (other_width, other_height):
        raise ValueError("sizes differ: %dx%d and %dx%d" % (width, height, other_width,
                                                          other_height))
    lit_a, lit_b = lit_rows(a, width, height), lit_rows(b, width, height)
    near_a, near_b = near(lit_a, width), near(lit_b, width)
    counts = {"lit_first": 0, "lit_second": 0, "alone_first": 0, "alone_second": 0,
              "both": 0, "same": 0}
    for y in range(height):
        counts["lit_first"] += lit_a[y].bit_count()
        counts["lit_second"] += lit_b[y].bit_count()
        counts["alone_first"] += (lit_a[y] & ~near_b[y]).bit_count()
        counts["alone_second"] += (lit_b[y] & ~near_a[y]).bit_count()
        both = lit_a[y] & lit_b[y]
        if not both:
            continue
        flags = both.to_bytes(width, "big")
        base = y * width * 3
        for x in range(width):
            if flags[x]:
                counts["both"] += 1
                p = base + 3 * x
                counts["same"] += a[p:p + 3] == b[p:p + 3]
    return counts


def agreement_problems(counts):
    """What breaks the allowance (browser first, renderer second); empty when the two agree:
    lit pixels within 0.5 %, at most 0.2 % of either picture's lit pixels with no lit pixel of
    the other within one pixel, the same values on at least 95 % of the pixels both lit."""
    problems = []
    reference = counts["lit_second"]
    if reference == 0:
        return ["the renderer's picture is black"]
    if abs(counts["lit_first"] - reference) > 0.005 * reference:
        problems.append("lit pixels differ by more than 0.5 %")
    for side in ("first", "second"):
        if counts["alone_" + side] > 0.002 * counts["lit_" + side]:
            problems.append("over 0.2 %% of the %s picture's lit pixels have no lit pixel of "
                            "the other within one pixel" % side)
    if counts["same"] < 0.95 * counts["both"]:
        problems.append("under 95 % of the pixels both lit have the same values")
    return problems
