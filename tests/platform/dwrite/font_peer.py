#!/usr/bin/python3
"""What fontTools reads of a font, for the text stand-in's tests.

  font_peer.py metrics FILE INDEX GLYPH...   one line: upem ascent descent lineGap underlinePos
      underlineThickness strikePos strikeThickness, then per glyph: advanceWidth lsb advanceHeight tsb
      (-1 -1 without vmtx)
  font_peer.py outline FILE INDEX SHEAR GLYPH...  per glyph one line of segments in design units with
      the shear applied (x += shear * y): M x y, L x y, C x1 y1 x2 y2 x y, Z; quadratic pieces become
      the cubic that draws them
  font_peer.py panose FILE...  per file and face: "path index p0 ... p9"
"""
import sys
from fontTools.ttLib import TTFont, TTCollection
from fontTools.pens.basePen import BasePen


def open_font(path, index):
    return TTFont(path, fontNumber=int(index), lazy=True)


def metrics(path, index, glyphs):
    f = open_font(path, index)
    upem = f['head'].unitsPerEm
    os2 = f['OS/2'] if 'OS/2' in f else None
    hhea = f['hhea']
    if os2 is not None:
        if os2.fsSelection & 0x80:
            asc, desc, gap = os2.sTypoAscender, -os2.sTypoDescender, os2.sTypoLineGap
        else:
            asc, desc = os2.usWinAscent, os2.usWinDescent
            gap = max(0, (hhea.ascent - hhea.descent + hhea.lineGap) - (asc + desc))
        strike = (os2.yStrikeoutPosition, os2.yStrikeoutSize)
    else:
        asc, desc, gap = hhea.ascent, -hhea.descent, hhea.lineGap
        strike = (0, 0)
    post = f['post']
    print(upem, asc, desc, gap, post.underlinePosition, post.underlineThickness, *strike)
    order = f.getGlyphOrder()
    for g in glyphs:
        name = order[int(g)]
        aw, lsb = f['hmtx'][name]
        if 'vmtx' in f:
            ah, tsb = f['vmtx'][name]
        else:
            ah, tsb = -1, -1
        print(aw, lsb, ah, tsb)


class CubicPen(BasePen):
    def __init__(self, glyphset, shear):
        super().__init__(glyphset)
        self.out = []
        self.shear = shear

    def p(self, pt):
        return '%.6f %.6f' % (pt[0] + self.shear * pt[1], pt[1])

    def _moveTo(self, pt):
        self.out.append('M ' + self.p(pt))

    def _lineTo(self, pt):
        self.out.append('L ' + self.p(pt))

    def _curveToOne(self, p1, p2, p3):
        self.out.append('C ' + ' '.join(self.p(q) for q in (p1, p2, p3)))

    def _qCurveToOne(self, p1, p2):
        p0 = self._getCurrentPoint()
        c1 = (p0[0] + 2 / 3 * (p1[0] - p0[0]), p0[1] + 2 / 3 * (p1[1] - p0[1]))
        c2 = (p2[0] + 2 / 3 * (p1[0] - p2[0]), p2[1] + 2 / 3 * (p1[1] - p2[1]))
        self._curveToOne(c1, c2, p2)

    def _closePath(self):
        self.out.append('Z')

    def _endPath(self):
        self.out.append('Z')


def outline(path, index, shear, glyphs):
    f = open_font(path, index)
    gs = f.getGlyphSet()
    order = f.getGlyphOrder()
    for g in glyphs:
        pen = CubicPen(gs, float(shear))
        gs[order[int(g)]].draw(pen)
        print(' '.join(pen.out))


def panose(paths):
    for path in paths:
        try:
            if path.lower().endswith(('.ttc', '.otc')):
                fonts = TTCollection(path, lazy=True).fonts
            else:
                fonts = [TTFont(path, lazy=True)]
        except Exception:
            continue
        for i, f in enumerate(fonts):
            if 'OS/2' not in f:
                continue
            p = f['OS/2'].panose
            v = [p.bFamilyType, p.bSerifStyle, p.bWeight, p.bProportion, p.bContrast, p.bStrokeVariation,
                 p.bArmStyle, p.bLetterForm, p.bMidline, p.bXHeight]
            print(path, i, *v)


if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'metrics':
        metrics(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif cmd == 'outline':
        outline(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    elif cmd == 'panose':
        panose(sys.argv[2:])
