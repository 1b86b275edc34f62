#!/usr/bin/python3
"""`orvane picture format|parse` against the Python oracle of tests/data/xfa_picture_oracle.py:
a sample of its cases (numbers through decimal.Decimal, dates through datetime, en_US and de_DE
from its localeSet) run through the host, one JSON line each."""

import json
import subprocess
import sys
import tempfile
from decimal import Decimal
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "data"))
import xfa_picture_oracle as oracle  # noqa: E402


def canonical(text):
    if text is None:
        return ""
    d = Decimal(text.rstrip(".") or "0")
    return oracle.canonical(d) if d != 0 else "0"


def main():
    orvane = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        oracle_dir = Path(tmp)
        subprocess.run([sys.executable, oracle.__file__, str(oracle_dir)], check=True)
        locale_set = oracle_dir / "xfa_locale_set.xml"
        rows = [line.split("\t") for line in
                (oracle_dir / "xfa_picture_cases.tsv").read_text(encoding="utf-8").splitlines()]
        sample = rows[::60]
        failures = 0
        for op, locale, picture, value, expected in sample:
            mode = "parse" if op.startswith("p") else "format"
            category = {"fnum": "num", "pnum": "num", "fdate": "date", "pdate": "date",
                        "ftime": "time"}[op]
            if category in ("date", "time") and mode == "format":
                date, _, time = value.partition(" ")
                y, m, d = (int(x) for x in date.split("-"))
                hh, mm, rest = time.split(":")
                ss, ms = rest.split(".")
                value = f"{y:04d}-{m:02d}-{d:02d}T{int(hh):02d}:{int(mm):02d}:{int(ss):02d}.{int(ms):03d}"
            out = subprocess.run([orvane, "picture", mode, "--category", category, "--picture", picture,
                                  "--value", value, "--locale-set", str(locale_set), "--locale", locale],
                                 capture_output=True, text=True, encoding="utf-8")
            if out.returncode != 0:
                print("FAIL", op, picture, value, out.stderr.strip())
                failures += 1
                continue
            result = json.loads(out.stdout.splitlines()[0])["result"]
            if op == "pnum":
                got = canonical(result)
            elif op == "pdate":
                got = "" if result is None else "-".join(str(int(x)) for x in result.split("-"))
            else:
                got = result or ""
            if got != expected:
                print("FAIL", op, locale, picture, repr(value), "got", repr(got), "oracle", repr(expected))
                failures += 1
        # The host's own answers for a null result and a usage error.
        none = subprocess.run([orvane, "picture", "format", "--category", "num", "--picture",
                               "num{9}", "--value", "12"], capture_output=True, text=True)
        if json.loads(none.stdout)["result"] is not None:
            print("FAIL: 12 through num{9} is not null:", none.stdout)
            failures += 1
        usage = subprocess.run([orvane, "picture", "format", "--category", "money", "--picture", "x",
                                "--value", "1"], capture_output=True, text=True)
        if usage.returncode != 2:
            print("FAIL: an unknown category is no usage error:", usage.returncode)
            failures += 1
        if failures:
            print(f"{failures} of {len(sample)} picture cases differ")
            return 1
        print(f"orvane picture agrees with the Python oracle on {len(sample)} cases")
        return 0


if __name__ == "__main__":
    sys.exit(main())
