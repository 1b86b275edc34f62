#!/usr/bin/python3
"""Writes fonts for the text stand-in's tests into OUTDIR: no_os2.ttf and typo_metrics.ttf (Liberation
Sans without an OS/2 table, and with USE_TYPO_METRICS set), and damaged ones:
truncated.ttf, offsets.ttf (table offsets past the end), short_hmtx.ttf (hmtx shorter than
numberOfHMetrics says), self_composite.ttf (a composite glyph naming itself), long_charstring.otf
(a CFF charstring of a million operators)."""
import io
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

LIBERATION = '/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf'


def box_glyph():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((500, 700))
    pen.lineTo((500, 0))
    pen.closePath()
    return pen.glyph()


def small_ttf():
    fb = FontBuilder(1000, isTTF=True)
    names = ['.notdef', 'A', 'B']
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: 'A', 0x42: 'B'})
    fb.setupGlyf({n: box_glyph() for n in names})
    fb.setupHorizontalMetrics({n: (600, 100) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Hostile', 'styleName': 'Regular'})
    fb.setupOS2()
    fb.setupPost()
    return fb


def save(fb):
    out = io.BytesIO()
    fb.save(out)
    return bytearray(out.getvalue())


def table_record(data, tag):
    count = struct.unpack('>H', data[4:6])[0]
    for i in range(count):
        pos = 12 + 16 * i
        if data[pos:pos + 4] == tag:
            return pos
    raise KeyError(tag)


def main(out):
    from fontTools.ttLib import TTFont
    font = TTFont(LIBERATION)
    del font['OS/2']
    font.save(out + '/no_os2.ttf')
    font = TTFont(LIBERATION)
    font['OS/2'].version = 4
    font['OS/2'].fsSelection |= 0x80
    font['OS/2'].sTypoAscender, font['OS/2'].sTypoDescender, font['OS/2'].sTypoLineGap = 1500, -500, 100
    font.save(out + '/typo_metrics.ttf')

    original = open(LIBERATION, 'rb').read()
    open(out + '/truncated.ttf', 'wb').write(original[:3000])

    data = bytearray(original)
    for tag in (b'glyf', b'hmtx', b'cmap', b'OS/2'):
        pos = table_record(data, tag)
        data[pos + 8:pos + 12] = struct.pack('>I', len(data) + 4096)
    open(out + '/offsets.ttf', 'wb').write(data)

    data = save(small_ttf())
    hhea = table_record(data, b'hhea')
    hhea_offset = struct.unpack('>I', data[hhea + 8:hhea + 12])[0]
    data[hhea_offset + 34:hhea_offset + 36] = struct.pack('>H', 3)
    hmtx = table_record(data, b'hmtx')
    data[hmtx + 12:hmtx + 16] = struct.pack('>I', 2)  # 2 bytes for 3 metrics of 4
    open(out + '/short_hmtx.ttf', 'wb').write(data)

    fb = small_ttf()
    glyph = Glyph()
    glyph.numberOfContours = -1
    component = GlyphComponent()
    component.glyphName = 'A'
    component.x, component.y = 10, 0
    component.flags = 0x4
    glyph.components = [component]
    glyph.xMin = glyph.yMin = glyph.xMax = glyph.yMax = 0
    fb.font['glyf']['A'] = glyph
    fb.font.recalcBBoxes = False
    open(out + '/self_composite.ttf', 'wb').write(save(fb))

    fb = FontBuilder(1000, isTTF=False)
    names = ['.notdef', 'A']
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: 'A'})
    # moveto, a million linetos back and forth, endchar
    code = b'\x8b\x8b\x15' + (b'\x8c\x8c\x05' + b'\x8a\x8a\x05') * 500000 + b'\x0e'
    fb.setupCFF('Hostile', {'FullName': 'Hostile'}, {'.notdef': T2CharString(bytecode=b'\x0e'),
                                                      'A': T2CharString(bytecode=code)}, {})
    fb.setupHorizontalMetrics({n: (600, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Hostile', 'styleName': 'Regular'})
    fb.setupOS2()
    fb.setupPost()
    fb.font.recalcBBoxes = False
    open(out + '/long_charstring.otf', 'wb').write(save(fb))


if __name__ == '__main__':
    main(sys.argv[1])
