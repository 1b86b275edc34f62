#!/usr/bin/env python3
"""The activation table generator: the project's class list gives a sorted table, and rows that
would build a wrong table are refused with a message naming the row."""

import os
import subprocess
import sys
import tempfile

script = sys.argv[1]
root = os.path.dirname(os.path.dirname(os.path.abspath(script)))

CASES = [
    ("duplicate name", "- {name: A.B, type: X::Y, header: y.h, factory: refused}\n"
                       "- {name: A.B, type: X::Z, header: z.h, factory: refused}\n", "listed twice"),
    ("unknown factory", "- {name: A.B, type: X::Y, header: y.h, factory: magic}\n", "factory must be"),
    ("custom without function", "- {name: A.B, type: X::Y, header: y.h, factory: custom}\n", "names its function"),
    ("custom function with code", "- {name: A.B, type: X::Y, header: y.h, factory: custom, function: 'f(); g'}\n",
     "names its function"),
    ("bad class name", "- {name: 'A B', type: X::Y, header: y.h, factory: refused}\n", "bad class name"),
    ("code in a type", "- {name: A.B, type: 'X::Y(); system', header: y.h, factory: default}\n", "bad C++ type"),
    ("unknown key", "- {name: A.B, type: X::Y, header: y.h, factory: refused, extra: 1}\n", "unknown keys"),
    ("static with code", "- {name: A.B, type: X::Y, header: y.h, factory: default, statics: ['a()']}\n",
     "statics must be"),
    ("member type unknown", "- {name: A.B, generate: true, members: [{name: M, type: Nowhere}]}\n", "unknown type"),
    ("member argument with code", "- {name: A.B, generate: true, members: [{name: M, args: 'int32 a; b()'}]}\n",
     "an argument is"),
    ("member kind unknown", "- {name: A.B, generate: true, members: [{name: M, kind: slot}]}\n", "member kind"),
    ("member listed twice", "- {name: A.B, generate: true, members: [{name: M}, {name: M}]}\n", "listed twice"),
    ("property without type", "- {name: A.B, generate: true, members: [{name: M, kind: get}]}\n", "has a type"),
    ("impl without header", "- {name: A.B, generate: true, impl: 'N::C'}\n", "come together"),
    ("family without impl", "- {name: A.B, generate: true, family: Document}\n", "needs an implementation"),
    ("array of strings", "- {name: A.B, generate: true, members: [{name: M, type: 'string[]'}]}\n", "arrays hold"),
    ("implements a class", "- {name: A.B, generate: true}\n- {name: A.C, generate: true, implements: [A.B]}\n",
     "not a generated interface"),
    ("interfaces in a cycle", "- {name: TQ.A.I, generate: true, kind: interface, implements: [TQ.A.J]}\n"
                              "- {name: TQ.A.J, generate: true, kind: interface, implements: [TQ.A.I]}\n",
     "implements itself"),
    ("generated keys on a plain row", "- {name: A.B, type: X::Y, header: y.h, factory: refused, members: []}\n",
     "only for generated rows"),
    ("exempt not a flag", "- {name: A.B, generate: true, exempt: sometimes}\n", "exempt is true or false"),
    ("transient with a method", "- {name: A.B, generate: true, transient: true, members: [{name: M}]}\n",
     "getters only"),
]

failures = 0
with tempfile.TemporaryDirectory() as work:
    out = os.path.join(work, "table.cpp")
    subprocess.run([sys.executable, script, os.path.join(root, "engine/winrt/classes.yaml"), out], check=True)
    names = [line.split('u"')[1].split('"')[0] for line in open(out) if line.startswith('    {u"')]
    if not names or names != sorted(names, key=lambda n: n.encode("utf-16-be")):
        print("the project's table is empty or unsorted")
        failures += 1
    for label, rows, message in CASES:
        path = os.path.join(work, "bad.yaml")
        with open(path, "w") as f:
            f.write("classes:\n" + "".join("  " + line + "\n" for line in rows.splitlines()))
        done = subprocess.run([sys.executable, script, path, os.path.join(work, "bad.cpp")],
                              capture_output=True, text=True)
        if done.returncode == 0 or message not in done.stderr:
            print("%s: accepted or unclear (%r)" % (label, done.stderr.strip()))
            failures += 1
    # The activatable classes are those the list gives a default or custom factory, however many.
    import yaml
    with open(os.path.join(root, "engine/winrt/classes.yaml")) as f:
        listed = yaml.safe_load(f)["classes"]
    expected = sum(1 for r in listed if r.get("factory") in ("default", "custom") and not r.get("pending"))
    table = open(out).read()
    activatable = table.count("ActivationKind::Default, Activate") + table.count("ActivationKind::Custom, Activate")
    if activatable != expected or expected < 6:
        print("activatable classes: %d in the table, %d in the list" % (activatable, expected))
        failures += 1
    # The interface-row check names a member the list dropped.
    check = os.path.join(os.path.dirname(os.path.abspath(script)), "check_class_list.py")
    with open(os.path.join(root, "engine/winrt/classes.yaml")) as f:
        text = f.read()
    dropped = os.path.join(work, "dropped.yaml")
    with open(dropped, "w") as f:
        f.write(text.replace('      - {name: WriteLog, args: "string text, int32 level"}\n', ""))
    done = subprocess.run([sys.executable, check, dropped, os.path.join(root, "engine/winrt/interface_rows.txt")],
                          capture_output=True, text=True)
    if done.returncode == 0 or "TQ.UWP.Application.WriteLog" not in done.stderr:
        print("a dropped member passed the interface-row check (%r)" % done.stderr.strip())
        failures += 1
print("generator checks: %d failed" % failures)
sys.exit(1 if failures else 0)
