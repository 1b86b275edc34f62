/*
 * Resolves relationship targets to part names, opens XML parts under limits on size and document
 * type, and reads names, numbers, flags and hexadecimal text. A relationship is looked up in two
 * steps: RelationshipNode finds its node, then ReadRelationship copies it out and works out the
 * part name. The open functions take an empty PartName to mean there is nothing to open. Nodes and
 * texts returned by the finders point into the parsed tree, so the caller must hold the part while
 * using them.
 */
#include "engine/ooxml/ooxml_xml.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"

namespace TQ::OOXML {

namespace {

// Gives a pointer into `name` itself, just past its last colon: "w:val" gives "val", and a name
// without a colon comes back whole. Nothing is copied, so the result lives only as long as the
// name.
const char16_t* LocalNameOf(const char16_t* name) {
  if (!name) return nullptr;
  const char16_t* local = name;
  for (const char16_t* at = name; *at; ++at)
    if (*at == u':') local = at + 1;
  return local;
}

bool IsHexDigit(char16_t c) {
  const unsigned low = c & 0xFF;
  return (low >= '0' && low <= '9') || (low >= 'A' && low <= 'F') || (low >= 'a' && low <= 'f');
}

// Only the direct children of the prolog are walked; a null prolog counts as having no
// declaration.
bool HasDocumentType(const XML::Node* prolog) {
  for (const XML::Node* node = prolog ? prolog->GetFirstChild() : nullptr; node;
       node = node->GetNextSibling())
    if (node->GetType() == XML::XmlDocumentType) return true;
  return false;
}

// The bytes before the root element of a part already parsed without its document type kept.
bool StartDeclaresDocumentType(OPC::Part* part) {
  ISmartPtr<IStream> data;
  part->GetStream(data, false);
  if (!data) return false;
  data->Rewind();
  char buffer[8192];
  // The buffer is not zero-terminated, so the view below is bounded by the count actually read.
  const uint32_t got = data->Read(buffer, sizeof buffer);
  const std::string_view text(buffer, got);
  const size_t at = text.find("<!DOCTYPE");
  if (at == std::string_view::npos) return false;
  // Past the root's start tag it is text, not a declaration.
  for (size_t i = 0; i < at; ++i)
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] != '?' && text[i + 1] != '!') return false;
  return true;
}

uint64_t InflatedSize(OPC::Part* part) {
  // Taken from the entry's own field, so no stream has to be opened for it.
  if (ZIP::ArchiveEntry* entry = part->GetEntry()) return entry->Size;
  // A part in pieces: the pieces are each bounded by the archive, their sum here.
  ISmartPtr<IStream> data;
  part->GetStream(data, false);
  return data ? data->GetSize() : 0;
}

// The relationship's node, in the tree `rels` keeps alive.
XML::Node* RelationshipNode(OPC::Package* package, const char* source, const char16_t* attribute,
                            const char16_t* value, ISmartPtr<OPC::RelsPart>& rels) {
  if (!package || !value) return nullptr;
  rels = package->OpenRelsPartFor(source ? source : "", false);
  if (!rels) return nullptr;
  XML::Document* document = rels->GetDocument();
  XML::Node* root = document ? document->GetRoot() : nullptr;
  for (XML::Node* node = XML::XmlFirstChildElement(root); node; node = XML::XmlNextSiblingElement(node)) {
    if (!XML::XmlHasLocalName(node, u"Relationship")) continue;
    // The value is compared character for character, and the first match in file order wins when
    // several relationships share a type.
    if (XmlTextEquals(XML::XmlGetAttributeByLocalName(node, attribute), value)) return node;
  }
  return nullptr;
}

bool ReadRelationship(XML::Node* node, const char* source, Relationship& found) {
  if (!node) return false;
  const char16_t* target = XML::XmlGetAttributeByLocalName(node, u"Target");
  const char16_t* mode = XML::XmlGetAttributeByLocalName(node, u"TargetMode");
  found.Target = target ? target : u"";
  found.External = mode && XmlTextEquals(mode, u"External");
  found.PartName.clear();
  // Such a target counts as found but leaves PartName empty. The test must stay ahead of the
  // resolving below, which would turn "mailto:x" into a part name under the source's folder.
  if (found.External || found.Target.empty() || OpcTargetHasScheme(found.Target.c_str())) return true;
  // The folder of the source part; the package's own relationships start at the root.
  AString folder(source ? source : "");
  // For the source "word/document.xml" the slash is at 4 and the folder becomes "word/", so
  // "styles.xml" resolves to "word/styles.xml". A target "/docProps/app.xml" ignores the folder
  // and loses its leading slash. An empty source leaves the folder empty.
  const size_t slash = folder.rfind('/');
  folder.resize(slash == AString::npos ? 0 : slash + 1);
  AString name = OpcResolvePartName(folder.c_str(), OPC::OpcNarrow(found.Target.c_str()).c_str());
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  found.PartName = name;
  return true;
}

}  // namespace

AString OpcResolvePartName(const char* folder, const char* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  if (*target == '/') return AString(target);
  AString result(folder ? folder : "");
  if (!result.empty() && result.back() != '/') result.push_back('/');
  const char* at = target;
  while (*at) {
    const char* end = std::strchr(at, '/');
    const size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
    const std::string_view step(at, length);
    if (step == "..") {
      // Up one folder: cut after the "/" before the last folder name; at the root it stays.
      if (!result.empty()) {
        // With "a/b/" the search starts at index 2, passing over the trailing slash, and finds
        // index 1, which leaves "a/". With "word/" it finds nothing and the result becomes empty.
        // The size test keeps size() - 2 from wrapping round for a lone "/".
        const size_t cut = result.size() >= 2 ? result.rfind('/', result.size() - 2) : AString::npos;
        result.resize(cut == AString::npos ? 0 : cut + 1);
      }
    } else if (step != ".") {
      result.append(step);
      // A slash is added only where the target had one, so the last step stays a file name:
      // "../media/a.png" from "word/" ends as "media/a.png".
      if (end) result.push_back('/');
    }
    if (!end) break;
    at = end + 1;
  }
  return result;
}

bool OpcTargetHasScheme(const char16_t* target) {
  if (!target) return false;
  const char16_t first = target[0];
  if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z'))) return false;
  for (const char16_t* at = target + 1; *at; ++at) {
    const char16_t c = *at;
    if (c == u':') return true;
    const bool schemeChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                            (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    // A slash before the first colon ends the test, so "media/a:b" is a path, while "C:" counts as
    // a scheme.
    if (!schemeChar) return false;
  }
  return false;
}

// The first match in attribute order wins whatever its prefix: with "x:id" ahead of "y:id", asking
// for "id" gives the first. Nodes other than elements give null.
XML::Attribute* XmlFindAttributeByName(const XML::Node* element, const char16_t* name) {
  if (!element || !name || element->GetType() != XML::XmlElement) return nullptr;
  for (XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext())
    if (XmlTextEquals(LocalNameOf(a->GetName()), name)) return a;
  return nullptr;
}

const char16_t* XmlGetAttributeText(const XML::Node* element, const char16_t* name,
                                    const char16_t* fallback) {
  const XML::Attribute* a = XmlFindAttributeByName(element, name);
  return a ? a->GetValue() : fallback;
}

int32_t XmlGetIntAttribute(const XML::Node* element, const char16_t* name, int32_t fallback) {
  const XML::Attribute* a = XmlFindAttributeByName(element, name);
  // The fallback covers only an absent attribute; one that is present but holds no digits gives 0.
  return a ? XmlTextToInt(a->GetValue()) : fallback;
}

// Searches direct children only, not deeper descendants.
XML::Node* XmlFindChildByName(const XML::Node* element, const char16_t* name) {
  if (!element || !name) return nullptr;
  for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement && XmlTextEquals(LocalNameOf(child->GetName()), name))
      return child;
  return nullptr;
}

const char16_t* XmlGetFirstChildText(const XML::Node* node) {
  const XML::Node* child = node ? node->GetFirstChild() : nullptr;
  // Only the first child is asked, whatever its type; text in later children is not joined on.
  return child ? child->GetText() : nullptr;
}

XML::Node* XmlAlternateContentPick(const XML::Node* element, bool choice) {
  // Any conditions written on the Choice are not read here: the caller decides which branch it can
  // handle.
  XML::Node* branch = XmlFindChildByName(element, choice ? u"Choice" : u"Fallback");
  return branch ? XML::XmlFirstChildElement(branch) : nullptr;
}

int32_t XmlTextToInt(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\r') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  int64_t value = 0;
  // Digits are no longer added once the value has passed INT32_MAX, so it cannot overflow 64 bits:
  // "99999999999" stops at 9999999999 and is then cut to INT32_MAX. The sign is applied before the
  // range tests, which lets "-2147483648" come out exactly.
  for (; *text >= u'0' && *text <= u'9'; ++text)
    if (value <= INT32_MAX) value = value * 10 + (*text - u'0');
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

bool XmlOnOffText(const char16_t* text) {
  if (!text) return false;
  // Only the beginning counts, so "true" and "on" are on while "off" fails at its second letter.
  // text[1] is read only after an "o", hence not past the end of an empty text.
  return text[0] == u'1' || text[0] == u't' || (text[0] == u'o' && text[1] == u'n');
}

bool XmlOnOffElement(const XML::Node* element) {
  const XML::Attribute* val = XmlFindAttributeByName(element, u"val");
  // A null element has no attribute either and so gives true; callers must make sure the element
  // exists before asking.
  return !val || XmlOnOffText(val->GetValue());
}

bool XmlTextStarts(const char16_t* text, const char16_t* prefix) {
  if (!prefix) return true;
  if (!text) return !*prefix;
  // A text shorter than the prefix fails at its terminator, which differs from the prefix
  // character there, so neither is read past its end.
  for (; *prefix; ++prefix, ++text)
    if (*text != *prefix) return false;
  return true;
}

uint32_t XmlTextLength(const char16_t* text) {
  uint32_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

bool XmlTextEquals(const char16_t* a, const char16_t* b) {
  if (!a || !b) return a == b;
  for (; *a && *a == *b; ++a, ++b) {
  }
  // The loop stops at the first difference or at the end of `a`; the texts are equal only if both
  // stand at their terminators. "ab" and "abc" stop with a terminator against "c".
  return *a == *b;
}

// Must accept the same characters as IsHexDigit: the two converters below test with that first, so
// the error is not raised from them.
uint32_t HexDigitValue(char16_t c) {
  const unsigned low = c & 0xFF;
  if (low >= '0' && low <= '9') return low - '0';
  if (low >= 'A' && low <= 'F') return low - 'A' + 10;
  if (low >= 'a' && low <= 'f') return low - 'a' + 10;
  ThrowEngineError(ErrorInvalidFormat);
}

uint32_t HexPairsToBytes(const char16_t* text, uint8_t* buffer, uint32_t capacity) {
  uint32_t count = 0;
  if (!text || !buffer) return 0;
  // A pair needs both characters, so an odd last digit is dropped: "4F7" writes only the byte
  // 0x4F.
  for (; count < capacity && text[0] && text[1]; text += 2) {
    if (!IsHexDigit(text[0]) || !IsHexDigit(text[1])) break;
    buffer[count++] = static_cast<uint8_t>(HexDigitValue(text[0]) << 4 | HexDigitValue(text[1]));
  }
  return count;
}

uint32_t HexToUIntLowFirst(const char16_t* text) {
  uint32_t value = 0;
  if (!text) return 0;
  // Digits from the ninth on are walked over but not stored, because shifting a 32-bit value by 32
  // or more bits is undefined.
  for (uint32_t k = 0; IsHexDigit(text[k]); ++k)
    if (k < 8) value |= HexDigitValue(text[k]) << (4 * k);
  return value;
}

ISmartPtr<OPC::XmlPart> OpenXmlPart(OPC::Package* package, const char* name) {
  if (!package || !name || !*name) return nullptr;
  ISmartPtr<OPC::Part> part = package->OpenPart(name);
  if (!part) return nullptr;
  auto* xml = part->IsXml() ? dynamic_cast<OPC::XmlPart*>(part.Get()) : nullptr;
  ISmartPtr<OPC::XmlPart> result(xml);
  if (!xml) {
    // A part the content types do not call XML is still read as XML by the readers that ask.
    if (!part->GetEntry()) return nullptr;
    // Wraps the same archive entry in a new XML part. A part without a single entry, such as one
    // in pieces, has already given null.
    result = MakeRef<OPC::XmlPart>(package, part->GetEntry());
    xml = result.Get();
  }
  // Must come before GetDocument, so that an oversized part is refused without being parsed. A
  // part that already has its tree skips the test.
  if (!result->HasDocument() && InflatedSize(result.Get()) > kMaxXmlPartSize)
    ThrowEngineError(ErrorInvalidFormat);
  // Has to be noted before GetDocument, which parses a part that has no tree yet.
  const bool fresh = !result->HasDocument();
  XML::Document* document = result->GetDocument(false, XML::XmlKeepDocType);
  if (!document || !document->IsWellFormed()) ThrowEngineError(ErrorInvalidFormat);
  // A tree parsed with the option answers from its prolog. One parsed earlier without it has no
  // record of the declaration, so the raw bytes are searched instead.
  const bool docType = (document->GetOptions() & XML::XmlKeepDocType)
                           ? HasDocumentType(document->GetProlog())
                           : !fresh && StartDeclaresDocumentType(xml);
  if (docType) ThrowEngineError(ErrorInvalidFormat);
  return result;
}

bool FindRelationshipByType(OPC::Package* package, const char* source, const char16_t* type,
                            Relationship& found) {
  // Keeps the relationships tree alive while ReadRelationship copies the strings out, so `found`
  // does not depend on it afterwards. Without a match `found` stays as the caller passed it.
  ISmartPtr<OPC::RelsPart> rels;
  return ReadRelationship(RelationshipNode(package, source, u"Type", type, rels), source, found);
}

bool FindRelationshipById(OPC::Package* package, const char* source, const char16_t* id,
                          Relationship& found) {
  ISmartPtr<OPC::RelsPart> rels;
  return ReadRelationship(RelationshipNode(package, source, u"Id", id, rels), source, found);
}

ISmartPtr<OPC::XmlPart> OpenRelatedXmlPart(OPC::Package* package, const char* source, const char16_t* type) {
  Relationship found;
  if (!FindRelationshipByType(package, source, type, found) || found.PartName.empty()) return nullptr;
  return OpenXmlPart(package, found.PartName.c_str());
}

ISmartPtr<OPC::Part> OpenRelatedPartById(OPC::Package* package, const char* source, const char16_t* id) {
  Relationship found;
  // A null package also ends here, because the lookup fails for it, so the call below can rely on
  // having one.
  if (!FindRelationshipById(package, source, id, found) || found.PartName.empty()) return nullptr;
  return package->OpenPart(found.PartName.c_str());
}

}  // namespace TQ::OOXML
