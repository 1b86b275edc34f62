#pragma once
// Saving a document into a file named by its path without ever putting the file at risk: a
// full save is written to a new file beside the target, flushed to disk and only then renamed
// over it, so a save that fails half way (or a target that is the document's own source
// file) leaves the old file as it was. An incremental save into the source file itself only
// appends, and takes its appended bytes back when it fails.

namespace TQ {
namespace PDF {

class CDom;

// Full save into `path` (created or replaced). With `keepSource` the written file becomes the
// document's source.
void SaveDomFile(CDom& dom, const char16_t* path, bool keepSource);
// Incremental save into `path`: appended in place when `path` is the document's source file,
// otherwise a copy of the source with the new revision replaces `path`.
void SaveDomFileIncremental(CDom& dom, const char16_t* path);

}  // namespace PDF
}  // namespace TQ
