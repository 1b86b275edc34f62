"""A program run for an "ends quickly" check: how much processor time and wall time it took.

A loaded machine stretches wall time but not processor time, so a run is within a bound when
either of them is. A run that waits without end uses no processor time: it is stopped at a
generous wall-clock backstop instead, and is never within a bound.
"""

import os
import subprocess
import tempfile
import threading
import time


class BoundedRun:
    def __init__(self, returncode, stdout, stderr, cpu, wall, ended):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.cpu = cpu
        self.wall = wall
        self.ended = ended

    def within(self, seconds):
        return self.ended and (self.cpu <= seconds or self.wall <= seconds)

    def describe(self):
        if not self.ended:
            return "stopped after %.1f s of wall time" % self.wall
        return "%.2f s of processor time, %.2f s of wall time" % (self.cpu, self.wall)


def run_bounded(args, seconds, text=False):
    """Runs `args` to its end, or stops it after max(60, 10 x seconds) of wall time; answers its
    exit status, output, error output, processor time (user and system) and wall time."""
    backstop = max(60.0, 10.0 * seconds)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.monotonic()
        process = subprocess.Popen(args, stdout=out, stderr=err)
        stopped = threading.Event()

        def stop():
            stopped.set()
            process.kill()

        timer = threading.Timer(backstop, stop)
        timer.start()
        try:
            _, status, usage = os.wait4(process.pid, 0)
        finally:
            timer.cancel()
        wall = time.monotonic() - start
        # The child is reaped here; tell the Popen object so that it does not wait again.
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    if text:
        stdout = stdout.decode(errors="replace")
        stderr = stderr.decode(errors="replace")
    return BoundedRun(process.returncode, stdout, stderr, usage.ru_utime + usage.ru_stime, wall,
                      not stopped.is_set())
