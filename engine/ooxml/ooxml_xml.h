#pragma once
// Small helpers the Office readers share: relationship targets resolved against their source
// part's folder, attributes and children found by local name (prefixes and namespaces are never
// compared), markup-compatibility branches, hexadecimal text, on/off words, and the one route by
// which every reader opens an XML part of a package.
//
// Packages come from outside. A part is opened only under a name inside the package: a target
// marked External or carrying a URI scheme (http:, file:, C: …) is never taken for a part, and
// nothing is fetched. An XML part over kMaxXmlPartSize bytes inflated, one that does not parse
// (the reader's depth limit included) and one holding a document type declaration are refused
// with ErrorInvalidFormat.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace XML {
class Attribute;
class Node;
}  // namespace XML
namespace OPC {
class Package;
class Part;
class XmlPart;
}  // namespace OPC

namespace OOXML {

inline constexpr uint64_t kMaxXmlPartSize = uint64_t{64} << 20;

// The relationship types of the officeDocument relationships, by the path after this stem.
inline constexpr char16_t kOfficeRelationshipsStem[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The part name `target` names from a part in `folder`. A target beginning with "/" comes back
// unchanged; otherwise it is appended to the folder (a "/" put between when missing), and each
// ".." step goes one folder up, never above the root; "." steps drop out. A null target raises
// ErrorInvalidParam.
AString OpcResolvePartName(const char* folder, const char* target);

// True when the target begins with a URI scheme ("name:" before any "/", "?" or "#").
bool OpcTargetHasScheme(const char16_t* target);

// The first attribute whose local name (after any "prefix:") is `name`, or null.
XML::Attribute* XmlFindAttributeByName(const XML::Node* element, const char16_t* name);
// That attribute's value, or `fallback` without the attribute (a valueless one gives null).
const char16_t* XmlGetAttributeText(const XML::Node* element, const char16_t* name, const char16_t* fallback);
// That attribute's value as an integer (XmlTextToInt), or `fallback` without the attribute.
int32_t XmlGetIntAttribute(const XML::Node* element, const char16_t* name, int32_t fallback);
// The first child element whose local name is `name`, or null.
XML::Node* XmlFindChildByName(const XML::Node* element, const char16_t* name);
// The text of the node's first child, or null.
const char16_t* XmlGetFirstChildText(const XML::Node* node);
// Of a markup-compatibility block, the first child element of its first "Choice" (`choice`) or
// "Fallback" child; null when there is no such branch or it is empty.
XML::Node* XmlAlternateContentPick(const XML::Node* element, bool choice);

// Leading blanks, an optional sign and decimal digits, as the C library's _wtoi reads them;
// no digits give 0 and values past the 32-bit range stop at its ends.
int32_t XmlTextToInt(const char16_t* text);
// An on/off word: on when it begins with "1", "t" or "on"; null or empty is off.
bool XmlOnOffText(const char16_t* text);
// An on/off element: on without a "val" attribute, else by its word.
bool XmlOnOffElement(const XML::Node* element);
// True when `text` begins with `prefix` (a null text begins with nothing but "").
bool XmlTextStarts(const char16_t* text, const char16_t* prefix);
// The length of a zero-terminated text; 0 for null.
uint32_t XmlTextLength(const char16_t* text);
// Exact comparison; null equals only null.
bool XmlTextEquals(const char16_t* a, const char16_t* b);

// A character whose low 8 bits are 0-9, A-F or a-f; others raise ErrorInvalidFormat.
uint32_t HexDigitValue(char16_t c);
// Two characters a byte, the first in the high bits; stops at the end, at a pair holding a
// non-digit or after `capacity` bytes. The count written.
uint32_t HexPairsToBytes(const char16_t* text, uint8_t* buffer, uint32_t capacity);
// The leading digits, digit k in bits 4k to 4k + 3 (so "1A" is 0xA1); from the ninth on none.
uint32_t HexToUIntLowFirst(const char16_t* text);

// An XML part of the package by name, parsed; null when there is no such part. Raises
// ErrorInvalidFormat for a part past kMaxXmlPartSize, one that does not parse and one with a
// document type declaration.
ISmartPtr<OPC::XmlPart> OpenXmlPart(OPC::Package* package, const char* name);

// One relationship of a source part, looked up by type (exact) or by id (exact).
struct Relationship {
  WString Target;
  bool External = false;
  // The part name inside the package; empty for an external target or one with a scheme.
  AString PartName;
};
// False when the source part (empty: the package) has no such relationship.
bool FindRelationshipByType(OPC::Package* package, const char* source, const char16_t* type,
                            Relationship& found);
bool FindRelationshipById(OPC::Package* package, const char* source, const char16_t* id, Relationship& found);

// The XML part the first relationship of a type of `source` points to, through OpenXmlPart;
// null without the relationship, for an external target and for a missing part.
ISmartPtr<OPC::XmlPart> OpenRelatedXmlPart(OPC::Package* package, const char* source, const char16_t* type);
// The part a relationship id of `source` points to (any kind of part, its data not read);
// null as above.
ISmartPtr<OPC::Part> OpenRelatedPartById(OPC::Package* package, const char* source, const char16_t* id);

}  // namespace OOXML
}  // namespace TQ
