#!/usr/bin/python3
"""orvane shape and orvane metrics against hb-shape and the expected shares of Liberation Sans.

  orvane_shape_vs_hb.py ORVANE
Prints "agrees with hb-shape" when every case matches; exits 1 otherwise."""
import json
import subprocess
import sys

DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
AMIRI = '/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf'
LIBERATION = '/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf'

# family, font file, logical text, runs in visual order with their direction
CASES = [
    ('Liberation Sans', LIBERATION, 'ffi AV', [('ffi AV', 'ltr')]),
    ('Amiri', AMIRI, 'السلام لا', [('السلام لا', 'rtl')]),
    ('DejaVu Sans', DEJAVU, 'ab سلام', [('ab ', 'ltr'), ('سلام', 'rtl')]),
]


def hb(font, text, direction):
    out = subprocess.run(['hb-shape', '--no-glyph-names', '--no-positions', '--no-clusters',
                          '--direction=' + direction, font, text], capture_output=True, text=True, check=True)
    return [int(g) for g in out.stdout.strip()[1:-1].split('|')]


def main(orvane):
    failed = 0
    for family, font, text, runs in CASES:
        got = json.loads(subprocess.run([orvane, 'shape', '--family', family, text], capture_output=True,
                                        text=True, check=True).stdout)
        expected = [g for run, direction in runs for g in hb(font, run, direction)]
        if got['glyphs'] != expected or sorted(got['logical']) != list(range(len(expected))) \
                or ''.join(got['clusters']) != text:
            print('differs:', family, text, got, expected)
            failed += 1
    m = json.loads(subprocess.run([orvane, 'metrics', '--family', 'Liberation Sans'], capture_output=True,
                                  text=True, check=True).stdout)
    shares = [round(m[k], 3) for k in ('ascent', 'descent', 'descentShare', 'extraHeight')]
    if shares != [0.905, 0.212, 0.190, 0.117]:
        print('metrics differ:', shares)
        failed += 1
    if subprocess.run([orvane, 'shape', '--family']).returncode != 2:
        print('wrong usage is not refused')
        failed += 1
    if failed:
        sys.exit(1)
    print('agrees with hb-shape')


if __name__ == '__main__':
    main(sys.argv[1])
