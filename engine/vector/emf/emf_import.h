#pragma once
// The catalog's metafile import: one attempt, and a second one when the first met only a font
// that the metafile supplied too late (or that font reporting was asked for).

#include <cstdint>

namespace TQ {

class IStream;

namespace PDF {

class IObjectFactory;
class IDOMService;
class IStreamObject;

// Deepest nesting of metafiles inside metafiles.
constexpr uint32_t kMaxMetafileDepth = 4;

// Imports the metafile at `position` of `stream` as a new form XObject of the document; null
// when no attempt succeeded. `depth` counts the metafiles this one is nested in.
// Attempts the last import on this thread made (1 or 2; 0 before any).
uint32_t LastEMFImportAttempts();

IStreamObject* RunEMFImport(IObjectFactory* target, IDOMService* dom, IStream* stream, uint64_t position,
                            double resolution, uint32_t flags, uint32_t depth);

}  // namespace PDF
}  // namespace TQ
