#!/usr/bin/env python3
"""The image helpers of the peer scripts on images small enough to check by hand."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ppm_images import ae, crop, psnr, read_ppm, rotate  # noqa: E402


def image(rows):
    """An image from rows of pixel numbers: pixel n is (n, 2n, 3n)."""
    data = bytes(v for row in rows for n in row for v in (n, 2 * n, 3 * n))
    return len(rows[0]), len(rows), data


class PpmImages(unittest.TestCase):
    def test_read_ppm_and_psnr(self):
        with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
            f.write(b"P6\n2 1\n255\n" + bytes([1, 2, 3, 4, 5, 6]))
        try:
            self.assertEqual(read_ppm(f.name), (2, 1, bytes([1, 2, 3, 4, 5, 6])))
        finally:
            os.remove(f.name)
        a = image([[1, 2]])
        self.assertEqual(psnr(a, a), 99)
        self.assertEqual(psnr(a, image([[1]])), 0)

    def test_crop_cuts_to_the_image(self):
        a = image([[1, 2, 3], [4, 5, 6], [7, 8, 9]])
        self.assertEqual(crop(a, 1, 1, 2, 2), image([[5, 6], [8, 9]]))
        self.assertEqual(crop(a, -1, 2, 2, 5), image([[7]]))
        self.assertEqual(crop(a, 3, 0, 1, 1), (0, 0, b""))

    def test_rotate_turns_clockwise(self):
        a = image([[1, 2, 3], [4, 5, 6]])
        cases = [(0, a), (90, image([[4, 1], [5, 2], [6, 3]])), (180, image([[6, 5, 4], [3, 2, 1]])),
                 (270, image([[3, 6], [2, 5], [1, 4]])), (-90, image([[3, 6], [2, 5], [1, 4]])), (360, a)]
        for degrees, expected in cases:
            with self.subTest(degrees=degrees):
                self.assertEqual(rotate(a, degrees), expected)

    def test_ae_counts_pixels_past_the_fuzz(self):
        a = image([[10, 20], [30, 40]])
        b = image([[10, 21], [30, 80]])  # pixel 1 off by (1, 2, 3), pixel 3 by (40, 80, 120)
        self.assertEqual(ae(a, a), 0)
        self.assertEqual(ae(a, b), 2)
        self.assertEqual(ae(a, b, 0.1), 1)
        self.assertEqual(ae(a, b, 0.5), 0)
        self.assertEqual(ae(a, image([[10, 20, 30]])), 4)


if __name__ == "__main__":
    unittest.main()
