#!/usr/bin/env python3
"""The window program under an X server of its own.

A script of mouse, key, wheel, touch and text input runs twice: pushed as SDL events through the
window program, and handed straight to the input injector by the headless replay. Both pictures
of the control must be the same (ImageMagick's AE 0), and the text the window program copied must
read back from the X clipboard with xclip as the replay's in-process clipboard holds it.

window_smoke.py ORVANE_WINDOW WINDOW_REPLAY FILE  (the programs are "-" when SDL 2 was not found)
"""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SIZE = "600x500"

# A drag of the text selection over both lines of the first page, Ctrl+C, then the wheel, keys,
# a touch tap, typing with nothing to type into, and the overlay's idle timeout. It ends away from
# where the document opened, which the test checks, so that a window program that lost its input
# would not pass.
SCRIPT = """\
tool 5
press 106 158
move 300 190
move 456 218
release 456 218
key C ctrl
wheel -120 300 250
key Down
key PageDown
wheel 240 300 250
touch down 0 200 300
touch up 0 200 300
type ignored
advance 400
key End
wheel 120 300 250
advance 1500
"""


def skip(what):
    print(f"skipped: {what} missing")
    sys.exit(77)


def start_xvfb():
    """Starts Xvfb with -displayfd 3 and returns (process, display)."""
    read_end, write_end = os.pipe()
    # The server writes its display number to descriptor 3 of its own.
    if read_end == 3:
        moved = os.dup(read_end)
        os.close(read_end)
        read_end = moved
    if write_end != 3:
        os.dup2(write_end, 3)
        os.close(write_end)
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(3,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(3)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        raise SystemExit("FAIL: Xvfb gave no display number")
    return server, ":" + number.strip().decode()


def read_line(stream, deadline):
    line = b""
    while not line.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([stream], [], [], 0.5)
        if ready:
            chunk = os.read(stream.fileno(), 1)
            if not chunk:
                break
            line += chunk
    return line.decode("utf-8", "replace")


def main():
    window, replay, document = sys.argv[1:4]
    missing = [name for name, there in (("SDL2 (libsdl2-dev, so orvane-window was not built)", window != "-"),
                                         ("Xvfb (xvfb)", shutil.which("Xvfb")),
                                         ("xclip", shutil.which("xclip"))) if not there]
    if missing:
        skip(", ".join(missing))
    failures = []
    with tempfile.TemporaryDirectory(prefix=f"window-smoke-{os.getpid()}-") as work:
        script = os.path.join(work, "input.txt")
        with open(script, "w") as f:
            f.write(SCRIPT)
        headless = os.path.join(work, "headless.png")
        windowed = os.path.join(work, "window.png")

        done = subprocess.run([replay, document, script, headless, "--size", SIZE],
                              capture_output=True, timeout=120)
        if done.returncode != 0:
            raise SystemExit(f"FAIL: the replay ended with {done.returncode}: {done.stderr.decode()}")
        copied = json.loads(done.stdout.decode().strip().splitlines()[-1])["clipboard"]
        if "Sample page 1" not in copied:
            failures.append(f"the replay copied {copied!r}")
        opened = os.path.join(work, "opened.png")
        idle = os.path.join(work, "idle.txt")
        with open(idle, "w") as f:
            f.write("advance 0\n")
        subprocess.run([replay, document, idle, opened, "--size", SIZE], capture_output=True, timeout=120,
                       check=True)
        moved = subprocess.run(["compare", "-metric", "AE", headless, opened, "null:"], capture_output=True,
                               timeout=60).stderr.decode().strip()
        if moved in ("0", ""):
            failures.append(f"the script left the picture as it opened (AE {moved!r})")

        server, display = start_xvfb()
        program = None
        try:
            env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_RENDER_DRIVER="software")
            env.pop("WAYLAND_DISPLAY", None)
            # The window system's libraries (the X11 modules SDL loads and unloads, D-Bus,
            # fontconfig's caches under Cairo's text) keep allocations until the process ends;
            # the control's own code runs under the leak checker in the replay above.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            program = subprocess.Popen([window, document, "--size", SIZE, "--script", script,
                                        "--snapshot", windowed], stdout=subprocess.PIPE, env=env)
            line = read_line(program.stdout, time.monotonic() + 120)
            if '"snapshot"' not in line:
                raise SystemExit(f"FAIL: the window program wrote no snapshot ({line!r}, "
                                 f"exit {program.poll()})")
            compare = subprocess.run(["compare", "-metric", "AE", headless, windowed, "null:"],
                                     capture_output=True, timeout=60)
            ae = compare.stderr.decode().strip()
            print(f"AE between the window's and the headless picture: {ae}")
            if ae != "0":
                failures.append(f"the pictures differ (AE {ae})")
            # The copied text is held by the running window program, which owns the selection.
            clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                                  env=env, timeout=20)
            text = clip.stdout.decode("utf-8", "replace")
            print(f"clipboard through xclip: {text!r}")
            if clip.returncode != 0 or text != copied:
                failures.append(f"xclip read {text!r} (exit {clip.returncode}), the replay copied {copied!r}")
            program.send_signal(signal.SIGTERM)
            status = program.wait(timeout=30)
            program = None
            if status != 0:
                failures.append(f"the window program ended with {status} when closed")
        finally:
            if program is not None:
                program.kill()
                program.wait()
            server.terminate()
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
    if failures:
        for failure in failures:
            print("FAIL:", failure)
        sys.exit(1)
    print("window agrees with the headless control")


if __name__ == "__main__":
    main()
