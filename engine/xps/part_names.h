#pragma once
// Part names of an XPS package and the names that differ between its two markup formats: names
// resolved against a folder, relative references between parts, the pieces of a name, and the
// rewriting of a page's markup for the other format.
//
// Part names come from outside, so every name made here is held to the packaging grammar before
// anyone may open it: no empty, "." or ".." segment, no "\", no escaped "/" or "\", never the
// content types part or a relationships part. "./" segments are dropped and percent-escapes
// decoded first, so that two spellings of one part compare equal (the archive compares names
// without ASCII case).

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace XML {
class Node;
}

namespace XPS {

enum PackageFormat : int32_t { FormatXPS = 1, FormatOpenXPS = 2 };

// Rows of the format name table.
enum FormatNameIndex : uint32_t {
  NameFixedRepresentation = 0,
  NameSignatureDefinitions = 1,
  NameDiscardControl = 2,
  NameDocumentStructure = 3,
  NamePrintTicket = 4,
  NameRequiredResource = 5,
  NameRestrictedFont = 6,
  NameStoryFragments = 7,
  NameMarkup = 8,
  NameResourceDictionaryKey = 9,
  NameSignatureDefinitionsContentType = 10,
};

// The name of row `index` in `format` (1 XPS, anything else OpenXPS); null past the table.
const char16_t* GetFormatName(uint32_t index, int32_t format);
// The same row in the other format.
const char16_t* GetOtherFormatName(uint32_t index, int32_t format);

// `relative` taken against the folder `base`: an absolute name comes back as given, "../" steps
// cut the folder (above the root the result empties and the rest is appended). The result is
// normalised and checked (see above): a bad result raises ErrorInvalidParam, as does a missing
// narrow or an empty wide relative name.
AString ResolvePartName(const char* base, const char* relative);
WString ResolvePartName(const char16_t* base, const char16_t* relative);
// The same for names read from a file: false where the other form raises.
bool TryResolvePartName(const char* base, const char* relative, AString& partName);

// The name with "./" segments dropped and percent-escapes decoded; false when it breaks the
// grammar. A leading "/" is kept as given.
bool NormalizePartName(const char* name, AString& normalized);
bool IsValidPartName(const char* name);

// The reference that leads from the part `base` to the absolute part name `target`.
WString MakeRelativeName(const char16_t* base, const char16_t* target);
// An absolute value of `attribute` on `element` becomes a reference relative to `base`.
void MakeAttributeRelative(XML::Node* element, const char16_t* attribute, const char16_t* base);
// Rewrites the descendants of `element` (a page's markup, part `base`) for `format`.
void ConvertMarkupFormat(XML::Node* element, const char16_t* base, int32_t format);

// From the last "." on, "." included; empty without one.
AString GetExtension(const char* name);
// Before the last "."; empty without one.
AString StripExtension(const char* name);
// After the last "/"; empty without one.
AString GetFileName(const char* name);
// Up to and including the last "/", with a leading "/"; "/" for a name without one.
AString GetFolderName(const char* name);

}  // namespace XPS
}  // namespace TQ
