// Writing a document's tree as XML text: the tree is written as UTF-16 units through a buffered
// writer, then what was written is converted into the encoding the declaration names.

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/buffered_writer.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "platform/xml_text_reader.h"

namespace TQ::XML {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Units XML cannot hold at all, not even as a character reference.
bool IsForbidden(char16_t c) {
  return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF;
}

bool EqualsIgnoringCase(const char16_t* text, const char* ascii) {
  if (!text) return false;
  for (; *text && *ascii; ++text, ++ascii) {
    char16_t a = *text;
    char b = *ascii;
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != static_cast<char16_t>(b)) return false;
  }
  return !*text && !*ascii;
}

// The text as Put writes it: without the units XML cannot hold.
std::u16string Written(const char16_t* text) {
  std::u16string written;
  for (const char16_t* p = text; p && *p; ++p) {
    if (IsHighSurrogate(*p) && IsLowSurrogate(p[1])) {
      written.push_back(*p++);
      written.push_back(*p);
    } else if (!IsForbidden(*p) && !IsHighSurrogate(*p) && !IsLowSurrogate(*p)) {
      written.push_back(*p);
    }
  }
  return written;
}

// Comment, CDATA and instruction texts are written unescaped: one holding its own closing
// markup would end it early and turn the rest into markup, so it is refused.
void RequireLiteral(const Node* node) {
  bool ok = true;
  switch (node->GetType()) {
    case XmlComment: {
      // A "-" at the end would run into the closing "-->".
      const std::u16string text = Written(node->GetText());
      ok = text.find(u"--") == std::u16string::npos && (text.empty() || text.back() != u'-');
      break;
    }
    case XmlCData:
      ok = Written(node->GetText()).find(u"]]>") == std::u16string::npos;
      break;
    case XmlProcessingInstruction:
      for (const Attribute* a = node->GetFirstAttribute(); a && ok; a = a->GetNext())
        ok = a->GetName() || Written(a->GetValue()).find(u"?>") == std::u16string::npos;
      break;
    default:
      break;
  }
  if (!ok) ThrowEngineError(ErrorInvalidFormat);
}

enum class OutputForm { Utf16LE, Utf16BE, Utf8, Charset };

OutputForm FormOf(const AString& charset) {
  auto is = [&charset](const char* name) {
    std::u16string wide(charset.begin(), charset.end());
    return EqualsIgnoringCase(wide.c_str(), name);
  };
  if (is("UTF-16") || is("UTF-16LE") || is("UTF16")) return OutputForm::Utf16LE;
  if (is("UTF-16BE")) return OutputForm::Utf16BE;
  if (is("UTF-8") || is("UTF8")) return OutputForm::Utf8;
  return OutputForm::Charset;
}

// UTF-16 units as UTF-8 after what `out` holds, as the character-set converter writes them;
// false for a unit of a broken surrogate pair, which has no code in UTF-8.
bool EncodeUtf8(const char16_t* units, size_t count, std::string& out) {
  // Three bytes a unit at most (a pair of units takes four), written before they are copied.
  std::unique_ptr<char[]> buffer(new char[count * 3 + 1]);
  char* o = buffer.get();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = units[i];
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || c >= 0xE000) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      if (c >= 0xDC00 || i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000) return false;
      const uint32_t p = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      *o++ = static_cast<char>(0xF0 | (p >> 18));
      *o++ = static_cast<char>(0x80 | ((p >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((p >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (p & 0x3F));
    }
  }
  out.append(buffer.get(), static_cast<size_t>(o - buffer.get()));
  return true;
}

}  // namespace

class CXmlWriter {
 public:
  CXmlWriter(CBufferedWriter& out, Document* document) : m_out(out), m_document(document) {}

  void WriteCompact(const Node* top);
  void WriteLeaf(const Node* node);
  void WriteIndented(const Node* node, uint32_t depth, bool newlineFirst);
  void WriteContainer(const Node* container, bool indent, bool epilog);
  void WriteStartTag(const Node* node);
  void Put(const char16_t* text);
  void PutAscii(const char* text) {
    while (*text) m_out.PutInt16(static_cast<uint8_t>(*text++));
  }
  void Escape(const char16_t* text, bool escapeQuotes);
  uint32_t Dropped() const { return m_dropped; }

 private:
  void Tabs(uint32_t depth) {
    for (uint32_t i = 0; i < depth; ++i) m_out.PutInt16(0x09);
  }
  void Reference(uint32_t code, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, digits == 6 ? "&#x%06X;" : "&#x%04X;", code);
    PutAscii(text);
  }

  CBufferedWriter& m_out;
  Document* m_document;
  uint32_t m_dropped = 0;
};

// Names, comments and other unescaped texts are written as they are, except for the units XML
// cannot hold: those are left out and counted.
void CXmlWriter::Put(const char16_t* text) {
  if (!text) return;
  for (const char16_t* p = text; *p; ++p) {
    // A run of units written as they are goes in one piece.
    const char16_t* run = p;
    while (*p >= 0x20 && *p < 0xD800) ++p;
    if (p != run) m_out.Write(run, static_cast<uint32_t>((p - run) * sizeof(char16_t)));
    if (!*p) break;
    const char16_t c = *p;
    if (IsHighSurrogate(c) && IsLowSurrogate(p[1])) {
      m_out.PutInt16(c);
      m_out.PutInt16(*++p);
    } else if (IsForbidden(c) || IsHighSurrogate(c) || IsLowSurrogate(c)) {
      ++m_dropped;
    } else {
      m_out.PutInt16(c);
    }
  }
}

void CXmlWriter::Escape(const char16_t* text, bool escapeQuotes) {
  if (!text) return;
  for (const char16_t* p = text; *p; ++p) {
    // A run of printable ASCII that needs no reference goes in one piece.
    const char16_t* run = p;
    while (*p >= 0x20 && *p <= 0x7E && *p != u'&' && *p != u'<' && *p != u'>' &&
           ((*p != u'"' && *p != u'\'') || !escapeQuotes))
      ++p;
    if (p != run) m_out.Write(run, static_cast<uint32_t>((p - run) * sizeof(char16_t)));
    if (!*p) break;
    const char16_t c = *p;
    if (c == u'&') {
      PutAscii("&amp;");
    } else if (c == u'<') {
      PutAscii("&lt;");
    } else if (c == u'>') {
      PutAscii("&gt;");
    } else if (c == u'"' && escapeQuotes) {
      PutAscii("&quot;");
    } else if (c == u'\'' && escapeQuotes) {
      PutAscii("&apos;");
    } else if (IsHighSurrogate(c) && IsLowSurrogate(p[1])) {
      const uint32_t code = (c - 0xD800u) * 0x400u + (p[1] - 0xDC00u) + 0x10000u;
      ++p;
      Reference(code, 6);
    } else if (IsForbidden(c) || IsHighSurrogate(c) || IsLowSurrogate(c)) {
      ++m_dropped;
    } else if (c >= 0x20 && c <= 0x7E) {
      m_out.PutInt16(c);
    } else {
      Reference(c, 4);
    }
  }
}

void CXmlWriter::WriteStartTag(const Node* node) {
  if (!node->m_text) ThrowEngineError(ErrorInvalidFormat);
  const bool escapeQuotes = !(m_document->m_options & XmlRawQuotes);
  PutAscii("<");
  Put(node->m_text);
  for (const Attribute* a = node->m_firstAttribute; a; a = a->m_next) {
    if (!a->m_name) ThrowEngineError(ErrorInvalidFormat);
    PutAscii(" ");
    Put(a->m_name);
    PutAscii("=\"");
    Escape(a->m_value, escapeQuotes);
    PutAscii("\"");
  }
}

// Trees of any depth are written without recursion: the open elements are kept on a stack of
// the heap.
void CXmlWriter::WriteCompact(const Node* top) {
  std::vector<const Node*, tq_allocator<const Node*>> open;
  const Node* node = top;
  for (;;) {
    if (node->m_kind == XmlElement && node->m_firstChild) {
      WriteStartTag(node);
      PutAscii(">");
      open.push_back(node);
      node = node->m_firstChild;
      continue;
    }
    WriteLeaf(node);
    for (;;) {
      if (open.empty()) return;
      if (node->m_next) {
        node = node->m_next;
        break;
      }
      node = open.back();
      open.pop_back();
      PutAscii("</");
      Put(node->m_text);
      PutAscii(">");
    }
  }
}

// A node written whole in compact form: anything but an element with children.
void CXmlWriter::WriteLeaf(const Node* node) {
  RequireLiteral(node);
  switch (node->m_kind) {
    case XmlElement:
      WriteStartTag(node);
      if (m_document->m_emptyElementForm) {
        PutAscii("></");
        Put(node->m_text);
        PutAscii(">");
      } else {
        PutAscii("/>");
      }
      break;
    case XmlText:
      Escape(node->m_text, false);
      break;
    case XmlDeclaration:
    case XmlProcessingInstruction:
      PutAscii("<?");
      Put(node->m_text);
      for (const Attribute* a = node->m_firstAttribute; a; a = a->m_next) {
        PutAscii(" ");
        if (a->m_name) {
          Put(a->m_name);
          PutAscii("=\"");
          Escape(a->m_value, false);
          PutAscii("\"");
        } else {
          Put(a->m_value);
        }
      }
      PutAscii("?>");
      break;
    case XmlComment:
      PutAscii("<!--");
      Put(node->m_text);
      PutAscii("-->");
      break;
    case XmlDocumentType:
      if (!node->m_text) ThrowEngineError(ErrorInvalidFormat);
      PutAscii("<!DOCTYPE ");
      Put(node->m_text);
      if (const Attribute* first = node->m_firstAttribute) {
        PutAscii(" ");
        Put(first->m_name);
        PutAscii(" \"");
        Put(first->m_value);
        PutAscii("\"");
        if (const Attribute* second = first->m_next) {
          PutAscii(" \"");
          Put(second->m_value);
          PutAscii("\"");
        }
      }
      PutAscii(">");
      break;
    case XmlCData:
      PutAscii("<![CDATA[");
      Put(node->m_text);
      PutAscii("]]>");
      break;
    default:
      break;
  }
}

// A child goes on a new line one level deeper, unless it follows a text: then it goes on at
// once, at level 0 (and its own children from there).
void CXmlWriter::WriteIndented(const Node* top, uint32_t depth, bool newlineFirst) {
  struct Open {
    const Node* node;
    uint32_t depth;
  };
  std::vector<Open, tq_allocator<Open>> open;
  const Node* node = top;
  for (;;) {
    if (node->m_kind == XmlText) {
      Escape(node->m_text, false);
    } else {
      if (newlineFirst) PutAscii("\n");
      Tabs(depth);
      if (node->m_kind == XmlComment) {
        RequireLiteral(node);
        PutAscii("<!--");
        Put(node->m_text);
        PutAscii("-->\n");
        Tabs(depth);
      } else if (node->m_kind == XmlElement && node->m_firstChild) {
        WriteStartTag(node);
        PutAscii(">");
        open.push_back({node, depth});
        node = node->m_firstChild;
        depth = open.back().depth + 1;
        newlineFirst = true;
        continue;
      } else {
        WriteLeaf(node);
      }
    }
    for (;;) {
      if (open.empty()) return;
      const bool afterText = node->m_kind == XmlText;
      if (node->m_next) {
        node = node->m_next;
        depth = afterText ? 0 : open.back().depth + 1;
        newlineFirst = !afterText;
        break;
      }
      const Open closed = open.back();
      open.pop_back();
      if (!afterText) {
        PutAscii("\n");
        Tabs(closed.depth);
      }
      PutAscii("</");
      Put(closed.node->m_text);
      PutAscii(">");
      node = closed.node;
    }
  }
}

void CXmlWriter::WriteContainer(const Node* container, bool indent, bool epilog) {
  if (!container) return;
  if (!indent) {
    for (const Node* c = container->m_firstChild; c; c = c->m_next) WriteCompact(c);
    return;
  }
  if (epilog) PutAscii("\n");
  for (const Node* c = container->m_firstChild; c; c = c->m_next)
    WriteIndented(c, 0, c != container->m_firstChild);
}

AString Document::GetOutputCharset() const {
  if (m_prolog) {
    for (const Node* n = m_prolog->m_firstChild; n; n = n->m_next) {
      if (n->m_kind != XmlElement && n->m_kind != XmlDeclaration) continue;
      for (const Attribute* a = n->m_firstAttribute; a; a = a->m_next) {
        if (!EqualsIgnoringCase(a->m_name, "encoding")) continue;
        AString name;
        for (const char16_t* p = a->m_value; p && *p; ++p) {
          if (*p > 0x7E) ThrowEngineError(ErrorInvalidFormat);
          name.push_back(static_cast<char>(*p));
        }
        return name.empty() ? AString("UTF-8") : name;
      }
    }
  }
  return "UTF-8";
}

// The output must read back: an encoding outside UTF-16 has to write the markup characters as
// their ASCII bytes (UTF-32 and UCS-2 do not), and one the converter does not know cannot
// be written at all. Checked before anything is written.
void Document::RequireWritableCharset() const {
  const AString charset = GetOutputCharset();
  if (FormOf(charset) != OutputForm::Charset) return;
  static constexpr char kMarkup[] = "<?xml version=\"1.0\"?>\n\t<a b=\"&#x20;\"/><!--c--><![CDATA[d]]>";
  const std::u16string probe(std::begin(kMarkup), std::end(kMarkup) - 1);
  std::string encoded;
  if (!Platform::EncodeXmlCharset(charset.c_str(), probe.data(), probe.size(), encoded) || encoded != kMarkup)
    ThrowEngineError(ErrorInvalidFormat);
}

// Converts the UTF-16 units written from `start` to the end of the stream into the declared
// encoding; what the stream held before `start` is left alone.
void Document::ConvertOutput(IStream* stream, uint64_t start, bool bom) {
  const AString charset = GetOutputCharset();
  const OutputForm form = FormOf(charset);
  const uint64_t end = stream->GetSize();
  if (end < start || end - start > 0x7FFFFFFE) ThrowEngineError(ErrorOutOfMemory);
  // Filled by the reads below, so left uninitialised.
  const size_t count = static_cast<size_t>((end - start) / 2);
  std::unique_ptr<char16_t[]> units(new char16_t[count ? count : 1]);
  stream->Seek(start, SeekFromStart);
  uint32_t done = 0;
  const uint32_t bytes = static_cast<uint32_t>(count * 2);
  while (done < bytes) {
    const uint32_t got = stream->Read(reinterpret_cast<uint8_t*>(units.get()) + done, bytes - done);
    if (!got) break;
    done += got;
  }
  if (done < bytes) std::memset(reinterpret_cast<uint8_t*>(units.get()) + done, 0, bytes - done);
  std::string out;
  switch (form) {
    case OutputForm::Utf16LE:
      if (bom) out = "\xFF\xFE";
      out.append(reinterpret_cast<const char*>(units.get()), count * 2);
      break;
    case OutputForm::Utf16BE:
      if (bom) out = "\xFE\xFF";
      for (size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<char>(units[i] >> 8));
        out.push_back(static_cast<char>(units[i] & 0xFF));
      }
      break;
    case OutputForm::Utf8:
      if (bom) out = "\xEF\xBB\xBF";
      if (!EncodeUtf8(units.get(), count, out)) ThrowEngineError(ErrorInvalidFormat);
      break;
    case OutputForm::Charset: {
      std::string encoded;
      // Text and attribute values are ASCII with character references by now; a name or comment
      // holding a character the encoding lacks cannot be written in it.
      if (!Platform::EncodeXmlCharset(charset.c_str(), units.get(), count, encoded))
        ThrowEngineError(ErrorInvalidFormat);
      if (bom && (EqualsIgnoringCase(std::u16string(charset.begin(), charset.end()).c_str(), "UTF-8") ||
                  EqualsIgnoringCase(std::u16string(charset.begin(), charset.end()).c_str(), "UTF8")))
        out = "\xEF\xBB\xBF";
      out += encoded;
      break;
    }
  }
  stream->Seek(start, SeekFromStart);
  stream->SetSize(start);
  if (!out.empty() && stream->Write(out.data(), static_cast<uint32_t>(out.size())) != out.size())
    ThrowEngineError(ErrorOutOfSpace);
}

void Document::Save(IStream* stream, bool indent, bool bom) {
  if (!m_root) ThrowEngineError(ErrorInvalidUse);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  RequireWritableCharset();
  const uint64_t start = stream->GetPosition();
  {
    CBufferedWriter out(stream);
    CXmlWriter writer(out, this);
    writer.WriteContainer(m_prolog, indent, false);
    if (indent) {
      if (m_prolog) writer.PutAscii("\n");
      writer.WriteIndented(m_root, 0, false);
    } else {
      writer.WriteCompact(m_root);
    }
    writer.WriteContainer(m_epilog, indent, true);
    out.Flush();
    m_droppedChars = writer.Dropped();
  }
  ClearModified();
  ConvertOutput(stream, start, bom);
}

void Document::SaveNode(IStream* stream, Node* node, bool indent) {
  if (!node) ThrowEngineError(ErrorInvalidUse);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  RequireWritableCharset();
  const uint64_t start = stream->GetPosition();
  {
    CBufferedWriter out(stream);
    CXmlWriter writer(out, this);
    if (indent) {
      writer.WriteIndented(node, 0, false);
    } else {
      writer.WriteCompact(node);
    }
    out.Flush();
    m_droppedChars = writer.Dropped();
  }
  ConvertOutput(stream, start, false);
}

void Document::SaveFragment(IStream* stream, bool opening) {
  if (!m_root || !m_root->m_text) ThrowEngineError(ErrorInvalidFormat);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  RequireWritableCharset();
  const uint64_t start = stream->GetPosition();
  {
    CBufferedWriter out(stream);
    CXmlWriter writer(out, this);
    if (opening) {
      writer.WriteContainer(m_prolog, false, false);
      writer.WriteStartTag(m_root);
      writer.PutAscii(">");
    } else {
      writer.PutAscii("</");
      writer.Put(m_root->m_text);
      writer.PutAscii(">");
      writer.WriteContainer(m_epilog, false, true);
    }
    out.Flush();
    m_droppedChars = writer.Dropped();
  }
  if (!opening) ClearModified();
  ConvertOutput(stream, start, false);
}

}  // namespace TQ::XML
