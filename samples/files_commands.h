#pragma once
// The host's metadata and attachment commands.

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class CMemoryStream;
namespace Sample {

// The bytes of a file, read whole; false when it cannot be read.
bool ReadFile(const char* path, ISmartPtr<CMemoryStream>& out);

// metadata FILE [--update -o OUT]: prints the XMP packet; with --update the metadata is brought
// in line with the document information and the file saved.
int RunMetadata(int argc, char** argv);
// attach FILE PATH... [--desc T] [--relationship R] -o OUT: embeds the files (under their base
// names) and, with a relationship, lists them in the catalog's associated files.
int RunAttach(int argc, char** argv);
// detach FILE (--all | --name KEY) -o DIR: writes attachments into DIR under safe names, never
// outside it and never through a link planted there.
int RunDetach(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
