#!/usr/bin/env python3
"""`orvane print --public` to a queue of a private CUPS server.

  orvane_print_queue.py ORVANE FIXTURES_SCRIPT

The server runs in a temporary folder (its configuration, spool, state and logs there), listens
on a Unix socket only, and has one raw queue whose backend is this test's own: a script that
copies each job's file and writes down its title and copies. One print with a file beside the
queue gives one job whose bytes equal the file and pass qpdf --check, under the job's name and
copies; the preview goes through the same task; a stopped server fails the submission with a
line saying why.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

failures = []

BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct tqcopy "Unknown" "Copy to a folder"'; exit 0; fi
dir=${DEVICE_URI#tqcopy:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$dir/job-$1.pdf"
printf '%s\\n%s\\n' "$3" "$4" > "$dir/job-$1.txt"
"""


def expect(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(args, check=True):
    result = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr[-400:]))
    return result


def start_server(root):
    for name in ("etc", "spool", "state", "cache", "tmp", "log", "bin/backend", "jobs"):
        os.makedirs(os.path.join(root, name), exist_ok=True)
    for name in ("daemon", "notifier", "cgi-bin", "monitor", "filter"):
        if os.path.exists("/usr/lib/cups/" + name):
            os.symlink("/usr/lib/cups/" + name, os.path.join(root, "bin", name))
    backend = os.path.join(root, "bin/backend/tqcopy")
    with open(backend, "w") as f:
        f.write(BACKEND)
    # Owner-only: the server runs it as its owner, without dropping privileges.
    os.chmod(backend, 0o700)
    socket = os.path.join(root, "cups.sock")
    with open(os.path.join(root, "etc/cupsd.conf"), "w") as f:
        f.write("Listen %s\nLogLevel debug\nBrowsing Off\nBrowseLocalProtocols none\nWebInterface No\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n" % socket)
    with open(os.path.join(root, "etc/cups-files.conf"), "w") as f:
        f.write("".join("%s %s\n" % kv for kv in [
            ("ServerRoot", root + "/etc"), ("RequestRoot", root + "/spool"), ("StateDir", root + "/state"),
            ("CacheDir", root + "/cache"), ("TempDir", root + "/tmp"), ("ServerBin", root + "/bin"),
            ("DataDir", "/usr/share/cups"), ("AccessLog", root + "/log/access_log"),
            ("ErrorLog", root + "/log/error_log"), ("PageLog", root + "/log/page_log"),
            ("FileDevice", "No"), ("SystemGroup", "root")]))
    server = subprocess.Popen(["cupsd", "-f", "-c", root + "/etc/cupsd.conf", "-s", root + "/etc/cups-files.conf"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(socket):
            break
        time.sleep(0.05)
    run(["lpadmin", "-h", socket, "-p", "q", "-E", "-v", "tqcopy:" + root + "/jobs", "-m", "raw"])
    return server, socket


def tcp_listeners(pid):
    """The TCP sockets the process listens on."""
    listening = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        if os.path.exists(table):
            for line in open(table).read().splitlines()[1:]:
                fields = line.split()
                if fields[3] == "0A":  # LISTEN
                    listening.add(fields[9])
    mine = []
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:[") and target[8:-1] in listening:
            mine.append(target)
    return mine


def wait_for_jobs(folder, count):
    for _ in range(200):
        names = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))
        if len(names) >= count:
            return names
        time.sleep(0.05)
    return sorted(n for n in os.listdir(folder) if n.endswith(".txt"))


def main():
    orvane, fixtures_script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="orvane-queue-") as tmp:
        fixtures = os.path.join(tmp, "fixtures")
        run([sys.executable, fixtures_script, fixtures])
        root = os.path.join(tmp, "cups")
        server, socket = start_server(root)
        try:
            expect(tcp_listeners(server.pid) == [], "the server listens on TCP: %s" % tcp_listeners(server.pid))
            out = os.path.join(tmp, "job.pdf")
            printed = run([orvane, "print", os.path.join(fixtures, "pages5.pdf"), "--public", "--mode", "3",
                           "--select", "odd", "--queue", "q", "--server", socket, "--copies", "3", "-o", out],
                          check=False)
            expect(printed.returncode == 0, "print to the queue: %s" % printed.stderr)
            expect(printed.stdout.startswith('{"sheets": 3,'), "print answered %r" % printed.stdout)
            jobs = wait_for_jobs(os.path.join(root, "jobs"), 1)
            expect(len(jobs) == 1, "jobs received: %s" % jobs)
            if jobs:
                base = os.path.join(root, "jobs", jobs[0][:-4])
                title, copies = open(base + ".txt").read().split("\n")[:2]
                expect(title == "pages5.pdf", "job name %r" % title)
                expect(copies == "3", "copies %r" % copies)
                job = open(base + ".pdf", "rb").read()
                expect(job == open(out, "rb").read(), "the queue's job differs from the -o file")
                check = run(["qpdf", "--check", base + ".pdf"], check=False)
                expect(check.returncode == 0, "qpdf --check: %s" % check.stdout[-300:])
                text = run(["pdftotext", base + ".pdf", "-"]).stdout.split()
                expect(text == ["1", "3", "5"], "the job's sheets read %s" % text)
            preview = run([orvane, "print", os.path.join(fixtures, "pages5.pdf"), "--public", "--preview", "2",
                           "--max", "200x300", "-o", os.path.join(tmp, "sheet.png")], check=False)
            expect(preview.stdout.strip() == '{"width": 200, "height": 283}', "preview: %r" % preview.stdout)
        finally:
            server.send_signal(signal.SIGTERM)
            server.wait(timeout=30)
        stopped = run([orvane, "print", os.path.join(fixtures, "pages5.pdf"), "--public", "--queue", "q",
                       "--server", socket], check=False)
        expect(stopped.returncode == 1, "a stopped server answered %d" % stopped.returncode)
        expect("Cannot reach the print server" in stopped.stderr, "a stopped server said %r" % stopped.stderr)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("queue jobs agree with the files")


if __name__ == "__main__":
    main()
