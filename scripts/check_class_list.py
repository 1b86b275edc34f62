#!/usr/bin/env python3
"""Fails when the class list lacks a class or member of the public surface.

usage: check_class_list.py CLASSES.yaml INTERFACE_ROWS.txt

INTERFACE_ROWS.txt names, one per line, a runtime class and one of its members ("TQ.UWP.AppFactory
CreateStream"); '#' starts a comment. Every class must have its row in the class list, and a
generated row must list every member (its own or an implemented interface's; Close belongs to
every class). Each missing row is named.
"""

import sys

import yaml


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        data = yaml.safe_load(f)
    rows = {}
    for r in data.get("classes", []):
        # Two rows of one name would leave the class to whichever comes last.
        if r["name"] in rows:
            print("the class list has two rows named %s" % r["name"])
            return 1
        rows[r["name"]] = r

    def members_of(row):
        names = {m["name"] for m in row.get("members", []) or []}
        for i in row.get("implements", []) or []:
            full = i if i.startswith("TQ.") else "TQ.UWP." + i
            if full in rows:
                names |= members_of(rows[full])
        return names

    missing, count = [], 0
    with open(sys.argv[2], encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            count += 1
            words = line.split()
            if len(words) != 2:
                missing.append("line %d: expected 'Class Member'" % number)
                continue
            cls, member = words
            row = rows.get(cls)
            if row is None:
                missing.append("%s: no row" % cls)
            elif row.get("generate") and member != "Close" and member not in members_of(row):
                missing.append("%s.%s: not among the row's members" % (cls, member))
    if missing:
        sys.stderr.write("the class list lacks %d of %d interface rows:\n  %s\n"
                         % (len(missing), count, "\n  ".join(sorted(set(missing)))))
        return 1
    print("class list: all %d interface rows listed" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
