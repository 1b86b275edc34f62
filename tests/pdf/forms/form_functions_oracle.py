#!/usr/bin/env python3
"""Writes the expected results of the built-in form functions, computed with Python's own
calendar, decimal and regular-expression modules, as a table the form-function tests run.

Each line: trigger, script, value, language, result, value after, rejected flag, first and
second message text, separated by tabs (no field holds a tab or a line end)."""

import calendar
import datetime
import decimal
import math
import re
import sys

rows = []


def row(trigger, script, value, result, out, rejected=0, msg1="", msg2="", lang="en"):
    fields = [str(trigger), script, value, lang, str(result), out, str(rejected), msg1, msg2]
    assert not any("\t" in f or "\n" in f for f in fields), fields
    rows.append("\t".join(fields))


# ---- dates and times ---------------------------------------------------------------------

DATE_FORMATS = ["m/d", "m/d/yy", "mm/dd/yy", "mm/yy", "d-mmm", "d-mmm-yy", "dd-mmm-yy", "yy-mm-dd",
                "mmm-yy", "mmmm-yy", "mmm d, yyyy", "mmmm d, yyyy", "m/d/yy h:MM tt", "m/d/yy HH:MM"]
TIME_FORMATS = ["HH:MM", "h:MM tt", "HH:MM:ss", "h:MM:ss tt"]
EN_FULL = list(calendar.month_name)
EN_SHORT = list(calendar.month_abbr)
EN_SHORT[9] = "Sep"
DE_FULL = ["", "Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September",
           "Oktober", "November", "Dezember"]
DE_SHORT = ["", "Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"]


def tokens(fmt):
    out, i = [], 0
    while i < len(fmt):
        j = i
        while j < len(fmt) and fmt[j] == fmt[i]:
            j += 1
        out.append(fmt[i:j])
        i = j
    return out


def render(dt, fmt, lang, loose=False):
    """The text of a datetime in a form-function format. `loose` writes what a user types:
    no leading zeros, full month names for the short run and short ones for the full run."""
    full, short = (DE_FULL, DE_SHORT) if lang == "de" else (EN_FULL, EN_SHORT)
    text = ""
    h12 = dt.hour % 12 or 12
    for t in tokens(fmt):
        c, n = t[0], len(t)
        if c in "HMs" or c == "h":
            v = {"H": dt.hour, "M": dt.minute, "s": dt.second, "h": h12}[c]
            text += f"{v:02d}" if n == 2 and not loose else str(v)
        elif c == "d":
            text += f"{dt.day:02d}" if n == 2 and not loose else str(dt.day)
        elif c == "m":
            if n <= 2:
                text += f"{dt.month:02d}" if n == 2 and not loose else str(dt.month)
            else:
                text += (full if (n == 3) == loose else short)[dt.month]
        elif c == "y":
            text += f"{dt.year:04d}"[2:] if n == 2 else f"{dt.year:04d}"
        elif c == "t":
            text += ("AM" if dt.hour < 12 else "PM")[:n]
        else:
            text += t
    return text


DATES = [datetime.datetime(2024, 1, 5, 15, 7), datetime.datetime(2024, 2, 29, 0, 7),
         datetime.datetime(2000, 2, 29, 12, 7), datetime.datetime(2023, 4, 30, 12, 59),
         datetime.datetime(2023, 12, 31, 23, 59), datetime.datetime(2099, 9, 9, 9, 9),
         datetime.datetime(2024, 5, 1, 1, 30)]

for lang in ("en", "de"):
    for index, fmt in enumerate(DATE_FORMATS):
        for dt in DATES:
            strict = render(dt, fmt, lang)
            loose = render(dt, fmt, lang, loose=True)
            row(512, f"AFDate_Format({index});", loose, 0, strict, lang=lang)
            row(512, f'AFDate_FormatEx("{fmt}");', strict, 0, strict, lang=lang)
            row(256, f"AFDate_Keystroke({index});", loose, 0, loose, lang=lang)
        # A day past the month's end, on a year that has one.
        if "d" in fmt and "m" in fmt and "y" in fmt:
            for year, month in ((2023, 2), (2100, 2), (2024, 4), (2024, 2)):
                # Two-digit years are read in the 2000s.
                if "yyyy" not in fmt and year >= 2100:
                    continue
                last = calendar.monthrange(year, month)[1]
                dt = datetime.datetime(year, month, last, 10, 10)
                bad = render(dt, fmt, lang, loose=True).replace(str(last), str(last + 1), 1)
                row(512, f"AFDate_Format({index});", bad, 6, bad, 1, lang=lang)
                row(256, f'AFDate_KeystrokeEx("{fmt}");', bad, 7, bad, 1, "", fmt, lang=lang)
            assert calendar.isleap(2024) and not calendar.isleap(2100)

# Digits only: the format's letters give the positions.
for value, ok, out in (("20240105", True, "20240105"), ("20240229", True, "20240229"),
                       ("20230229", False, ""), ("20241305", False, ""), ("20240100", False, ""),
                       ("2024015", False, "")):
    if ok:
        row(512, 'AFDate_FormatEx("yyyymmdd");', value, 0, out)
    else:
        row(512, 'AFDate_FormatEx("yyyymmdd");', value, 6, value, 1)
# Month 13 and a five-digit year never pass.
for value in ("13/5/24", "0/5/24", "1/5/99999", "1/32/24"):
    row(256, 'AFDate_KeystrokeEx("m/d/yyyy");', value, 7, value, 1, "", "m/d/yyyy")

TIMES = [(0, 30, 0), (12, 7, 0), (0, 7, 0), (13, 30, 5), (1, 30, 0), (23, 59, 59), (11, 59, 1)]
for index, fmt in enumerate(TIME_FORMATS):
    for h, m, s in TIMES:
        dt = datetime.datetime(2024, 1, 1, h, m, s)
        # Typed as a 12-hour time with its marker and as a 24-hour time.
        typed12 = f"{dt.hour % 12 or 12}:{m:02d}:{s:02d} {'AM' if h < 12 else 'PM'}"
        typed24 = f"{h}:{m:02d}:{s:02d}"
        for typed in (typed12, typed24):
            row(512, f"AFTime_Format({index});", typed, 0, render(dt, fmt, "en"))
            row(512, f'AFTime_FormatEx("{fmt}");', typed, 0, render(dt, fmt, "en"))
            row(256, "AFTime_Keystroke();", typed, 0, typed)
    for bad in ("25:00", "12:60", "1:2:3:4", "noon"):
        row(512, f"AFTime_Format({index});", bad, 7, bad, 1)
        row(512, f'AFTime_FormatEx("{fmt}");', bad, 7, bad, 1, "", fmt)
        row(256, "AFTime_Keystroke();", bad, 6, bad, 1)

# ---- numbers -----------------------------------------------------------------------------

decimal.getcontext().prec = 400
NUMBERS = ["0", "1234.5", "-1234.5", "1234567.891", "2.5", "-2.5", "1.005", "0.001", "-0.004",
           "999.995", "-0.75", "12345678901.25", "7"]
GROUP = {0: ",", 1: "", 2: ".", 3: "", 4: "'"}
MARK = {0: ".", 1: ".", 2: ",", 3: ",", 4: "."}


def magnitude_text(x, decimals, style):
    if x == 0:
        return "0"
    n = (abs(decimal.Decimal(x)) * (decimal.Decimal(10) ** decimals) - decimal.Decimal("0.49"))
    n = int(n.to_integral_value(rounding=decimal.ROUND_CEILING))
    digits = str(n).rjust(decimals + 1, "0")
    whole, frac = digits[:len(digits) - decimals], digits[len(digits) - decimals:]
    grouped = ""
    for i, ch in enumerate(whole):
        if i > 0 and (len(whole) - i) % 3 == 0:
            grouped += GROUP.get(style, "")
        grouped += ch
    if decimals > 0:
        grouped += MARK.get(style, "") + frac
    return grouped


for text in NUMBERS:
    x = float(text)
    for decimals in range(7):
        for style in range(5):
            for negative in range(4):
                for currency, symbol in (("", ""), ("\\u20ac", "\u20ac")):
                    body = magnitude_text(x, decimals, style)
                    sign = x < 0 and negative in (0, 2, 3)
                    if sign:
                        body = ("-" if negative == 0 else "(") + body
                    if currency:
                        at = 1 if sign else 0
                        body = body[:at] + symbol + " " + body[at:]
                    if x < 0 and negative in (2, 3):
                        body += ")"
                    prepend = "true" if currency else "false"
                    script = f'AFNumber_Format({decimals}, {style}, {negative}, 0, "{currency}", {prepend});'
                    row(512, script, text, 0, body)
        for style in range(5):
            for prepend in (False, True):
                body = magnitude_text(x * 100, decimals, style)
                # A negative value keeps its sign, unless it rounds to zero.
                if x < 0 and body.strip("0.,' "):
                    body = "-" + body
                body = "%" + body if prepend else body + "%"
                row(512, f"AFPercent_Format({decimals}, {style}, {'true' if prepend else 'false'});", text, 0, body)
for bad in ("abc", "x y"):
    row(512, 'AFNumber_Format(2, 0, 0, 0, "", false);', bad, 6, "")
    row(512, "AFPercent_Format(2, 0);", bad, 6, "")

# Range checks: both bounds, the lower only, the upper only, signed and fractional bounds.
for lo_on, lo, hi_on, hi in ((True, "0", True, "100"), (True, "-10", False, "0"), (False, "0", True, "2.5"),
                             (True, "-10", True, "2.5")):
    for value in ("150", "-20", "50", "2.5", "2.6", "-10", "-10.5", "abc"):
        script = f"AFRange_Validate({'true' if lo_on else 'false'}, {lo}, {'true' if hi_on else 'false'}, {hi});"
        if not re.search(r"[0-9+\-.,]", value):
            row(1024, script, value, 6, value, 1)
            continue
        v, a, b = decimal.Decimal(value), decimal.Decimal(lo), decimal.Decimal(hi)
        if lo_on and hi_on and (v < a or v > b):
            row(1024, script, value, 4, value, 1, lo, hi)
        elif lo_on and v < a:
            row(1024, script, value, 3, value, 1, lo, "")
        elif hi_on and v > b:
            row(1024, script, value, 5, value, 1, "", hi)
        else:
            row(1024, script, value, 0, value)

# Calculations over the test form's text fields: a = 1, b = 2.5, c = -4, d without value, e a
# check box; "zz" names no field.
FIELDS = {"a": 1.0, "b": 2.5, "c": -4.0}
for names in (["a", "b"], ["zz", "b", "a"], ["c", "d", "e", "a"], ["zz"], ["a.b", "c"]):
    values = [FIELDS[n] for n in names if n in FIELDS]
    listed = ", ".join(f'"{n}"' for n in names)
    for op in ("SUM", "AVG", "PRD", "MIN", "MAX"):
        if op == "SUM":
            total, digits = sum(values), 6
        elif op == "AVG":
            total, digits = (sum(values) / len(values) if values else 0.0), 6
        elif op == "PRD":
            total, digits = math.prod(values), 6
        else:
            total = (min(values) if op == "MIN" else max(values)) if values else 0.0
            digits = 10
        row(2048, f'AFSimple_Calculate("{op}", new Array ({listed}));', "", 0, f"{total:.{digits}f}")
row(2048, 'AFSimple_Calculate("MEAN", new Array ("a"));', "old", 2, "old")

# ---- special formats ---------------------------------------------------------------------

PATTERNS = {0: [r"\d{5}"], 1: [r"\d{5}-\d{4}"], 2: [r"\d{3}(-|\s)?\d{4}", r"\(?\d{3}\)?(-|\s)?\d{3}(-|\s)?\d{4}"],
            3: [r"\d{3}(-|\s)?\d{2}(-|\s)?\d{4}"]}
MASKS = {0: ["99999"], 1: ["99999-9999"], 2: ["999-9999", "(999) 999-9999"], 3: ["999-99-9999"]}
SPECIAL_VALUES = ["12345", "1234", "123456", "12345-6789", "123456789", "555-1234", "555 1234", "5551234",
                  "(555) 123-4567", "555-123-4567", "5551234567", "(555)1234567", "555) 123 4567",
                  "123-45-6789", "123 45 6789", "123456789", "123-456789", "12a45", "555--1234",
                  "(555 123-4567"]
for index in range(4):
    for value in SPECIAL_VALUES:
        which = 1 if index == 2 and len(value) >= 10 else 0
        ok = re.fullmatch(PATTERNS[index][which], value, re.ASCII) is not None
        row(256, f"AFSpecial_Keystroke({index});", value, 0 if ok else 6, value, 0 if ok else 1)
        mask, digits, out = MASKS[index][which], [c for c in value if c.isdigit()], ""
        for m in mask:
            if m == "9":
                if not digits:
                    break
                out += digits.pop(0)
            else:
                out += m
        row(512, f"AFSpecial_Format({index});", value, 0, out)
for mask in ("999-99", "A99.9"):
    for value in ("123-45", "123 45", "12-345", "1234-5", "A12.3", "B12.3", "A1.23"):
        if len(value) != len(mask):
            row(256, f'AFSpecial_KeystrokeEx("{mask}");', value, 6, value, 1)
            continue
        ok = all((v.isdigit() if m == "9" else v == m) for m, v in zip(mask, value))
        row(256, f'AFSpecial_KeystrokeEx("{mask}");', value, 0 if ok else 6, value, 0 if ok else 1, "",
            "" if ok else mask)

with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write("\n".join(rows) + "\n")
print(f"{len(rows)} cases")
