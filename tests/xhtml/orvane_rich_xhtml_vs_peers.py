#!/usr/bin/python3
"""`orvane rich-xhtml` against an lxml and tinycss2 walk of the same XHTML (the walk of
tests/pdf/annotations/rich_text_peers.py): --read gives the walk's characters and styles, and what
--write makes of those runs passes `xmllint --noout` and walks to the same characters and styles.

Usage: orvane_rich_xhtml_vs_peers.py ORVANE
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'pdf', 'annotations'))
import rich_text_peers as peers  # noqa: E402


def chars(runs):
    """(character, style) pairs; line breaks without a style."""
    out = []
    for run in runs:
        for c in run[0]:
            out.append(('\n', None) if c == '\n' else (c, tuple(run[1:])))
    return out


def ours(orvane, path):
    result = subprocess.run([orvane, 'rich-xhtml', '--read', path], capture_output=True, text=True, check=True)
    runs = []
    for line in result.stdout.splitlines():
        run = json.loads(line)
        style = peers.Style()
        peers.apply_css(style, run['style'])
        runs.append([run['text']] + style.key())
    return runs


def main():
    orvane = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for i, (_, xhtml, ds, _) in enumerate(peers.FIXTURES):
            # The default style string styles the body, as the body's own style would.
            path = os.path.join(folder, 'in%d.xhtml' % i)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(xhtml.replace('\r', '&#13;'))
            expected = chars(peers.runs(xhtml, None))
            read = ours(orvane, path)
            if chars(read) != expected:
                print('fixture %d: read %s, the walk %s' % (i, read, expected))
                failures += 1
            runs_path = os.path.join(folder, 'runs%d.json' % i)
            with open(runs_path, 'w', encoding='utf-8') as f:
                for run in subprocess.run([orvane, 'rich-xhtml', '--read', path], capture_output=True,
                                          text=True, check=True).stdout.splitlines():
                    f.write(run + '\n')
            written = json.loads(subprocess.run([orvane, 'rich-xhtml', '--write', runs_path],
                                                capture_output=True, text=True, check=True).stdout)
            out = os.path.join(folder, 'out%d.xhtml' % i)
            with open(out, 'w', encoding='utf-8') as f:
                f.write(written['xhtml'])
            if subprocess.run(['xmllint', '--noout', out]).returncode != 0:
                print('fixture %d: xmllint refuses %s' % (i, written['xhtml']))
                failures += 1
            again = chars(peers.runs(written['xhtml'], written['default_style']))
            if again != expected:
                print('fixture %d: written back %s, the walk %s' % (i, again, expected))
                failures += 1
    if failures:
        sys.exit(1)
    print('rich-xhtml agrees with lxml and tinycss2')


if __name__ == '__main__':
    main()
