#pragma once
// The host's "compose" command: a composite of PDF files, images and fragments of them, page by
// page; and the opening of the composite again from the description it writes.

#include <string>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IBaseDocument;
class ICompositeDocument;

namespace Sample {

// compose -o SPEC.json (FILE[:RANGES])... [--links] (argv[1] is the command). FILE is a PDF file
// or an image file; RANGES, a page-range text, makes a fragment of it. Writes the composite's
// description to SPEC.json and prints one JSON line per page: the file, its page, the size in
// the composite's units and the page matrix at 72 dpi; with --links also the page's links, with
// their targets in composite pages. Returns the exit status (2 for wrong usage).
int RunCompose(int argc, char** argv);

// A PDF file, else an image file as an image document whose frames keep their own densities
// (16 to 65536 dpi; frames without one are taken at 96). Null, with a message, when the file
// cannot be read or is neither.
ISmartPtr<IBaseDocument> OpenDocumentFile(const std::string& path);

// The composite that a description written by compose describes; files named in it are found
// as they were named. Null, with a message, when it cannot be read.
ISmartPtr<ICompositeDocument> OpenComposeSpec(const char* path);

}  // namespace Sample
}  // namespace TQ
