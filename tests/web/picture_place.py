#!/usr/bin/python3
"""Where the screen's 640x350 picture stands in a window or on the page.

The window back end and the page show the picture in the 4:3 shape of the
display the screen was made for, as the largest 4:3 rectangle that fits,
its other side rounded to the nearest pixel; the window shows it instead
with square pixels, 640x350 times the largest whole number that fits, when
asked to. Centred, with black borders, in all cases (an odd border's extra
pixel goes to the right or the bottom).

Used from the shell by the window's real-client test:
  picture_place.py place "W H BOX_W BOX_H BOX_X BOX_Y" "W H BOX_W BOX_H BOX_X BOX_Y"
    the picture's place "W H X Y" in a window from the lit boxes of the
    window's picture and of the screen's (see place_from_lit_boxes);
    status 1 when the window cannot be showing the screen
  picture_place.py cells "BOX_WxBOX_H+BOX_X+BOX_Y"
    the text rows and columns a box of screen pixels (1 px off, as a lit
    box is) covers
"""

import sys

SCREEN_WIDTH, SCREEN_HEIGHT = 640, 350
CELL_WIDTH, CELL_HEIGHT = 8, 14


def four_three(width, height):
    """The largest 4:3 rectangle in width x height, as (width, height)."""
    if width * 3 <= height * 4:
        return width, (width * 3 * 2 + 4) // 8
    return (height * 4 * 2 + 3) // 6, height


def whole_multiple(width, height):
    """The screen times the largest whole number that fits, or None."""
    k = min(width // SCREEN_WIDTH, height // SCREEN_HEIGHT)
    return (SCREEN_WIDTH * k, SCREEN_HEIGHT * k) if k >= 1 else None


def centred(width, height, picture):
    """The top left corner of a picture centred in width x height."""
    return (width - picture[0]) // 2, (height - picture[1]) // 2


def place_from_lit_boxes(seen, lit):
    """The picture's place (W, H, X, Y) in a window, or None.

    `seen` and `lit` are the sizes and the boxes of the non-black pixels of
    the window and of the screen, each (W, H, BOX_W, BOX_H, BOX_X, BOX_Y)
    with the box 1 px off (measured with a black border of 1 px added). The
    place is whichever of the two shapes puts the screen's lit box onto the
    window's within 2 px; when neither does (a window of a size no rule
    gives), it is worked out from the two lit boxes alone."""
    width, height = seen[0], seen[1]
    if min(seen[2], seen[3], lit[2], lit[3]) <= 2:
        return None
    # First and last lit pixel, in the window and on the screen.
    x0, y0 = seen[4] - 1, seen[5] - 1
    x1, y1 = x0 + seen[2] - 1, y0 + seen[3] - 1
    u0, v0 = lit[4] - 1, lit[5] - 1
    u1, v1 = u0 + lit[2] - 1, v0 + lit[3] - 1
    shapes = [whole_multiple(width, height), four_three(width, height)]
    for picture in filter(None, shapes):
        px, py = centred(width, height, picture)
        sx, sy = picture[0] / SCREEN_WIDTH, picture[1] / SCREEN_HEIGHT
        if (abs(px + u0 * sx - x0) <= 2 and abs(px + (u1 + 1) * sx - 1 - x1) <= 2 and
                abs(py + v0 * sy - y0) <= 2 and abs(py + (v1 + 1) * sy - 1 - y1) <= 2):
            return picture[0], picture[1], px, py
    sx, sy = (x1 - x0 + 1) / (u1 - u0 + 1), (y1 - y0 + 1) / (v1 - v0 + 1)
    px, py = x0 - u0 * sx, y0 - v0 * sy
    if px < -0.5 or py < -0.5 or sx < 0.5 or sy < 0.5:
        return None
    return (int(SCREEN_WIDTH * sx + 0.5), int(SCREEN_HEIGHT * sy + 0.5), int(px + 0.5),
            int(py + 0.5))


def cells_of_box(width, height, x, y):
    """The text rows and columns, from 1, that a box of screen pixels 1 px
    off covers: ((first row, last row), (first column, last column))."""
    x, y = x - 1, y - 1
    return ((y // CELL_HEIGHT + 1, (y + height - 1) // CELL_HEIGHT + 1),
            (x // CELL_WIDTH + 1, (x + width - 1) // CELL_WIDTH + 1))


def _numbers(text):
    return [int(n) for n in text.split()]


def main(args):
    if len(args) == 3 and args[0] == "place":
        place = place_from_lit_boxes(_numbers(args[1]), _numbers(args[2]))
        if place is None:
            return 1
        print("%d %d %d %d" % place)
        return 0
    if len(args) == 2 and args[0] == "cells":
        parts = args[1].replace("x", " ").replace("+", " ").split()
        if len(parts) != 4:
            print("somewhere")
            return 0
        rows, columns = cells_of_box(*(int(p) for p in parts))
        print("rows %d-%d, columns %d-%d" % (rows + columns))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
