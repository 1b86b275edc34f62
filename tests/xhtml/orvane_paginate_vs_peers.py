#!/usr/bin/env python3
"""`orvane paginate` over the page-layout fixtures: the page texts joined equal the source's word
sequence as tests/xhtml/layout_peers.py reads it, the page counts (in one and in two columns) and
the pages of the named anchors are those fixtures.json gives, and every hostile file ends in time
with a partial result or an engine error.

Usage: orvane_paginate_vs_peers.py ORVANE [--except FIXTURE]... [FIXTURE ...]   (exit 1 on a
difference). Named fixtures alone are checked when given (hostile files then are not); --except
leaves a fixture out.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(ROOT, "tests", "data", "xhtml", "layout")
PEERS = os.path.join(HERE, "layout_peers.py")
IMAGES = os.path.join(HERE, "make_layout_images.py")
HOSTILE = os.path.join(HERE, "make_layout_hostile.py")

# Checks of the word sequence and the flags layout_peers.py takes for them.
WORD_CHECKS = {"words": [], "words-markers": ["--markers"], "words-w3m": ["--w3m"]}
# Sanitized builds run several times slower than the 2 s a hostile file may take.
HOSTILE_SECONDS = 60
# Peak resident memory a hostile file may take. The Release build stays within 256 MB; the
# sanitizers' shadow memory and quarantine take several times that, so this catches a runaway
# allocation rather than a small excess.
HOSTILE_MEGABYTES = 2048


def paginate_command(orvane, source, geometry, columns=1):
    margins = geometry.get("margins", 72)
    width, height = geometry.get("page", [595.28, 841.89])
    return [orvane, "paginate", source, "--page", "%gx%g" % (width, height),
            "--margins", ",".join(["%g" % margins] * 4), "--columns", str(columns)]


def paginate(orvane, source, out_path, geometry, columns=1):
    with open(out_path, "w", encoding="utf-8") as out:
        return subprocess.run(paginate_command(orvane, source, geometry, columns), stdout=out,
                              stderr=subprocess.PIPE, timeout=300).returncode


def peak_kilobytes(pid):
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def paginate_bounded(command, out_path):
    """Runs `command` within HOSTILE_SECONDS and HOSTILE_MEGABYTES; answers (exit status, or None when
    it was stopped, and the peak resident size in KB)."""
    limit = HOSTILE_MEGABYTES * 1024
    with open(out_path, "w", encoding="utf-8") as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + HOSTILE_SECONDS
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return process.returncode, usage.ru_maxrss
        peak = peak_kilobytes(process.pid)
        if peak > limit or time.monotonic() > deadline:
            process.kill()
            _, _, usage = os.wait4(process.pid, 0)
            process.returncode = -9
            return None, max(peak, usage.ru_maxrss)
        time.sleep(0.02)


def page_count(jsonl):
    with open(jsonl, encoding="utf-8") as f:
        return sum(1 for line in f if line.strip() and '"outline"' not in line[:12])


def check_fixture(orvane, folder, fixture, geometry, work):
    name = fixture["file"]
    source = os.path.join(folder, name)
    ours = os.path.join(work, name + ".jsonl")
    faults = []
    status = paginate(orvane, source, ours, geometry)
    if status != 0:
        return ["%s: orvane paginate exited %d" % (name, status)]
    for check in fixture.get("checks", []):
        if check in WORD_CHECKS:
            result = subprocess.run([sys.executable, PEERS, "compare-words", source, ours] + WORD_CHECKS[check],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if result.returncode != 0:
                faults.append("%s: words differ: %s%s" % (name, result.stdout.strip(), result.stderr.strip()[-300:]))
    if "pages" in fixture.get("checks", []) and "pages" in fixture:
        pages = page_count(ours)
        if pages != fixture["pages"]:
            faults.append("%s: %d pages, fixtures.json says %d" % (name, pages, fixture["pages"]))
    if "anchors" in fixture.get("checks", []):
        with open(ours, encoding="utf-8") as f:
            records = [json.loads(line) for line in f if line.strip()]
        where = {}
        for record in records:
            for anchor in record.get("anchors", []) if "page" in record and "outline" not in record else []:
                where.setdefault(anchor["name"], record["page"])
        for anchor in fixture.get("anchors", []):
            if where.get(anchor["name"]) != anchor["page"]:
                faults.append("%s: anchor %s on page %s, fixtures.json says %d" %
                              (name, anchor["name"], where.get(anchor["name"]), anchor["page"]))
    if "columns" in fixture.get("checks", []):
        for columns, expected in sorted(fixture.get("pages_in_columns", {}).items()):
            ours = os.path.join(work, "%s.%s-columns.jsonl" % (name, columns))
            status = paginate(orvane, source, ours, geometry, int(columns))
            pages = page_count(ours) if status == 0 else -1
            if pages != expected:
                faults.append("%s: %d pages in %s columns, fixtures.json says %d" % (name, pages, columns, expected))
    return faults


def check_hostile(orvane, folder, entry, geometry, work):
    source = os.path.join(folder, entry["file"])
    if not os.path.exists(source):
        return []
    ours = os.path.join(work, os.path.basename(entry["file"]) + ".jsonl")
    status, peak = paginate_bounded(paginate_command(orvane, source, geometry), ours)
    if status is None or peak > HOSTILE_MEGABYTES * 1024:
        return ["%s: did not end within %d s and %d MB (peak %d MB)" %
                (entry["file"], HOSTILE_SECONDS, HOSTILE_MEGABYTES, peak // 1024)]
    # 0 with the pages made, 1 for an engine error; anything else is a crash.
    if status not in (0, 1):
        return ["%s: orvane paginate exited %d" % (entry["file"], status)]
    return []


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    orvane, rest = argv[1], argv[2:]
    left_out = set()
    while "--except" in rest:
        at = rest.index("--except")
        left_out.add(rest[at + 1])
        del rest[at:at + 2]
    only = set(rest)
    with open(os.path.join(FIXTURES, "fixtures.json"), encoding="utf-8") as f:
        description = json.load(f)
    geometry = description.get("geometry", {})
    faults = []
    with tempfile.TemporaryDirectory(prefix="orvane_paginate_") as work:
        folder = os.path.join(work, "fixtures")
        shutil.copytree(FIXTURES, folder)
        for script in (IMAGES, HOSTILE):
            if os.path.exists(script):
                subprocess.run([sys.executable, script, folder], stdout=subprocess.DEVNULL, check=True)
        for fixture in description.get("fixtures", []):
            if (only and fixture["file"] not in only) or fixture["file"] in left_out:
                continue
            faults += check_fixture(orvane, folder, fixture, geometry, work)
        if not only:
            for entry in description.get("hostile", {}).get("files", []):
                faults += check_hostile(orvane, folder, entry, geometry, work)
    for fault in faults:
        print(fault)
    print(json.dumps({"faults": len(faults)}))
    if not faults:
        print("paginate agrees with the source words")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
