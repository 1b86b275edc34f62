#pragma once
// The host's "shape" and "metrics" commands: text shaped by the font service, and the metrics of an
// installed font.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): shape --family NAME [--weight W] [--italic] [--rtl]
// TEXT | --text-file F; one JSON line: "glyphs" (visual order), "logical", "clusters". Returns the
// exit status (2 for wrong usage).
int RunShape(int argc, char** argv);

// metrics --family NAME [--bold] [--italic] [--chars TEXT | --text-file F]; one JSON line with the
// font's metrics in ems and, for TEXT, the advance of every character and their ink height.
int RunMetrics(int argc, char** argv);

// Runs "shape" or "metrics"; −1 for another command.
int RunTextCommand(const char* command, int argc, char** argv);

}  // namespace TQ::Sample
