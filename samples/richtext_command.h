#pragma once
// The host's "richtext" command: a text as a rich text object on a generated page, formatted to a
// width, reported line by line with its glyphs.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): richtext [--font FAMILY] [--size S] [--width W]
// [--align left|center|right] [--rtl] [--shape] (TEXT | --file F); one JSON line per laid-out line
// {"line", "text", "width", "glyphs": [[id, x, y], ...]}. Returns the exit status (2 for wrong
// usage, 1 when the engine refuses the text).
int RunRichText(int argc, char** argv);

}  // namespace TQ::Sample
