#pragma once
// The host's saving commands: "save" and "set-info".

namespace TQ {
namespace PDF {
class CDoc;
}  // namespace PDF
namespace Sample {

// An incremental update of a document without changes adds nothing, and the engine refuses to
// append an empty revision: the source file, byte for byte, is the result. Copies `source` to
// `output` (unless they are one file) and answers true for such a document; false, doing
// nothing, when the document has changes to append.
bool SaveUnchangedIncrement(PDF::CDoc& doc, const char* source, const char* output);

// `argv` starts with the command name; returns the exit status (2 for wrong usage).
int RunSave(int argc, char** argv);
int RunSetInfo(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
