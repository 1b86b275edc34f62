#!/usr/bin/env python3
"""Numbers the viewer control's page with Python's own XML parser, by the markup compiler's rule
(every element with a name or an event handler, from 1 in document order, property elements
never), and checks the classes the control's code expects at each number."""

import sys
import xml.etree.ElementTree as ET

LANGUAGE = "{urn:tq:xaml:language}"
EVENTS = {
    "Click", "Completed", "ContextMenuOpening", "KeyDown", "Loaded", "PointerCanceled", "PointerCaptureLost",
    "PointerEntered", "PointerExited", "PointerMoved", "PointerPressed", "PointerReleased", "PointerWheelChanged",
    "Tapped", "TextChanged", "ValueChanged",
}
# The classes the code relies on; numbers not listed may be of any class.
EXPECTED = {1: "UserControl", 2: "RectangleGeometry", 31: "Image", 32: "ScrollBar", 33: "ScrollBar",
            37: "Button", 38: "Button", 39: "Button", 40: "Button", 42: "TextBox", 43: "TextBox",
            48: "ProgressRing", 49: "RotateTransform", 50: "TranslateTransform", 51: "TranslateTransform",
            52: "Button", 53: "Button", 55: "TextBlock", 56: "TextBlock", 57: "Button", 58: "Button",
            59: "TextBlock"}
EXPECTED.update({n: "Storyboard" for n in range(8, 31)})
SAME_CLASS = [(35, 36, 47), (34, 54), (5, 6, 7)]
HANDLERS = {9: ["Completed"], 11: ["Completed"], 32: ["ValueChanged"], 33: ["ValueChanged"], 36: ["Tapped"],
            42: ["TextChanged", "ContextMenuOpening", "KeyDown"], 59: ["Tapped"]}


def main(path):
    numbered = []

    def walk(element):
        local = element.tag.split("}")[1]
        attributes = element.attrib
        if "." not in local and (LANGUAGE + "Name" in attributes or "Name" in attributes
                                 or any(a in EVENTS for a in attributes)):
            numbered.append((local, attributes))
        for child in element:
            walk(child)

    walk(ET.parse(path).getroot())
    problems = []
    if len(numbered) != 59:
        problems.append(f"{len(numbered)} numbered elements, not 59")
    for number, kind in EXPECTED.items():
        if number <= len(numbered) and numbered[number - 1][0] != kind:
            problems.append(f"connection {number} is a {numbered[number - 1][0]}, not a {kind}")
    for group in SAME_CLASS:
        kinds = {numbered[n - 1][0] for n in group if n <= len(numbered)}
        if len(kinds) != 1:
            problems.append(f"connections {group} are of classes {sorted(kinds)}")
    for number, events in HANDLERS.items():
        if number <= len(numbered):
            handled = [a for a in numbered[number - 1][1] if a in EVENTS]
            if handled != events:
                problems.append(f"connection {number} handles {handled}, not {events}")
    keys = {e.attrib.get(LANGUAGE + "Key") for e in ET.parse(path).getroot().iter()}
    for key in ("SBSWin10", "MenuWin10"):
        if key not in keys:
            problems.append(f"no resource {key}")
    states = {e.attrib.get(LANGUAGE + "Name") for e in ET.parse(path).getroot().iter()
              if e.tag.endswith("}VisualState")}
    for state in ("TouchIndicator", "MouseIndicator"):
        if state not in states:
            problems.append(f"no visual state {state}")
    for p in problems:
        print(p)
    if not problems:
        print("the page's connections agree with the code")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
