#pragma once
// What the two invoice document kinds share over their PDF: bounded reads of the metadata
// packet and of embedded files, writing the invoice's PDF/A extension description beside the
// ones the packet already has, and the log lines of their checks.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
class CMemoryStream;
namespace PDF {
class CDoc;
class CFileRef;
}  // namespace PDF
namespace XMP {
class CDocument;
}

namespace EInvoice {

// One property of an extension description: name and description text.
struct ExtensionProperty {
  const char16_t* name;
  const char16_t* description;
};

// The decoded data of an embedded file, or null without one; more than `limit` decoded bytes
// raise ErrorInvalidFormat before more is inflated.
ISmartPtr<CMemoryStream> ReadFileData(PDF::CFileRef* file, uint64_t limit);
// The decoded catalog metadata stream, or null; bounded like ReadFileData.
ISmartPtr<CMemoryStream> ReadMetadata(PDF::CDoc* doc, uint64_t limit);
// The packet of the catalog at `level`: the load result, or 0 without a metadata stream; a
// packet that cannot be read at all gives 1.
int32_t LoadMetadata(PDF::CDoc* doc, XMP::CDocument* packet, int32_t level);
// Whether the trailer names an encryption dictionary.
bool IsEncrypted(PDF::CDoc* doc);
// Writes the description of `uri` into the extension schemas bag: a description of the same
// namespace is replaced, the others are kept, the new one comes last. `valueTypes` adds an
// empty valueType sequence. False when the bag or the description cannot be made.
bool WriteExtensionDescription(XMP::CDocument* packet, const char16_t* uri, const char16_t* prefix,
                               const char16_t* schema, const ExtensionProperty* properties, int count,
                               bool valueTypes);
// Converts to PDF/A; true when the run ended conformant, false when it found the document not
// conformant or unable to reach the level.
bool ConvertConformant(PDF::CDoc* doc, int32_t level);
// "TQ: " + text at log level 4.
void LogCheck(const char16_t* text);

}  // namespace EInvoice
}  // namespace TQ
