#!/usr/bin/python3
"""`orvane shapes new` through the engine and through `--public`: for every shape kind, the same
box, angle, description, parameters (by each route's own names) and text give the same JSON line
and saved page content (the decoded content streams and the fonts' widths); a member the public class lacks
exits with 2 and text on a shape without a text block with 1.

usage: orvane_shapes_public_route.py ORVANE OUTDIR
"""
import json
import os
import subprocess
import sys

ORVANE, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)
failures = []

# (code, [(engine name, public name, value)], text): every type code the factory makes, with
# parameters away from their defaults so that a member forwarded to the wrong setter shows.
CASES = [
    (1, [('ArrowHeads', 'ArrowHeads', '1,1'), ('StartHeadKind', 'StartHeadStyle', '2'),
         ('EndHeadKind', 'EndHeadStyle', '5'), ('StartHeadWidth', 'StartHeadWidth', '4'),
         ('EndHeadLength', 'EndHeadLength', '6'), ('Length', 'Length', '140')], None),
    (2, [('StartAngle', 'StartAngle', '30'), ('SweepAngle', 'SweepAngle', '200')], None),
    (3, [('ControlPoint1', 'ControlPoint', '20,-40'), ('ControlPoint2', 'ControlPoint2', '120,90')], None),
    (4, [('AxisAligned', 'SnapToAxis', '0'), ('Bend', 'BendPosition', '0.3'), ('Curved', 'Variant', '1'),
         ('ArrowHeads', 'ArrowHeads', '1,1'), ('EndHeadKind', 'EndHeadStyle', '6'),
         ('StartHeadLength', 'StartHeadLength', '9')], None),
    (50, [], None),
    (51, [], None),
    (52, [('CornerStyle', 'CornerType', '7'), ('CornerSize', 'CornerRadius', '15'),
          ('CornerSize2', 'CornerRadius2', '25')], 'Fläche'),
    (52, [('TextAlignment', 'TextAlignment', '3'), ('TextVerticalAlignment', 'TextVerticalAlignment', '2'),
          ('TextMargins', 'TextMargins', '20,10,40,5'), ('TextWordWrap', 'TextWordWrap', '0')],
     'right-aligned in the middle'),
    (53, [('Apex', 'ApexOffset', '0.4')], None),
    (54, [], None),
    (55, [('Symmetric', 'Symmetric', '0'), ('TopRightRatio', 'Inset', '0.2'), ('TopLeftRatio', 'Inset2', '0.7')],
     None),
    (56, [('Flip', 'Variant', '1'), ('Slant', 'Slant', '0.3')], None),
    (57, [], None),
    (58, [('TopEdgeRatio', 'Inset', '0.3')], None),
    (59, [('TopEdgeRatio', 'Inset', '0.7')], None),
    (60, [('InnerX', 'Adjust', '-0.3'), ('InnerY', 'Adjust2', '0.4')], None),
    (61, [('InnerX', 'Adjust', '-0.2'), ('InnerY', 'Adjust2', '-0.6')], None),
    (62, [('StartAngle', 'StartAngle', '100'), ('SweepAngle', 'SweepAngle', '200'), ('Chord', 'Chord', '1')],
     None),
    (63, [('StraightTip', 'Variant', '0'), ('TipDistance', 'TipRatio', '1.5')], None),
    (64, [('Rounded', 'RoundedCorners', '1'), ('CornerRadius', 'CornerRadius', '24.5'),
          ('HoleSize', 'Thickness', '0.75')], None),
    (65, [('HoleSize', 'Thickness', '0.7')], None),
    (66, [('StartAngle', 'StartAngle', '200'), ('SweepAngle', 'SweepAngle', '250'),
          ('HoleSize', 'Thickness', '0.7')], None),
    (67, [('TopEdgeRatio', 'Inset', '0.6')], None),
    (68, [('TopEdgeRatio', 'Inset', '0.55')], None),
    (69, [('Depth', 'Depth', '0.2')], None),
    (70, [('Depth', 'Depth', '0.3')], None),
    (71, [('Thickness', 'Thickness', '0.4')], None),
    (72, [('BevelWidth', 'Inset', '0.3')], None),
    (73, [], None),
    (91, [('DoubleHeaded', 'DoubleHeaded', '1'), ('HeadLength', 'HeadLength', '0.6'),
          ('ShaftWidth', 'ShaftWidth', '0.3')], None),
    (92, [('Flip', 'Variant', '1'), ('DoubleHeaded', 'Variant2', '1'), ('HeadWidth', 'HeadWidth', '0.5'),
          ('HeadLength', 'HeadLength', '0.4'), ('ShaftWidth', 'ShaftWidth', '0.15'),
          ('Rounded', 'RoundedCorners', '1'), ('CornerRadius', 'CornerRadius', '30')], None),
    (93, [('HeadWidth', 'HeadWidth', '0.5'), ('HeadLength', 'HeadLength', '0.3'),
          ('ShaftWidth', 'ShaftWidth', '0.2')], None),
    (94, [('HeadWidth', 'HeadWidth', '0.3'), ('HeadLength', 'HeadLength', '0.2'),
          ('ShaftWidth', 'ShaftWidth', '0.15')], None),
    (95, [('Flip', 'Variant', '1'), ('Rounded', 'RoundedCorners', '1'), ('CornerRadius', 'CornerRadius', '40'),
          ('TipOffset', 'Adjust', '0.2'), ('HeadWidth', 'HeadWidth', '0.8'), ('ShaftWidth', 'ShaftWidth', '0.4')],
     None),
    (96, [('HeadLength', 'HeadLength', '0.8'), ('ShaftWidth', 'ShaftWidth', '0.6')], None),
    (97, [('HeadLength', 'HeadLength', '0.7'), ('ShaftWidth', 'ShaftWidth', '0.4')], None),
    (98, [('TipBase', 'Adjust', '-0.2')], None),
    (99, [('TipBase', 'Adjust', '0.3')], None),
    (100, [('HeadWidth', 'HeadWidth', '0.6'), ('HeadLength', 'HeadLength', '0.4'),
           ('ShaftWidth', 'ShaftWidth', '0.3'), ('BoxWidth', 'BoxSize', '0.8')], None),
    (101, [('HeadWidth', 'HeadWidth', '0.9'), ('HeadLength', 'HeadLength', '0.2'),
           ('ShaftWidth', 'ShaftWidth', '0.4'), ('BoxWidth', 'BoxSize', '0.5')], None),
    (102, [('HeadWidth', 'HeadWidth', '0.5'), ('HeadLength', 'HeadLength', '0.3'),
           ('ShaftWidth', 'ShaftWidth', '0.25'), ('BoxWidth', 'BoxSize', '0.45')], None),
    (103, [('Flip', 'Variant', '1'), ('HeadWidth', 'HeadWidth', '0.6'), ('HeadLength', 'HeadLength', '0.7'),
           ('BandWidth', 'ShaftWidth', '0.3')], None),
    (104, [('RoundedCorners', 'Variant2', '1'), ('CornerRatio', 'CornerRatio', '0.2'),
           ('StraightTail', 'StraightTail', '1'), ('TailPoint', 'TailPoint', '160,-20'),
           ('TailWidth', 'TailWidth', '0.3')], 'tail'),
    (105, [('TailPoint', 'TailPoint', '-40,110'), ('TailWidth', 'TailWidth', '0.15')], 'ellipse'),
    (106, [('RoundedCorners', 'Variant', '1'), ('CornerRatio', 'CornerRatio', '0.2'), ('AnchorX', 'Adjust', '0.5'),
           ('AnchorY', 'Adjust2', '-0.25'), ('PointCount', 'PointCount', '2'),
           ('LeaderPoint0', 'Point0', '30,20'), ('LeaderPoint1', 'Point1', '-20,10')], 'legend'),
    (107, [('TailPoint', 'TailPoint', '-120,160')], 'cloud'),
    (108, [('FoldRatio', 'Inset', '0.6')], None),
    (109, [('WaveCount', 'WaveCount', '3'), ('WaveHeight', 'Amplitude', '0.2')], None),
    (110, [('Flip', 'Variant', '1'), ('ScrollRatio', 'RollSize', '0.4')], None),
    (111, [('Curved', 'Variant2', '1'), ('FoldHeight', 'Adjust2', '1.2'), ('Flip', 'Variant', '1'),
           ('CenterWidth', 'Adjust', '0.6')], None),
    (200, [], None),
]


def fail(name, what):
    failures.append('%s: %s' % (name, what))


def run(args):
    return subprocess.run([ORVANE, 'shapes', 'new'] + args, capture_output=True, text=True)


def page_content(pdf):
    """The page's content streams, decoded, and the widths of its fonts: what the shape wrote.
    Dates, identifiers, subset tags and offsets differ from one save to the next."""
    text = subprocess.run(['qpdf', '--json=2', '--json-stream-data=inline', '--decode-level=all', pdf],
                          capture_output=True, text=True, check=True).stdout
    data = json.loads(text)
    objects = data['qpdf'][1]
    page = data['pages'][0]
    streams = [objects['obj:%s' % ref]['stream']['data'] for ref in page['contents']]
    widths = sorted(str(v['value'].get('/Widths')) for v in objects.values()
                    if isinstance(v, dict) and isinstance(v.get('value'), dict) and v['value'].get('/Type') == '/Font')
    return streams, widths


def main():
    for i, (code, params, text) in enumerate(CASES):
        name = 'code %d' % code
        common = [str(code), '--box', '150,250,220,130', '--angle', '37', '--fill', '0.6']
        if text:
            common += ['--text', text]
        engine = common + ['--set', 'Description=shape %d' % code]
        public = common + ['--public', '--set', 'Description=shape %d' % code]
        for engine_name, public_name, value in params:
            engine += ['--set', '%s=%s' % (engine_name, value)]
            public += ['--set', '%s=%s' % (public_name, value)]
        a, b = os.path.join(OUT, 'e%d.pdf' % i), os.path.join(OUT, 'p%d.pdf' % i)
        ra, rb = run(engine + ['-o', a]), run(public + ['-o', b])
        if ra.returncode or rb.returncode:
            fail(name, 'exit %d / %d: %s %s' % (ra.returncode, rb.returncode, ra.stderr.strip(), rb.stderr.strip()))
            continue
        if ra.stdout != rb.stdout:
            fail(name, 'JSON lines differ:\n  %s  %s' % (ra.stdout, rb.stdout))
        ca, cb = page_content(a), page_content(b)
        if not ca[0] or ca != cb:
            fail(name, 'saved page content differs')
    # Exit codes: a member the class lacks is a usage error, text on a figure without a text block
    # an engine error, and an engine error inside a public member comes back as 1 with its text.
    for args, status in [(['52', '--public', '--set', 'Apex=0.3'], 2),
                         (['53', '--public', '--text', 'x'], 1),
                         (['106', '--public', '--set', 'Point2=1,1'], 1),
                         (['52', '--public', '--set', 'CornerType=3'], 0)]:
        r = run(args + ['-o', os.path.join(OUT, 'status.pdf')])
        if r.returncode != status:
            fail(' '.join(args), 'exit %d, expected %d (%s)' % (r.returncode, status, r.stderr.strip()))
    if failures:
        print('\n'.join(failures))
        sys.exit(1)
    print('public route agrees with the engine route on %d shapes' % len(CASES))


main()
