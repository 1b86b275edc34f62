#!/usr/bin/python3
"""Expected results of XFA picture clauses, worked out with decimal.Decimal and datetime.

Writes OUT_DIR/xfa_locale_set.xml (a localeSet packet with en_US and de_DE) and
OUT_DIR/xfa_picture_cases.tsv, one case a line:
    op <TAB> locale <TAB> picture <TAB> input <TAB> expected
op is fnum (input a float's repr; expected the text, empty when nothing fits), pnum (input the
formatted text; expected the number in canonical form: no leading or trailing zeros, "-" for
negatives, empty when it does not parse), fdate and ftime (input Y-M-D H:M:S.mmm), pdate
(expected Y-M-D).
"""

import datetime
import decimal
import random
import re
import sys
from pathlib import Path

decimal.getcontext().prec = 2000
D = decimal.Decimal

LOCALES = {
    "en_US": {
        "months": ["January", "February", "March", "April", "May", "June", "July", "August",
                   "September", "October", "November", "December"],
        "months_abbr": ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                        "Nov", "Dec"],
        "days": ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"],
        "days_abbr": ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"],
        "meridiems": ["AM", "PM"],
        "eras": ["BC", "AD"],
        "date_patterns": {"full": "EEEE, MMMM D, YYYY", "long": "MMMM D, YYYY",
                          "med": "MMM D, YYYY", "short": "M/D/YY"},
        "time_patterns": {"full": "h:MM:SS A", "long": "h:MM:SS A", "med": "h:MM:SS A",
                          "short": "h:MM A"},
        "number_patterns": {"numeric": "z,zzz,zzz,zz9.zzz", "currency": "$z,zzz,zzz,zz9.99",
                            "percent": "z,zzz,zzz,zz9%"},
        "number_symbols": {"decimal": ".", "grouping": ",", "percent": "%", "minus": "-",
                           "zero": "0"},
        "currency_symbols": {"symbol": "$", "isoname": "USD", "decimal": "."},
    },
    "de_DE": {
        "months": ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August",
                   "September", "Oktober", "November", "Dezember"],
        "months_abbr": ["Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt",
                        "Nov", "Dez"],
        "days": ["Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
                 "Samstag"],
        "days_abbr": ["So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"],
        "meridiems": ["vorm.", "nachm."],
        "eras": ["v. Chr.", "n. Chr."],
        "date_patterns": {"full": "EEEE, D. MMMM YYYY", "long": "D. MMMM YYYY",
                          "med": "DD.MM.YYYY", "short": "DD.MM.YY"},
        "time_patterns": {"full": "HH:MM:SS", "long": "HH:MM:SS", "med": "HH:MM:SS",
                          "short": "HH:MM"},
        "number_patterns": {"numeric": "z,zzz,zzz,zz9.zzz", "currency": "z,zzz,zzz,zz9.99 $",
                            "percent": "z,zzz,zzz,zz9%"},
        "number_symbols": {"decimal": ",", "grouping": ".", "percent": "%", "minus": "-",
                           "zero": "0"},
        "currency_symbols": {"symbol": "€", "isoname": "EUR", "decimal": ","},
    },
}


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def locale_set_xml():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<localeSet xmlns="http://www.xfa.org/schema/xfa-locale-set/2.7/">']
    for name, loc in LOCALES.items():
        out.append(f'  <locale name="{name}" desc="{name}">')
        out.append("    <calendarSymbols name=\"gregorian\">")
        for tag, item, full, abbr in (("monthNames", "month", "months", "months_abbr"),
                                      ("dayNames", "day", "days", "days_abbr")):
            for key, attr in ((full, ""), (abbr, ' abbr="1"')):
                out.append(f"      <{tag}{attr}>" +
                           "".join(f"<{item}>{xml_escape(v)}</{item}>" for v in loc[key]) +
                           f"</{tag}>")
        out.append("      <meridiemNames>" + "".join(
            f"<meridiem>{xml_escape(v)}</meridiem>" for v in loc["meridiems"]) + "</meridiemNames>")
        out.append("      <eraNames>" + "".join(
            f"<era>{xml_escape(v)}</era>" for v in loc["eras"]) + "</eraNames>")
        out.append("    </calendarSymbols>")
        for group, item, key in (("datePatterns", "datePattern", "date_patterns"),
                                 ("timePatterns", "timePattern", "time_patterns"),
                                 ("numberPatterns", "numberPattern", "number_patterns"),
                                 ("numberSymbols", "numberSymbol", "number_symbols"),
                                 ("currencySymbols", "currencySymbol", "currency_symbols")):
            out.append(f"    <{group}>" + "".join(
                f'<{item} name="{k}">{xml_escape(v)}</{item}>' for k, v in loc[key].items()) +
                f"</{group}>")
        out.append("  </locale>")
    out.append("</localeSet>")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------
# Numbers

TOKEN = re.compile(r"\$\$|CR|DB|cr|db|'[^']*'|.")
SIGNS = set("sS()") | {"CR", "DB", "cr", "db"}


def alternatives(picture):
    """(category, body) of each alternative of a picture without quotes around "|"."""
    for alt in picture.split("|"):
        m = re.fullmatch(r"(num|zero|null|text|date|time)\{(.*)\}", alt)
        yield (m.group(1), m.group(2)) if m else ("", alt)


def scan(tokens):
    digits, integer, percent = 0, None, False
    for t in tokens:
        if t in ("9", "8", "z", "Z"):
            digits += 1
        elif t in ("V", "v", ".") and integer is None:
            integer = digits
        elif t == "%":
            percent = True
    if integer is None:
        integer = digits
    return digits, integer, digits - integer, percent


def rounded(value, fraction):
    """|value| exactly, rounded half away from zero to `fraction` digits."""
    return abs(D(value)).quantize(D(1).scaleb(-fraction), rounding=decimal.ROUND_HALF_UP)


def format_number(picture, value, loc):
    sym = loc["number_symbols"]
    cur = loc["currency_symbols"]
    for category, body in alternatives(picture):
        if category not in ("num", ""):
            continue
        tokens = TOKEN.findall(body)
        digits, integer, fraction, percent = scan(tokens)
        if digits == 0:
            continue
        v = value * 100 if percent else value
        q = rounded(v, fraction)
        text = format(q, "f")
        whole, _, part = text.partition(".")
        whole = whole.lstrip("0")
        number = whole + part
        if len(whole) > integer:
            continue
        negative = value < 0
        index = len(whole) - integer
        out, wrote = [], False
        for t in tokens:
            if t in ("9", "8", "z", "Z"):
                d = number[index] if 0 <= index < len(number) else None
                index += 1
                if d is not None:
                    out.append(d)
                    wrote = True
                elif t in ("9", "8"):
                    out.append("0")
                    wrote = True
                elif t == "Z":
                    out.append(" ")
            elif t == ",":
                if wrote:
                    out.append(sym["grouping"])
            elif t in (".", "V"):
                out.append(sym["decimal"])
            elif t == "v":
                pass
            elif t == "S":
                out.append("-" if negative else " ")
            elif t == "s":
                out.append(sym["minus"] if negative else "")
            elif t in ("(", ")"):
                out.append(t if negative else " ")
            elif t in ("CR", "DB"):
                out.append(t if negative else " ")
            elif t in ("cr", "db"):
                out.append(t if negative else "")
            elif t in ("*", "+", "?"):
                out.append(" ")
            elif t == "$$":
                out.append(cur["isoname"])
            elif t == "$":
                out.append(cur["symbol"])
            elif t == "%":
                out.append(sym["percent"])
            elif t.startswith("'"):
                out.append(t[1:-1])
            else:
                out.append(t)
        signed = bool(SIGNS & set(tokens))
        back = q.scaleb(-2) if percent else q
        if negative and signed and back != 0:
            back = -back
        return "".join(out), back
    return "", None


def canonical(number):
    if number is None:
        return ""
    text = format(number.normalize(), "f") if number != 0 else "0"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


NUMBER_PICTURES = [
    "num{z,zz9.99}", "num{zzz9}|num{zzz9.99}", "num{s9.99}", "num{zz9%}", "num{z9.9%}",
    "num{$z,zz9.99CR}", "num{(zz9.99)}", "num{ZZZ9.9}", "num{9999.999}", "num{S999.99}",
    "num{zzz9DB}", "num{z,zz9V99}", "num{$$ zzz9.99}", "num{9}|num{99}", "zero{'none'}|num{z9}",
    "num{z,zzz,zz9.99db}", "num{8888.88}", "num{z9.99cr}", "z,zz9.99",
    "num{z,zzz,zzz,zzz,zzz,zzz,zzz,zz9.99}", "num{'EUR' z,zz9.9 s}",
]

NUMBER_VALUES = [0.0, 1.0, -1.0, 0.5, -0.5, 0.125, 0.005, 0.045, 2.675, 1.005, 12.5, 34.5, 1234.5,
                 -1234.5, -5.0, 5.0, 42.0, 425.0, 9999.995, 99.995, 0.994999, 123456.789, -0.001,
                 1e-10, 1e15 + 0.3, 1e300, -12.5, 0.25, 3.14159, 7.0, 1234567.891]


def number_cases(rng):
    values = list(NUMBER_VALUES)
    for _ in range(60):
        exponent = rng.randint(-4, 8)
        values.append(round(rng.uniform(-1, 1) * 10 ** exponent, rng.randint(0, 6)))
    for _ in range(20):
        values.append(rng.uniform(-10000, 10000))
    rows = []
    for name, loc in LOCALES.items():
        for picture in NUMBER_PICTURES:
            for value in values:
                text, back = format_number(picture, value, loc)
                rows.append(("fnum", name, picture, repr(value), text))
                if text and back is not None and not picture.startswith("zero"):
                    rows.append(("pnum", name, picture, text, canonical(back)))
    return rows


# ---------------------------------------------------------------------------------------------
# Dates and times

def day_of_year(d):
    return d.timetuple().tm_yday


def format_date_symbol(sym, d, loc):
    weekday = d.isoweekday() % 7 + 1  # 1 Sunday .. 7 Saturday
    yday = day_of_year(d)
    table = {
        "D": str(d.day), "DD": f"{d.day:02d}", "M": str(d.month), "MM": f"{d.month:02d}",
        "MMM": loc["months_abbr"][d.month - 1], "MMMM": loc["months"][d.month - 1],
        "E": str(weekday), "EE": f"{weekday:02d}", "EEE": loc["days_abbr"][weekday - 1],
        "EEEE": loc["days"][weekday - 1], "e": str(weekday), "J": str(yday),
        "JJJ": f"{yday:03d}", "WW": f"{(yday + 6) // 7:02d}", "YY": f"{d.year % 100:02d}",
        "YYYY": f"{d.year:04d}", "G": loc["eras"][1],
    }
    return table[sym]


def format_time_symbol(sym, t, loc):
    h = t.hour
    table = {
        "H": str(h), "HH": f"{h:02d}", "h": str(h % 12 or 12), "hh": f"{h % 12 or 12:02d}",
        "K": str(h or 24), "KK": f"{h or 24:02d}", "k": str(h % 12), "kk": f"{h % 12:02d}",
        "M": str(t.minute), "MM": f"{t.minute:02d}", "S": str(t.second), "SS": f"{t.second:02d}",
        "FFF": f"{t.microsecond // 1000:03d}", "A": loc["meridiems"][0 if h < 12 else 1],
    }
    return table[sym]


SYMBOL = re.compile(r"'[^']*'|([A-Za-z])\1*|.")


def format_picture(body, fn):
    out = []
    for m in SYMBOL.finditer(body):
        t = m.group(0)
        if t.startswith("'"):
            out.append(t[1:-1])
        elif t[0].isalpha():
            out.append(fn(t))
        else:
            out.append(t)
    return "".join(out)


DATE_PICTURES = [
    "date{D DD M MM MMM MMMM}", "date{E EE EEE EEEE e}", "date{J JJJ WW}", "date{YY YYYY G}",
    "date{EEEE, D MMMM YYYY}", "date{DD.MM.YY}", "date{YYYY-MM-DD}", "date{EEE, D. MMM YYYY}",
]
PARSE_PICTURES = ["date{DD.MM.YYYY}", "date{D MMMM YYYY}", "date{MMM D, YYYY}",
                  "date{EEEE, D. MMMM YYYY}", "date{YYYY-MM-DD}", "date{D/M/YYYY}",
                  "date{MMMM DD YYYY}", "date{'day' DD 'of' MM, YYYY}"]
TIME_PICTURES = ["time{H HH h hh}", "time{K KK k kk}", "time{M MM S SS FFF}", "time{hh:MM A}",
                 "time{HH:MM:SS.FFF}"]


def date_cases(rng):
    dates = []
    for year in (4, 400, 1600, 1904, 2000, 2024, 9996):
        dates.append(datetime.date(year, 2, 29))
    for year in (1, 99, 100, 1599, 1600, 1900, 2023, 2024, 9999):
        dates.append(datetime.date(year, 12, 31))
        dates.append(datetime.date(year, 1, 1))
        dates.append(datetime.date(year, 3, 1))
    dates.append(datetime.date(2024, 3, 5))
    dates.append(datetime.date(2007, 1, 9))
    while len(dates) < 120:
        ordinal = rng.randint(1, datetime.date(9999, 12, 31).toordinal())
        dates.append(datetime.date.fromordinal(ordinal))
    rows = []
    for name, loc in LOCALES.items():
        for d in dates:
            stamp = f"{d.year}-{d.month}-{d.day} 0:0:0.0"
            for picture in DATE_PICTURES:
                body = picture[5:-1]
                rows.append(("fdate", name, picture, stamp,
                             format_picture(body, lambda s: format_date_symbol(s, d, loc))))
            for picture in PARSE_PICTURES:
                body = picture[5:-1]
                text = format_picture(body, lambda s: format_date_symbol(s, d, loc))
                rows.append(("pdate", name, picture, text, f"{d.year}-{d.month}-{d.day}"))
        for d in dates[:12]:
            if 2000 <= d.year <= 2099:
                text = f"{d.day:02d}.{d.month:02d}.{d.year % 100:02d}"
                rows.append(("pdate", name, "date{DD.MM.YY}", text, f"{d.year}-{d.month}-{d.day}"))
        for year in (1905, 2024, 1999):
            d = datetime.date(year, 3, 5)
            text = f"05.03.{year % 100:02d}"
            rows.append(("pdate", name, "date{DD.MM.YY}", text, f"{2000 + year % 100}-3-5"))
        times = [datetime.time(0, 5, 9, 7000), datetime.time(12, 0, 0), datetime.time(23, 59, 59, 999000),
                 datetime.time(11, 30, 1, 500000), datetime.time(13, 7, 8, 123000), datetime.time(1, 2, 3)]
        for _ in range(20):
            times.append(datetime.time(rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59),
                                       rng.randint(0, 999) * 1000))
        for t in times:
            stamp = f"2024-1-1 {t.hour}:{t.minute}:{t.second}.{t.microsecond // 1000}"
            for picture in TIME_PICTURES:
                body = picture[5:-1]
                rows.append(("ftime", name, picture, stamp,
                             format_picture(body, lambda s: format_time_symbol(s, t, loc))))
    return rows


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "xfa_locale_set.xml").write_text(locale_set_xml(), encoding="utf-8")
    rng = random.Random(92)
    rows = number_cases(rng) + date_cases(rng)
    for row in rows:
        assert all("\t" not in f and "\n" not in f for f in row), row
    (out / "xfa_picture_cases.tsv").write_text("".join("\t".join(r) + "\n" for r in rows),
                                                encoding="utf-8")


if __name__ == "__main__":
    main()
