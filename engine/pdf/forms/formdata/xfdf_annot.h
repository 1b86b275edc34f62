#pragma once
// The XFDF element of one annotation: the attributes and children every kind shares, the
// popup, the appearance dictionary written as Base64 XML, and the attributes of each kind, all
// through the annotation classes. Reading builds the annotation apart from any page, as far as
// the class takes the element's values (a refused value ends the reading of that element); it
// joins its page afterwards.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace XML {
class Node;
}
namespace PDF {

class IDictionary;
class IObject;
class IObjectFactory;

namespace XFDF {

// Caps of what an element may ask for: nesting of appearance objects and decoded data bytes.
constexpr uint32_t kMaxAppearanceDepth = 64;
constexpr uint64_t kMaxXfdfData = uint64_t{64} << 20;

// The element name of an annotation kind; null for kinds without one.
const char16_t* XfdfElementName(uint32_t kind);
// The kind of an element name; 0 for none.
uint32_t XfdfAnnotKind(const char16_t* name);
// A decimal integer page index; -1 for anything else.
int64_t ParseXfdfPage(const char16_t* text);
// The text of the element's first child node when it is text; null otherwise.
const char16_t* ElementText(XML::Node* element);

void ExportXfdfAnnot(XML::Node* element, uint32_t kind, IDictionary* annotation, uint32_t flags);

struct ParsedXfdfAnnot {
  IDictionary* annotation = nullptr;
  IDictionary* popup = nullptr;
  uint32_t page = 0;
  // Replaces NM when not empty.
  WString name;
};
// Builds the annotation of the element; false when the element gives none.
bool ParseXfdfAnnot(XML::Node* element, uint32_t kind, IObjectFactory* factory, ParsedXfdfAnnot& parsed);
// Puts the annotation (and its popup) on the page.
void ApplyXfdfAnnot(ParsedXfdfAnnot& parsed, IObjectFactory* factory, IDictionary* page);

// An object as XML below `element`; an object already on the way down, and anything deeper
// than kMaxAppearanceDepth, is left out.
void AppearanceToXml(IObject* object, XML::Node* element);
// The object of an element; past kMaxAppearanceDepth ErrorInvalidFormat.
IObject* XmlToPdfObject(XML::Node* element, IObjectFactory* factory);

}  // namespace XFDF
}  // namespace PDF
}  // namespace TQ
