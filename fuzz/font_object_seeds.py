#!/usr/bin/env python3
"""Seeds of the font object fuzzer: font dictionaries (text, a NUL byte, then the bytes of stream
object 4) of every kind, with small programs and maps.

usage: font_object_seeds.py OUTDIR"""

import os
import sys
import zlib

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SYMBOL_T1 = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1"
SYMBOL_OTF = "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf"


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


CMAP = b"""/CIDInit /ProcSet findresource begin 12 dict begin begincmap
1 begincodespacerange <00> <FF> endcodespacerange
2 beginbfchar <41> <0041> <42> <00420043> endbfchar
1 beginbfrange <61> <7A> <0061> endbfrange
endcmap CMapName currentdict /CMap defineresource pop end end"""

SEEDS = {
    "type1_standard": (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                       b"/FirstChar 32 /LastChar 34 /Widths [278 278 355] >>", b"Hello"),
    "type1_differences": (b"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Times-Roman,Bold "
                          b"/Encoding << /BaseEncoding /MacRomanEncoding /Differences [39 /quoteright /uni20AC "
                          b"/u1F600 -5 /A 2147483647 /B] >> /FirstChar -10 /LastChar 300 /Widths [500 600] "
                          b"/ToUnicode 4 0 R >>", CMAP),
    "type1_embedded": (b"<< /Type /Font /Subtype /Type1 /BaseFont /StandardSymbolsPS /FontDescriptor "
                       b"<< /Flags 4 /FontFile 4 0 R /Ascent 1010 /Descent -293 >> >>", read(SYMBOL_T1)),
    "type1c_otto": (b"<< /Type /Font /Subtype /Type1 /BaseFont /StandardSymbolsPS /FontDescriptor "
                    b"<< /Flags 4 /FontFile3 << /Subtype /Type1C >> >> >>", read(SYMBOL_OTF)),
    "truetype_embedded": (b"<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /Widths [318] "
                          b"/FontDescriptor << /Flags 32 /FontFile2 5 0 R /StemV 80 >> >>",
                          zlib.compress(read(DEJAVU))),
    "truetype_symbolic": (b"<< /Type /Font /Subtype /TrueType /BaseFont /Wingdings "
                          b"/FontDescriptor << /Flags 4 /StemV 80 /FontFamily (Wingdings) >> >>", b"\x41\x42"),
    "type3": (b"<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /CharProcs << /square 4 0 R >> "
              b"/Encoding << /Differences [65 /square] >> /FirstChar 65 /LastChar 65 /Widths [500] >>",
              b"1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"),
    "identity_h": (b"<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts "
                   b"[<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> "
                   b"/W [1 [500 600] 10 20 1000 0 4294967295 1] /DW 800 /CIDToGIDMap 4 0 R "
                   b"/FontDescriptor << /Flags 32 /FontFile2 5 0 R >> >>] >>", b"\x00\x00\x00\x24\x00\x25\x00\x26\x00\x27"),
    "cjk_vertical": (b"<< /Type /Font /Subtype /Type0 /BaseFont /#82l#82r#96#BE#92#A9 /Encoding /UniJIS-UCS2-V "
                     b"/DescendantFonts [<< /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) "
                     b"/Ordering (Japan1) /Supplement 6 >> /W2 [1 [-1000 500 880]] /DW2 [880 -1000] >>] >>",
                     b"\x30\x42\x30\x01\x00\x41"),
    "embedded_cmap": (b"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 4 0 R /DescendantFonts "
                      b"[<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) >> >>] >>",
                      CMAP.replace(b"beginbfchar", b"begincidchar").replace(b"endbfchar", b"endcidchar")),
    "self_descendant": (b"<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding /Identity-H "
                        b"/DescendantFonts [3 0 R] >>", b"\x00\x41"),
}


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__ + "\n")
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (dictionary, data) in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(dictionary + b"\0" + data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
