#include "engine/foundation/xml/xml_document.h"

#include <cstring>
#include <new>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_reader.h"
#include "engine/os/system_tools.h"

namespace TQ::XML {

namespace {

// Texts whose copy needs more than this many bytes get a buffer of their own, so that one long
// text does not grow the arena's clusters.
constexpr size_t kLargeTextBytes = 8192;

// The pieces small blocks are cut from; larger blocks come from the node heap directly.
constexpr size_t kArenaPiece = 4096;
constexpr size_t kArenaDirect = 512;

// Decodes UTF-8 text, giving U+FFFD for each byte that does not start a well-formed sequence.
// Runs of ASCII are widened eight bytes at a time.
template <class Sink>
void DecodeUtf8(const uint8_t* s, const uint8_t* end, Sink&& put) {
  while (s < end) {
    while (end - s >= 8) {
      uint64_t eight;
      std::memcpy(&eight, s, 8);
      if (eight & 0x8080808080808080u) break;
      put.Ascii8(s);
      s += 8;
    }
    if (s == end) break;
    uint32_t c = *s++;
    int extra = 0;
    if (c < 0x80) {
      put(static_cast<char16_t>(c));
      continue;
    } else if (c >= 0xF0 && c < 0xF5) {
      extra = 3;
      c &= 0x07;
    } else if (c >= 0xE0 && c < 0xF0) {
      extra = 2;
      c &= 0x0F;
    } else if (c >= 0xC2 && c < 0xE0) {
      extra = 1;
      c &= 0x1F;
    } else {
      put(0xFFFD);
      continue;
    }
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      if (s == end || (*s & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = c << 6 | (*s++ & 0x3F);
    }
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      put(0xFFFD);
    } else if (c >= 0x10000) {
      c -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (c >> 10)));
      put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
}

struct CountUnits {
  size_t units = 0;
  void operator()(char16_t) { ++units; }
  void Ascii8(const uint8_t*) { units += 8; }
};

struct WriteUnits {
  char16_t* out;
  void operator()(char16_t c) { *out++ = c; }
  void Ascii8(const uint8_t* s) {
    for (int i = 0; i < 8; ++i) out[i] = s[i];
    out += 8;
  }
};

}  // namespace

Document::Document(INotifyMod* listener, int32_t emptyElementForm)
    : m_listener(listener), m_numberFormat(u"%.5f"), m_emptyElementForm(emptyElementForm) {
  m_heap = OS::CMemory::Instance().CreateClusterHeap(4);
}

Document::~Document() {
  DestroyReader();
  FreeLargeTexts();
  if (m_heap) m_heap->Destroy();
}

void Document::DestroyReader() {
  if (m_reader) m_reader->Destroy();
  m_reader = nullptr;
}

void Document::FreeLargeTexts() {
  for (void* text : m_largeTexts) MemFree(text);
  m_largeTexts.clear();
}

void Document::ResetHeap() {
  OS::IClusterHeap* heap = OS::CMemory::Instance().CreateClusterHeap(4);
  FreeLargeTexts();
  if (m_heap) m_heap->Destroy();
  m_heap = heap;
  m_arenaNext = m_arenaEnd = nullptr;
}

void* Document::ArenaAllocSlow(size_t bytes, size_t align) {
  if (bytes > kArenaDirect) {
    void* memory = m_heap->Alloc(bytes);
    if (!memory) ThrowEngineError(ErrorOutOfMemory);
    return memory;
  }
  auto* piece = static_cast<uint8_t*>(m_heap->Alloc(kArenaPiece));
  if (!piece) ThrowEngineError(ErrorOutOfMemory);
  m_arenaNext = piece;
  m_arenaEnd = piece + kArenaPiece;
  return ArenaAlloc(bytes, align);
}

Node* Document::NewNode(uint8_t kind) {
  return new (ArenaAlloc(sizeof(Node), alignof(Node))) Node(this, kind);
}

Attribute* Document::NewAttribute() {
  return new (ArenaAlloc(sizeof(Attribute), alignof(Attribute))) Attribute();
}

char16_t* Document::AllocText(size_t units) {
  const size_t bytes = CheckedMul(CheckedAdd(units, 1), sizeof(char16_t));
  void* memory;
  if (bytes > kLargeTextBytes) {
    m_largeTexts.reserve(m_largeTexts.size() + 1);
    memory = MemAlloc(bytes);
    if (!memory) ThrowEngineError(ErrorOutOfMemory);
    m_largeTexts.push_back(memory);
  } else {
    memory = ArenaAlloc(bytes, alignof(char16_t));
  }
  auto* text = static_cast<char16_t*>(memory);
  text[units] = 0;
  return text;
}

const char16_t* Document::CopyText(const char16_t* text) {
  return text ? CopyText(text, std::char_traits<char16_t>::length(text)) : nullptr;
}

const char16_t* Document::CopyText(const char16_t* text, size_t length) {
  if (!text || !length) return nullptr;
  char16_t* copy = AllocText(length);
  std::char_traits<char16_t>::copy(copy, text, length);
  return copy;
}

const char16_t* Document::CopyUtf8(const char* text) {
  return text ? CopyUtf8(text, std::strlen(text)) : nullptr;
}

const char16_t* Document::CopyUtf8(const char* text, size_t length) {
  if (!text || !length) return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  // A text never has more UTF-16 units than UTF-8 bytes. A short one is decoded straight into
  // room for that many and the unused end handed back to the arena; a long one is measured
  // first, since its copy may get a buffer of its own.
  if (length < kLargeTextBytes / sizeof(char16_t)) {
    auto* copy = static_cast<char16_t*>(ArenaAlloc((length + 1) * sizeof(char16_t), alignof(char16_t)));
    WriteUnits sink{copy};
    DecodeUtf8(bytes, bytes + length, sink);
    *sink.out = 0;
    auto* used = reinterpret_cast<uint8_t*>(sink.out + 1);
    if (m_arenaNext == reinterpret_cast<uint8_t*>(copy + length + 1)) m_arenaNext = used;
    return copy;
  }
  CountUnits count;
  DecodeUtf8(bytes, bytes + length, count);
  char16_t* copy = AllocText(count.units);
  WriteUnits sink{copy};
  DecodeUtf8(bytes, bytes + length, sink);
  return copy;
}

void Document::MarkModified() {
  if (!m_modified && m_listener) m_listener->OnModified(true);
  m_modified = true;
}

void Document::ClearModified() {
  if (m_modified && m_listener) m_listener->OnModified(false);
  m_modified = false;
}

Node* Document::CreateRoot(const char16_t* name) {
  if (m_root || !name) return m_root;
  m_root = NewNode(XmlElement);
  if (!Node::CheckName(name)) ThrowEngineError(ErrorInvalidFormat);
  m_root->m_text = CopyText(name);
  return m_root;
}

Node* Document::GetDeclaration() {
  if (!m_prolog) m_prolog = NewNode(XmlElement);
  return m_prolog;
}

void Document::BeginLoad(bool headerOnly) {
  if (m_reader) return;
  m_root = m_prolog = m_epilog = nullptr;
  ResetHeap();
  m_reader = OS::CSystemTools::Instance()->NewXmlReader();
  m_root = NewNode(XmlElement);
  if (!headerOnly) {
    m_prolog = NewNode(XmlElement);
    m_epilog = NewNode(XmlElement);
  }
  m_reader->Init(m_root, m_prolog, m_epilog, this);
  m_reader->SetOptions(m_options);
}

void Document::ParseStream(IStream* stream) {
  stream->Rewind();
  const uint64_t size = stream->GetSize();
  if (size > 0x7FFFFFFF) ThrowEngineError(ErrorOutOfMemory);
  uint64_t lent = 0;
  if (uint8_t* memory = stream->GetBuffer(lent, 0); memory && lent >= size) {
    m_wellFormed = m_reader->Parse(memory, static_cast<uint32_t>(size)) != XmlReadMalformed;
    return;
  }
  std::vector<uint8_t, tq_allocator<uint8_t>> buffer(static_cast<size_t>(size));
  uint32_t done = 0;
  while (done < size) {
    const uint32_t got = stream->Read(buffer.data() + done, static_cast<uint32_t>(size - done));
    if (!got) break;
    done += got;
  }
  m_wellFormed = m_reader->Parse(buffer.data(), done) != XmlReadMalformed;
}

void Document::EndLoad() {
  DestroyReader();
  if (!m_root || !m_root->m_text) ThrowEngineError(ErrorInvalidFormat);
  if (m_prolog && !m_prolog->m_firstChild) m_prolog = nullptr;
  if (m_epilog && !m_epilog->m_firstChild) m_epilog = nullptr;
  ClearModified();
}

void Document::Load(IStream* stream, bool headerOnly) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  BeginLoad(headerOnly);
  ParseStream(stream);
  EndLoad();
}

void Document::LoadFragment(IStream* stream, bool lastPiece) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  if (!m_reader) BeginLoad(false);
  ParseStream(stream);
  if (lastPiece) EndLoad();
}

void Document::LoadFromText(const void* bytes, uint32_t count) {
  BeginLoad(false);
  m_wellFormed = m_reader->Parse(static_cast<const uint8_t*>(bytes), bytes ? count : 0) != XmlReadMalformed;
  EndLoad();
}

void Document::LoadFromText(const void* bytes, uint32_t count, void (*prepare)(IXmlReader*, void*),
                            void* context) {
  BeginLoad(false);
  prepare(m_reader, context);
  m_wellFormed = m_reader->Parse(static_cast<const uint8_t*>(bytes), bytes ? count : 0) != XmlReadMalformed;
  EndLoad();
}

void Document::CopyFrom(const Document* other, bool copyRoot) {
  if (!other || other == this) return;
  m_root = m_prolog = m_epilog = nullptr;
  m_numberFormat = other->m_numberFormat;
  m_emptyElementForm = other->m_emptyElementForm;
  if (other->m_root) {
    m_root = NewNode(XmlElement);
    if (copyRoot) m_root->CopyFrom(other->m_root, true);
  }
  if (other->m_prolog) {
    m_prolog = NewNode(XmlElement);
    m_prolog->CopyFrom(other->m_prolog, true);
  }
  if (other->m_epilog) {
    m_epilog = NewNode(XmlElement);
    m_epilog->CopyFrom(other->m_epilog, true);
  }
  MarkModified();
}

}  // namespace TQ::XML
