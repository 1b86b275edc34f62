#!/usr/bin/env python3
"""Prints the nodes of an XML file's root element the way the reader tests dump the engine's tree:
one line per node, attributes sorted by name, adjacent character data merged."""
import sys
from xml.dom import pulldom

out = []
text = []


def flush():
    if text:
        out.append("T " + "".join(text))
        text.clear()


depth = 0
events = pulldom.parse(sys.argv[1])
for event, node in events:
    if event == pulldom.START_ELEMENT:
        flush()
        attributes = sorted(f"{a.name}={a.value}" for a in node.attributes.values())
        out.append(" ".join(["S " + node.tagName] + attributes))
        depth += 1
    elif event == pulldom.END_ELEMENT:
        flush()
        out.append("E " + node.tagName)
        depth -= 1
    elif depth == 0:
        continue
    elif event in (pulldom.CHARACTERS, pulldom.IGNORABLE_WHITESPACE):
        text.append(node.data)
    elif event == pulldom.COMMENT:
        flush()
        out.append("C " + node.data)
    elif event == pulldom.PROCESSING_INSTRUCTION:
        flush()
        out.append(f"P {node.target} {node.data}")
sys.stdout.write("".join(line + "\n" for line in out))
