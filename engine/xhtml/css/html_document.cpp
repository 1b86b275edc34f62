/*
 * Turns the bytes of a stream into UTF-8 text, runs the HTML parser over it and lets callers walk
 * the resulting tree. Parse settles the code page and converts the text first, then drops the
 * previous page and sets up the new text, the arena and the parser output in that order. Handles
 * are made in the arena when a walk first reaches their nodes and stay linked afterwards, so they
 * share the lifetime of the arena and the parser output. Node kinds are worked out on demand, and
 * the walks pass over nodes of kind 0. ToXmlNode uses the same walk to copy a subtree into an XML
 * tree.
 */
#include "engine/xhtml/css/html_document.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/os/multi_language.h"
#include "engine/os/system_tools.h"
#include "platform/html/html_parser.h"

namespace TQ {

namespace {

using Platform::HtmlNodeType;

// Null or zero length gives an empty string without calling the converter. The converter takes a
// 32-bit count, so a longer text throws instead of being cut by the cast.
WString FromUtf8(const char* text, size_t length) {
  if (!text || length == 0) return WString();
  if (length > INT32_MAX) ThrowEngineError(ErrorOutOfRange);
  return OS::CSystemTools::Instance()->MultiByteToWide(text, static_cast<int32_t>(length), 65001);
}

WString FromUtf8(const char* text) { return text ? FromUtf8(text, std::strlen(text)) : WString(); }

AString ToUtf8(const WString& text) {
  return Utf16ToUtf8<AString>(std::u16string_view(text.data(), text.size()));
}

// An ASCII name equals its UTF-8 byte for byte: compared in place, without converting it.
bool EqualsAsciiName(const char* attribute, const WString& name) {
  size_t i = 0;
  for (; i < name.size(); ++i) {
    // FindAttribute takes this path only for names without a NUL, so a shorter attribute stops the
    // loop at its own terminator and nothing behind it is read.
    if (static_cast<unsigned char>(attribute[i]) != name[i]) return false;
  }
  // The name is used up, so the attribute must end here too; otherwise "hre" would match "href".
  return attribute[i] == 0;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first occurrence of the lower-case `word` in [from, end) ignoring case, or end.
const char* FindIgnoringCase(const char* from, const char* end, const char* word) {
  const size_t length = std::strlen(word);
  for (const char* p = from; p + length <= end; ++p) {
    size_t i = 0;
    while (i < length && LowerAscii(p[i]) == word[i]) ++i;
    if (i == length) return p;
  }
  return end;
}

// Expects the name in lower case, as SniffCharsetIn builds it. A charset outside the table,
// "utf-16" for one, gives 0, which Parse treats like a page that declares nothing.
uint32_t CodePageOfCharset(const AString& name) {
  static const std::pair<const char*, uint32_t> kCharsets[] = {
      {"utf-8", 65001},       {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252},
      {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256},
      {"windows-1257", 1257}, {"windows-1258", 1258}, {"cp866", 866},         {"koi8-r", 20866},
      {"koi8-u", 21866},
  };
  for (const auto& [charset, codePage] : kCharsets)
    if (name == charset) return codePage;
  return 0;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const uint8_t* bytes, size_t count) {
  size_t i = 0;
  while (i < count) {
    const uint8_t c = bytes[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    // The smallest code point that needs this many bytes; a smaller decoded value is an overlong
    // form. Lead bytes C0, C1 and F5 upwards cannot start a valid sequence and fall to the last
    // branch.
    uint32_t low = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      low = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      low = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      low = 0x10000;
    } else {
      return false;
    }
    // A sequence cut by the end of a sample still counts as well-formed.
    if (i + length > count) return true;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC, which is above 0x800 and passes.
    uint32_t code = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = code << 6 | (bytes[i + k] & 0x3F);
    }
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Blanks, tabs, line feeds and carriage returns only.
bool IsBlankText(const char* text) {
  for (const char* p = text; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
  return true;
}

}  // namespace

// Worked out once and kept in m_kind, where -1 means not yet asked. The first call can also change
// the parser's own text, see the whitespace case, so it has to come before GetText where blanks
// matter; nodes handed out by the walks have already been through it.
uint32_t CHtmlNode::GetKind() {
  if (m_kind >= 0) return static_cast<uint32_t>(m_kind);
  switch (Platform::HtmlTypeOf(m_node)) {
    case HtmlNodeType::Element:
      m_kind = 1;
      break;
    case HtmlNodeType::Text:
      m_kind = 2;
      break;
    case HtmlNodeType::CData:
      m_kind = 3;
      break;
    // A whitespace node counts as text when it holds nothing but the four characters of
    // IsBlankText: "\n\t" is overwritten in place with two spaces, its length unchanged. With any
    // other character, or with null text, it gets kind 0 and the walks skip it.
    case HtmlNodeType::Whitespace: {
      char* text = Platform::HtmlNodeText(m_node);
      if (text && IsBlankText(text)) {
        // Such a node reads as blanks from here on.
        for (char* p = text; *p; ++p) *p = ' ';
        m_kind = 2;
      } else {
        m_kind = 0;
      }
      break;
    }
    default:
      m_kind = 0;
      break;
  }
  return static_cast<uint32_t>(m_kind);
}

// Makes a new handle on each call, so FirstChild and NextSibling keep what they get; that way a
// repeated walk returns the same pointers and takes no more arena memory. The index is the
// position among all of the parser's children, skipped ones included.
CHtmlNode* CHtmlNode::Carve(uint32_t index) {
  Platform::HtmlNodeRecord* record = Platform::HtmlChildAt(m_node, index);
  return record ? m_document->NewNode(record, index, this) : nullptr;
}

// The flag is set before the search, so a null result is remembered as well. For the children
// comment, text, p the handle of the comment is made first, has kind 0, and its NextSibling leads
// to the text, which becomes the first child with index 1.
CHtmlNode* CHtmlNode::FirstChild() {
  if (m_childSearched) return m_firstChild;
  m_childSearched = true;
  if (GetKind() != 1 || Platform::HtmlChildCount(m_node) == 0) return nullptr;
  CHtmlNode* child = Carve(0);
  while (child && child->GetKind() == 0) child = child->NextSibling();
  m_firstChild = child;
  return child;
}

// The root has no parent and so no siblings. The search starts behind this node's own index, so
// walking a whole child list visits each child once.
CHtmlNode* CHtmlNode::NextSibling() {
  if (m_siblingSearched) return m_nextSibling;
  m_siblingSearched = true;
  if (!m_parent) return nullptr;
  const size_t count = Platform::HtmlChildCount(m_parent->m_node);
  for (size_t i = size_t{m_index} + 1; i < count; ++i) {
    CHtmlNode* sibling = m_parent->Carve(static_cast<uint32_t>(i));
    if (sibling && sibling->GetKind() != 0) {
      m_nextSibling = sibling;
      break;
    }
  }
  return m_nextSibling;
}

const char* CHtmlNode::GetTagNameRaw() const {
  if (Platform::HtmlTypeOf(m_node) != HtmlNodeType::Element) return nullptr;
  return Platform::HtmlKnownTagName(m_node);
}

const char* CHtmlNode::GetKnownTag(uint32_t& index) const {
  const uint32_t known = Platform::HtmlKnownTagIndex(m_node);
  if (known >= Platform::HtmlKnownTagCount()) return nullptr;
  index = known;
  return Platform::HtmlKnownTagName(m_node);
}

WString CHtmlNode::GetTagName() const {
  if (Platform::HtmlTypeOf(m_node) != HtmlNodeType::Element) return WString();
  if (const char* known = Platform::HtmlKnownTagName(m_node)) return FromUtf8(known);
  // "<My-Widget ...>": the name as written up to the first character outside letters, ":" and "_".
  size_t length = 0;
  const char* tag = Platform::HtmlOriginalTag(m_node, length);
  if (!tag || length < 2 || tag[0] != '<') return WString();
  // Starts behind "<", so the name is the range from 1 to `end`: "<My-Widget" stops at the hyphen
  // with `end` at 3 and gives "My".
  size_t end = 1;
  while (end < length && (IsAsciiLetter(tag[end]) || tag[end] == ':' || tag[end] == '_')) ++end;
  return FromUtf8(tag + 1, end - 1);
}

size_t CHtmlNode::GetSourceOffset() const {
  if (Platform::HtmlTypeOf(m_node) != HtmlNodeType::Element) return 0;
  return Platform::HtmlStartOffset(m_node);
}

// Asks the parser for the type instead of calling GetKind, which is not const. A whitespace node
// that GetKind rates 0 therefore still returns its text here.
WString CHtmlNode::GetText() const {
  const HtmlNodeType type = Platform::HtmlTypeOf(m_node);
  if (type != HtmlNodeType::Text && type != HtmlNodeType::Whitespace && type != HtmlNodeType::CData)
    return WString();
  return FromUtf8(Platform::HtmlNodeText(m_node));
}

const char* CHtmlNode::FindAttribute(const WString& name) const {
  if (Platform::HtmlTypeOf(m_node) != HtmlNodeType::Element) return nullptr;
  // A NUL inside the name also rules out the in-place comparison, because EqualsAsciiName relies
  // on its absence to stay within the attribute. An ASCII name needs no conversion, so `wanted`
  // stays empty and unused for it.
  const bool ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c != 0 && c < 0x80; });
  const AString wanted = ascii ? AString() : ToUtf8(name);
  const size_t count = Platform::HtmlAttributeCount(m_node);
  for (size_t i = 0; i < count; ++i) {
    const char* attribute = Platform::HtmlAttributeName(m_node, i);
    if (attribute && (ascii ? EqualsAsciiName(attribute, name) : wanted == attribute))
      return Platform::HtmlAttributeValue(m_node, i);
  }
  return nullptr;
}

WString CHtmlNode::GetAttribute(const WString& name) const { return FromUtf8(FindAttribute(name)); }

// A missing name or value is written as an empty string, so the fields always come in pairs:
// href="x" followed by a bare b gives href, NUL, x, NUL, b, NUL, NUL.
void CHtmlNode::AppendAttributes(AString& out) const {
  if (Platform::HtmlTypeOf(m_node) != HtmlNodeType::Element) return;
  const size_t count = Platform::HtmlAttributeCount(m_node);
  for (size_t i = 0; i < count; ++i) {
    const char* name = Platform::HtmlAttributeName(m_node, i);
    const char* value = Platform::HtmlAttributeValue(m_node, i);
    out += name ? name : "";
    out += '\0';
    out += value ? value : "";
    out += '\0';
  }
}

// A text or CDATA node becomes a child of `target`, a node of kind 0 leaves `target` as it is, and
// an element gives `target` its own name and attributes before its children are copied below it.
XML::Node* CHtmlNode::ToXmlNode(XML::Node* target) {
  // Pairs of an element and the XML element it is copied into, children handed out one at a time.
  struct Step {
    CHtmlNode* node;
    XML::Node* into;
    CHtmlNode* next;
  };
  const uint32_t kind = GetKind();
  if (kind == 2 || kind == 3) {
    target->AppendChild(u"text", kind == 2 ? XML::XmlText : XML::XmlCData)->SetText(GetText().c_str());
    return target;
  }
  if (kind != 1) return target;
  const auto copyElement = [](CHtmlNode* node, XML::Node* into) {
    into->SetName(node->GetTagName().c_str());
    const size_t count = Platform::HtmlAttributeCount(node->m_node);
    for (size_t i = 0; i < count; ++i) {
      size_t length = 0;
      // The source name comes with a length, so it is copied by that length. The parser's name
      // stands in when there is no source name.
      const char* written = Platform::HtmlAttributeOriginalName(node->m_node, i, length);
      AString name(written ? written : "", written ? length : 0);
      if (name.empty()) name = Platform::HtmlAttributeName(node->m_node, i);
      for (char& c : name) c = LowerAscii(c);
      into->SetAttribute(FromUtf8(name.data(), name.size()).c_str(),
                         FromUtf8(Platform::HtmlAttributeValue(node->m_node, i)).c_str());
    }
  };
  copyElement(this, target);
  // An explicit stack in place of recursion. For a p holding "a", a b element with "c", and "d":
  // "a" is appended, b is pushed, "c" goes into b, b is popped, and the p entry goes on with "d".
  tq_vector<Step> steps;
  steps.push_back({this, target, FirstChild()});
  while (!steps.empty()) {
    Step& top = steps.back();
    CHtmlNode* child = top.next;
    if (!child) {
      steps.pop_back();
      continue;
    }
    // The entry is moved on and `into` is copied out before the switch, because the push_back for
    // an element may reallocate the stack and leave `top` dangling.
    top.next = child->NextSibling();
    XML::Node* into = top.into;
    switch (child->GetKind()) {
      case 1: {
        XML::Node* element = into->AppendChild(child->GetTagName().c_str(), XML::XmlElement);
        copyElement(child, element);
        steps.push_back({child, element, child->FirstChild()});
        break;
      }
      case 2:
        into->AppendText(child->GetText().c_str());
        break;
      case 3:
        into->AppendChild(u"text", XML::XmlCData)->SetText(child->GetText().c_str());
        break;
      default:
        break;
    }
  }
  return target;
}

// Every handle given out becomes invalid here, as the arena goes in one piece. The parser output
// is released before the text it was parsed from. The pointers are set to null on the way, so a
// second call, such as the one from the destructor, does nothing.
void CHtmlDocument::Clear() {
  if (m_output) Platform::ReleaseHtml(std::exchange(m_output, nullptr));
  m_root = nullptr;
  if (m_arena) std::exchange(m_arena, nullptr)->Destroy();
  m_text.clear();
  m_text.shrink_to_fit();
}

// No destructor runs for a handle, so CHtmlNode must not gain members that own memory outside the
// arena.
CHtmlNode* CHtmlDocument::NewNode(Platform::HtmlNodeRecord* node, uint32_t index, CHtmlNode* parent) {
  void* block = m_arena->Alloc(sizeof(CHtmlNode));
  return new (block) CHtmlNode(node, index, parent, this);
}

void CHtmlDocument::Parse(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  const uint64_t size = stream->GetSize();
  AString copy;
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  try {
    uint64_t available = 0;
    // The stream's own buffer spares a copy, but is taken only when it covers the whole size;
    // otherwise `bytes` stays null and the stream is read into `copy`.
    if (uint8_t* own = stream->GetBuffer(available, 0); own && available >= size) {
      bytes = own;
      count = static_cast<size_t>(size);
    }
  } catch (const CException&) {
    // A stream without a buffer of its own is read instead.
  }
  if (!bytes) {
    copy = ReadStreamAsString(stream);
    bytes = reinterpret_cast<const uint8_t*>(copy.data());
    count = copy.size();
  }
  // The detector and the converter below both take 32-bit counts.
  if (count > INT32_MAX) ThrowEngineError(ErrorOutOfRange);

  uint32_t codePage = 65001;
  size_t skip = 0;
  switch (DetectBOMCodePage(bytes, count)) {
    case 1200:
      codePage = 1200;
      skip = 2;
      break;
    case 1201:
      codePage = 1201;
      skip = 2;
      break;
    case 65001:
      skip = 3;
      break;
    default:
      if (count > 0) {
        // Detection reads the whole text, so it runs only where its answer counts: for a text
        // with zero bytes (which may be UTF-16), and for one that declares nothing and is no UTF-8.
        const void* zero = std::memchr(bytes, 0, count);
        const auto detect = [&]() -> uint32_t {
          OS::IMultiLanguage* detector = OS::CSystemTools::Instance()->GetMultiLanguage();
          return detector ? detector->DetectCodePage(bytes, static_cast<int32_t>(count)) : 0;
        };
        const uint32_t detected = zero ? detect() : 0;
        // Detection guesses UTF-16 for short texts of any kind; markup in UTF-16 always holds zero bytes.
        if (detected == 1200 || detected == 1201) {
          codePage = detected;
        } else {
          // The declaration is read up to the first zero byte, as in a zero-terminated text.
          const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : count;
          const uint32_t declared = SniffCharsetIn(reinterpret_cast<const char*>(bytes), length);
          // A page that declares nothing the table knows and is no UTF-8 either keeps the code
          // page the detection found, rather than turning every byte above 0x7F into U+FFFD.
          if (declared) {
            // A declaration the table knows wins without a look at the bytes, even over text that
            // is well-formed UTF-8.
            codePage = declared;
          } else if (!IsUtf8(bytes, count)) {
            // With a zero byte present the detection has already run and its answer is reused. For
            // undeclared bytes such as CF F0, CF asks for a continuation byte and F0 is none, so
            // detection decides; an answer of 0 leaves UTF-8 in place.
            if (const uint32_t found = zero ? detected : detect()) codePage = found;
          }
        }
      }
      break;
  }
  AString text;
  // Text that was read into `copy` is moved and loses its byte order mark in place; text in the
  // stream's buffer is not ours to move and is copied from behind the mark.
  if (codePage == 65001 && !copy.empty()) {
    text = std::move(copy);
    text.erase(0, skip);
  } else if (codePage == 65001) {
    text.assign(reinterpret_cast<const char*>(bytes) + skip, count - skip);
  } else if (count > skip) {
    const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(
        bytes + skip, static_cast<int32_t>(count - skip), codePage);
    text = ToUtf8(wide);
  }
  // The cut must follow the conversion: in UTF-16 an ASCII letter carries a zero byte, so cutting
  // the raw bytes would end such a page after its first character.
  if (const size_t zero = text.find('\0'); zero != AString::npos) text.resize(zero);

  // The old page is dropped only now, so an exception while reading or converting leaves it
  // intact.
  Clear();
  m_text = std::move(text);
  // Must exist before ParseText, which places the root handle in it.
  m_arena = OS::CMemory::Instance().CreateClusterHeap(2);
  ParseText();
}

void CHtmlDocument::ParseText() {
  m_output = Platform::ParseHtml(m_text.c_str(), m_text.size());
  if (Platform::HtmlNodeRecord* root = Platform::HtmlRoot(m_output)) m_root = NewNode(root, 0, nullptr);
}

uint32_t CHtmlDocument::SniffCharset(const char* text) {
  return text ? SniffCharsetIn(text, std::strlen(text)) : 0;
}

// Looks inside each meta tag for "charset", an equals sign and a name, which covers both
// charset="utf-8" and content="text/html; charset=windows-1251". The first name found decides,
// even when the table does not know it and the result is 0.
uint32_t CHtmlDocument::SniffCharsetIn(const char* text, size_t length) {
  const char* end = text + length;
  const char* meta = FindIgnoringCase(text, end, "<meta");
  while (meta != end) {
    // A tag that is never closed is not searched, and the scan moves on behind it.
    const char* close = static_cast<const char*>(std::memchr(meta, '>', static_cast<size_t>(end - meta)));
    const char* tagEnd = close ? close : end;
    if (close) {
      const char* at = FindIgnoringCase(meta, tagEnd, "charset");
      while (at != tagEnd) {
        const char* p = at + 7;
        bool equals = false;
        while (p < tagEnd && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' ||
                              *p == '"' || *p == '\'' || *p == '=')) {
          equals = equals || *p == '=';
          ++p;
        }
        // Without an equals sign the word is no declaration: in name="charset" content="x" the
        // quote and the blank are skipped, "c" ends the run, and the search goes on behind the
        // word.
        if (equals && p < tagEnd) {
          AString name;
          while (p < tagEnd && (IsAsciiLetter(*p) || (*p >= '0' && *p <= '9') || *p == '-' || *p == '_'))
            name += LowerAscii(*p++);
          if (!name.empty()) return CodePageOfCharset(name);
        }
        at = FindIgnoringCase(at + 7, tagEnd, "charset");
      }
    }
    meta = FindIgnoringCase(close ? close : meta + 5, end, "<meta");
  }
  return 0;
}

}  // namespace TQ
