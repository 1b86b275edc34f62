#!/usr/bin/python3
"""What one process of the sample host costs in CPU, beside the peer doing the same job in one
process: one XFA page drawn at 150 dpi (`orvane render --xfa`) against `mutool draw` of its plain
reference page, and the import and full save of each metafile fixture (`orvane import`) against
`emf2svg-conv` of the same file. `orvane --version` and /bin/true show what starting the program
and starting any process cost before any work.

The CPU time of a process is its user and system time as the system accounts it when it ends
(wait4), start-up, dynamic loading and exit included. The commands run in turns, RUNS times each,
so that a change of the machine's load falls on all of them alike; the minimum and the median are
printed, and the ratio of the medians is checked against the targets (XFA page at most 1.0,
metafile import at most 0.5). Exit status 1 when a target is missed.

usage: process_cost_compare.py BUILD_DIR [RUNS]
  BUILD_DIR  a release build with the orvane sample and the make_emf_fixtures program
"""

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent


def cpu_ms(argv, check=True):
    """The user and system time of one run of argv in milliseconds; its output goes nowhere.
    With check, a run that fails ends the comparison."""
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if check and process.returncode != 0:
        raise SystemExit("%s failed with status %d" % (" ".join(argv), process.returncode))
    return (usage.ru_utime + usage.ru_stime) * 1000


# emf2svg-conv gives up on some records it does not know; what it spent until then still counts.
UNCHECKED = {"emf2svg-conv"}


def measure(groups, runs):
    """groups: name -> list of commands, one process each. Returns name -> per-run CPU of the
    whole group divided by its number of commands (the cost of one process of the group)."""
    times = {name: [] for name in groups}
    for _ in range(runs):
        for name, commands in groups.items():
            total = sum(cpu_ms(c, check=os.path.basename(c[0]) not in UNCHECKED) for c in commands)
            times[name].append(total / len(commands))
    return times


def line(name, samples):
    print("%-34s min %7.2f ms   median %7.2f ms" % (name, min(samples), statistics.median(samples)))


def ratio(label, ours, peer, target):
    r = statistics.median(ours) / statistics.median(peer)
    print("%-34s %.2f (target <= %.1f)" % (label, r, target))
    return r <= target


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = pathlib.Path(sys.argv[1]).resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    orvane = str(build / "samples" / "orvane")
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        subprocess.run(["/usr/bin/python3", str(HERE.parent / "tests/data/make_form_fixtures.py"),
                        str(work / "forms")], check=True, stdout=subprocess.DEVNULL)
        (work / "emf").mkdir()
        subprocess.run([str(build / "tests" / "make_emf_fixtures"), str(work / "emf")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        metafiles = sorted(p for p in (work / "emf").glob("*.emf") if not p.name.startswith("hostile_"))
        groups = {
            "/bin/true": [["/bin/true"]],
            "orvane --version": [[orvane, "--version"]],
            "orvane render --xfa -r 150": [[orvane, "render", str(work / "forms/xfa_render.pdf"), "--xfa",
                                            "-r", "150", "-o", str(work / "ours.ppm")]],
            "mutool draw -r 150": [["mutool", "draw", "-q", "-r", "150", "-o", str(work / "ref.ppm"),
                                    str(work / "forms/xfa_render.ref.pdf"), "1"]],
            "orvane import (per fixture)": [[orvane, "import", str(p), "-o", str(work / (p.stem + ".pdf"))]
                                            for p in metafiles],
            "emf2svg-conv (per fixture)": [["emf2svg-conv", "-i", str(p), "-o", str(work / (p.stem + ".svg"))]
                                           for p in metafiles],
        }
        times = measure(groups, runs)
    print("CPU time of one process, %d runs in turns (%d metafile fixtures); load: %s" %
          (runs, len(metafiles), " ".join(open("/proc/loadavg").read().split()[:3])))
    for name, samples in times.items():
        line(name, samples)
    ok = ratio("XFA page, ours / mutool:", times["orvane render --xfa -r 150"], times["mutool draw -r 150"], 1.0)
    ok &= ratio("metafile import, ours / emf2svg:", times["orvane import (per fixture)"],
                times["emf2svg-conv (per fixture)"], 0.5)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
