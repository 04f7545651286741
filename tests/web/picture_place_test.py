#!/usr/bin/python3
"""The place of the screen's picture in a window or on the page: the two
shapes' sizes at the rounding edges, and the place told from lit boxes."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture_place as pp  # noqa: E402

# The screen's lit box of the cases: columns 8-631, rows 14-335 (1 px off).
U0, V0, U1, V1 = 8, 14, 631, 335
LIT = (640, 350, U1 - U0 + 1, V1 - V0 + 1, U0 + 1, V0 + 1)


def seen_box(window, picture, corner):
    """The window's lit box when the screen stands at `corner` in `picture`."""
    sx, sy = picture[0] / 640, picture[1] / 350
    x0, y0 = round(corner[0] + U0 * sx), round(corner[1] + V0 * sy)
    x1, y1 = round(corner[0] + (U1 + 1) * sx - 1), round(corner[1] + (V1 + 1) * sy - 1)
    return window + (x1 - x0 + 1, y1 - y0 + 1, x0 + 1, y0 + 1)


class PicturePlace(unittest.TestCase):
    def test_the_shapes(self):
        for size, four_three, whole in [
            ((1280, 960), (1280, 960), (1280, 700)),
            ((1333, 811), (1081, 811), (1280, 700)),  # 1081.33 across
            ((1170, 1500), (1170, 878), (640, 350)),  # 877.5 down rounds up
            ((1000, 751), (1000, 750), (640, 350)),
            ((639, 480), (639, 479), None),  # 479.25 down
            ((2000, 701), (935, 701), (1280, 700)),  # 934.67 across
        ]:
            self.assertEqual(pp.four_three(*size), four_three, size)
            self.assertEqual(pp.whole_multiple(*size), whole, size)
        self.assertEqual(pp.centred(1333, 811, (1081, 811)), (126, 0))
        self.assertEqual(pp.centred(1333, 811, (1280, 700)), (26, 55))

    def test_the_place_from_the_lit_boxes(self):
        for window, picture, corner in [
            ((1333, 811), (1081, 811), (126, 0)),  # 4:3
            ((1333, 811), (1280, 700), (26, 55)),  # square pixels
            ((1400, 1050), (1280, 700), (60, 175)),
            ((1333, 811), (960, 525), (10, 20)),  # no rule's: from the boxes alone
        ]:
            self.assertEqual(pp.place_from_lit_boxes(seen_box(window, picture, corner), LIT),
                             picture + corner, (window, picture))
        # A window not showing the screen, or nothing lit.
        self.assertIsNone(pp.place_from_lit_boxes((1333, 811, 300, 200, 1100, 700), LIT))
        self.assertIsNone(pp.place_from_lit_boxes((1333, 811, 2, 2, 600, 400), LIT))

    def test_the_cells_of_a_box(self):
        self.assertEqual(pp.cells_of_box(16, 14, 9, 15), ((2, 2), (2, 3)))
        self.assertEqual(pp.cells_of_box(640, 350, 1, 1), ((1, 25), (1, 80)))


if __name__ == "__main__":
    unittest.main()
