/*
 * Turns references in package markup into checked part names and back again, and keeps the paired
 * name tables of the two formats. Reading goes from TryResolvePartName through Resolve, which
 * joins folder and reference as text, to NormalizePartName, which decides whether the result may
 * name a part. Writing goes the other way: ConvertMarkupFormat walks a page's markup and has
 * MakeAttributeRelative shorten absolute references through MakeRelativeName. Resolving starts
 * from a folder, as GetFolderName gives it, while shortening starts from the part name of the page
 * itself.
 */
#include "engine/xps/part_names.h"

#include <cstring>
#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/path_segment.h"
#include "engine/foundation/xml/xml_document.h"

namespace TQ::XPS {

namespace {

#define TQ_XPS_BASE u"http://schemas.microsoft.com/xps/2005/06"
#define TQ_OXPS_BASE u"http://schemas.openxps.org/oxps/v1.0"

// Indexed by the Name constants, so an entry must stand at the same position here and in
// kOpenXpsNames.
constexpr const char16_t* kXpsNames[] = {
    TQ_XPS_BASE u"/fixedrepresentation",
    TQ_XPS_BASE u"/signature-definitions",
    TQ_XPS_BASE u"/discard-control",
    TQ_XPS_BASE u"/documentstructure",
    TQ_XPS_BASE u"/printticket",
    TQ_XPS_BASE u"/required-resource",
    TQ_XPS_BASE u"/restricted-font",
    TQ_XPS_BASE u"/storyfragments",
    TQ_XPS_BASE,
    TQ_XPS_BASE u"/resourcedictionary-key",
    u"application/xml",
};
constexpr const char16_t* kOpenXpsNames[] = {
    TQ_OXPS_BASE u"/fixedrepresentation",
    TQ_OXPS_BASE u"/signature-definitions",
    TQ_OXPS_BASE u"/discard-control",
    TQ_OXPS_BASE u"/documentstructure",
    TQ_OXPS_BASE u"/printticket",
    TQ_OXPS_BASE u"/required-resource",
    TQ_OXPS_BASE u"/restricted-font",
    TQ_OXPS_BASE u"/storyfragments",
    TQ_OXPS_BASE,
    TQ_OXPS_BASE u"/resourcedictionary-key",
    u"application/vnd.ms-package.xps-signaturedefinitions+xml",
};
// This catches an entry added to one table only; it cannot notice two entries in a different
// order.
static_assert(std::size(kXpsNames) == std::size(kOpenXpsNames));

#undef TQ_XPS_BASE
#undef TQ_OXPS_BASE

// Folds ASCII letters only, independent of the locale; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The resolution steps themselves, on narrow text.
AString Resolve(std::string_view base, std::string_view relative) {
  // An absolute reference ignores the base. Otherwise the base counts as a folder even without its
  // final "/".
  if (!relative.empty() && relative[0] == '/') return AString(relative);
  AString result(base);
  if (result.empty() || result.back() != '/') result += '/';
  size_t from = 0;
  for (size_t at; (at = relative.find("../", from)) != std::string_view::npos; from = at + 3) {
    // Cut just after the "/" before the final one; without one nothing is left.
    const size_t final = result.rfind('/');
    // With base "/Documents/1/Pages/" and "../Resources/a.png", the cut leaves "/Documents/1/",
    // and the rest appended gives "/Documents/1/Resources/a.png".
    const size_t before = final == AString::npos || final == 0 ? AString::npos : result.rfind('/', final - 1);
    if (before == AString::npos)
      result.clear();
    else
      result.resize(before + 1);
    result.append(relative.substr(from, at - from));
  }
  result.append(relative.substr(from));
  return result;
}

}  // namespace

// Any format other than FormatXPS takes the OpenXPS names; an index past the table gives null.
const char16_t* GetFormatName(uint32_t index, int32_t format) {
  if (index >= std::size(kXpsNames)) return nullptr;
  return format == FormatXPS ? kXpsNames[index] : kOpenXpsNames[index];
}

const char16_t* GetOtherFormatName(uint32_t index, int32_t format) {
  return GetFormatName(index, format == FormatXPS ? FormatOpenXPS : FormatXPS);
}

// Builds the name segment by segment and hands it out only when every test passed, so a failure
// leaves `normalized` empty. A leading "/" is kept but not required, and "/a/./b" becomes "/a/b".
bool NormalizePartName(const char* name, AString& normalized) {
  normalized.clear();
  if (!name || !*name) return false;
  std::string_view text(name);
  const bool absolute = text[0] == '/';
  if (absolute) text.remove_prefix(1);
  AString out;
  out.reserve(text.size() + 1);
  if (absolute) out += '/';
  bool first = true;
  // One buffer for every segment: names are normalised for each part a reader opens.
  std::string decoded;
  while (true) {
    const size_t slash = text.find('/');
    const std::string_view raw = text.substr(0, slash);
    // An escaped separator or control character never names a part.
    decoded.clear();
    if (!DecodePathSegment(raw, decoded, PathSegmentNoEscapedControls)) return false;
    const std::string_view segment(decoded);
    if (segment == ".") {
      // A "./" step names the folder itself; a final "." names no part.
      if (slash == std::string_view::npos) return false;
    } else {
      // An empty segment comes from a doubled or final "/". The tests see decoded text, so an
      // escaped spelling of ".." fails like a plain one.
      if (segment.empty() || segment == ".." || segment.back() == '.') return false;
      if (EqualsNoCase(segment, "_rels")) return false;
      if (!first) out += '/';
      out.append(segment.data(), segment.size());
      first = false;
    }
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  if (first) return false;
  // The content type list is reserved at the package root only, so the whole path is compared,
  // with its leading "/" left off.
  const std::string_view key = std::string_view(out).substr(absolute ? 1 : 0);
  if (EqualsNoCase(key, "[Content_Types].xml")) return false;
  normalized = std::move(out);
  return true;
}

bool IsValidPartName(const char* name) {
  AString normalized;
  return NormalizePartName(name, normalized);
}

bool TryResolvePartName(const char* base, const char* relative, AString& partName) {
  partName.clear();
  if (!relative || !*relative) return false;
  // A reference with a scheme ("file:", "http:") names no part of this package.
  const char* colon = std::strchr(relative, ':');
  const char* slash = std::strchr(relative, '/');
  if (colon && (!slash || colon < slash)) return false;
  const AString resolved = Resolve(base ? base : "", relative);
  return NormalizePartName(resolved.c_str(), partName);
}

AString ResolvePartName(const char* base, const char* relative) {
  if (!relative) ThrowEngineError(ErrorInvalidParam);
  AString name;
  if (!TryResolvePartName(base, relative, name)) ThrowEngineError(ErrorInvalidParam);
  return name;
}

WString ResolvePartName(const char16_t* base, const char16_t* relative) {
  if (!relative || !*relative) ThrowEngineError(ErrorInvalidParam);
  const AString name = ResolvePartName(OPC::OpcNarrow(base).c_str(), OPC::OpcNarrow(relative).c_str());
  return OPC::OpcWide(name.c_str());
}

// From base "/Pages/1.fpage" to "/Parts/a.png" the names differ after "/P", but `shared` stays 1,
// behind the "/". One "/" remains in the base, giving "../Parts/a.png".
WString MakeRelativeName(const char16_t* base, const char16_t* target) {
  WString result;
  if (!base || !target) return result;
  size_t shared = 0;  // just after the last "/" both names share
  size_t i = 0;
  for (; base[i] && base[i] == target[i]; ++i)
    if (base[i] == u'/') shared = i + 1;
  if (!base[i]) return result;  // the base is a prefix of the target
  for (size_t j = i; base[j]; ++j)
    if (base[j] == u'/') result += u"../";
  // The characters after the shared "/" up to the difference are the target's too.
  result += std::u16string_view(target + shared);
  return result;
}

void MakeAttributeRelative(XML::Node* element, const char16_t* attribute, const char16_t* base) {
  if (!element || !attribute || !base) return;
  const char16_t* value = element->GetAttribute(attribute);
  // Values already relative, or in another form such as a braced expression, stay as they are, so
  // converting twice changes nothing more.
  if (!value || value[0] != u'/') return;
  const WString relative = MakeRelativeName(base, value);
  element->SetAttribute(attribute, relative.c_str());
}

// Changes the descendants of `element`, not its own attributes. References become relative for
// OpenXPS only, whereas the key namespace is set for either format.
void ConvertMarkupFormat(XML::Node* element, const char16_t* base, int32_t format) {
  if (!element) return;
  const char16_t* keyNamespace = GetFormatName(NameResourceDictionaryKey, format);
  // Walked without recursion: markup from a file may nest deeply.
  XML::Node* node = element->GetFirstChild();
  while (node && node != element) {
    if (node->GetType() == XML::XmlElement) {
      const std::u16string_view name(node->GetName() ? node->GetName() : u"");
      if (format == FormatOpenXPS) {
        if (name == u"ImageBrush") MakeAttributeRelative(node, u"ImageSource", base);
        if (name == u"Glyphs") MakeAttributeRelative(node, u"FontUri", base);
      }
      // Rebinding the prefix moves the x: attributes in its scope to the other namespace without
      // touching them.
      if (name == u"Canvas" && node->GetAttribute(u"xmlns:x")) node->SetAttribute(u"xmlns:x", keyNamespace);
      if (XML::Node* child = node->GetFirstChild()) {
        node = child;
        continue;
      }
    }
    while (node && node != element && !node->GetNextSibling()) node = node->GetParent();
    // The climb above ends at a node with a next sibling or at `element`, which ends the walk.
    if (node && node != element) node = node->GetNextSibling();
  }
}

AString GetExtension(const char* name) {
  if (!name) return AString();
  const char* dot = std::strrchr(name, '.');
  return dot ? AString(dot) : AString();
}

// Cuts at the last dot: "/Pages/1.fpage" gives "/Pages/1". Without a dot the result is empty, not
// the name.
AString StripExtension(const char* name) {
  if (!name) return AString();
  const char* dot = std::strrchr(name, '.');
  return dot ? AString(name, dot - name) : AString();
}

AString GetFileName(const char* name) {
  if (!name) return AString();
  const char* slash = std::strrchr(name, '/');
  return slash ? AString(slash + 1) : AString();
}

// The result starts and ends with "/": "Pages/1.fpage" gives "/Pages/", and null or a name without
// a folder gives "/".
AString GetFolderName(const char* name) {
  const std::string_view text(name ? name : "");
  const size_t slash = text.rfind('/');
  AString folder = slash == std::string_view::npos ? AString("/") : AString(text.substr(0, slash + 1));
  if (folder.empty() || folder[0] != '/') folder.insert(folder.begin(), '/');
  return folder;
}

}  // namespace TQ::XPS
