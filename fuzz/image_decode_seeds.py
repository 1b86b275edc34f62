#!/usr/bin/env python3
"""Seeds of the image decode fuzzer in the folder given as argument: image entries, a NUL byte,
then the samples (grey, RGB, CMYK, Indexed, Decode, keys, masks, 16 bits, Flate with a
predictor, Lab, Separation)."""
import os
import sys
import zlib

SEEDS = [
    (b"/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", b"\x5A\xA5"),
    (b"/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 10 0 10 0 10]", bytes(range(18))),
    (b"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 16", bytes(range(24))),
    (b"/Width 2 /Height 2 /ColorSpace /DeviceCMYK /BitsPerComponent 8", bytes(range(0, 160, 10))),
    (b"/Width 4 /Height 2 /ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FF808080>] /BitsPerComponent 2 "
     b"/Decode [3 0] /Mask [1 2]", b"\x1B\xE4"),
    (b"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 4 0 R", bytes(range(12))),
    (b"/Width 2 /Height 2 /ImageMask true", b"\x40\x80"),
    (b"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask 4 0 R", bytes(range(12))),
    (b"/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
     b"/DecodeParms << /Predictor 12 /Colors 3 /Columns 3 >>", zlib.compress(b"\x02" + bytes(9) + b"\x02" + bytes(range(9)))),
    (b"/Width 2 /Height 1 /ColorSpace [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-100 100 -100 100] >>] "
     b"/BitsPerComponent 8", bytes([200, 128, 128, 50, 100, 160])),
    (b"/Width 2 /Height 1 /ColorSpace [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
     b"/C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>] /BitsPerComponent 8", b"\x00\xFF"),
    (b"/W 2 /H 2 /CS /RGB /BPC 4 /F /AHx", b"0123456789AB>"),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for i, (entries, data) in enumerate(SEEDS):
        with open(os.path.join(out, "image-%02d" % i), "wb") as f:
            f.write(entries + b"\0" + data)


if __name__ == "__main__":
    main()
