#pragma once
// The host's "font" command: what a font program file holds, as JSON.

namespace TQ {
namespace Sample {

// `argv` starts with the command name: font FILE [--face N] [--glyph G] [--math [--size S
// [--horizontal]]]; returns the exit status (2 for wrong usage).
int RunFont(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
