#include "engine/content/text/rich_font_stream.h"

#include <cstring>

#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/utf8.h"

namespace TQ::Content {
namespace {

// Digests the program's bytes, the face it reads and the instance it draws, so that subsets
// sharing a name, the faces of one collection and the instances of one variable font all get
// keys of their own, while the same font loaded twice keeps one key. The face and the instance
// are those the program had when the stream took it.
AString ProgramDigest(IFontFile* font, const tq_vector<uint8_t>& instance) {
  Encoders::CEncoderMD5 md5;
  if (IStream* stream = font->GetStream()) {
    const uint64_t size = stream->GetSize();
    uint64_t count = 0;
    if (const uint8_t* bytes = stream->GetBuffer(count, 0); bytes && count >= size) {
      md5.Update(bytes, static_cast<size_t>(size));
    } else {
      const uint64_t position = stream->GetPosition();
      stream->Seek(0, SeekFromStart);
      uint8_t chunk[16384];
      while (const uint32_t read = stream->Read(chunk, sizeof chunk)) md5.Update(chunk, read);
      stream->Seek(position, SeekFromStart);
    }
  }
  if (!instance.empty()) md5.Update(instance.data(), instance.size());
  AString digest;
  md5.Finish(digest);
  static const char kHex[] = "0123456789abcdef";
  AString text;
  for (unsigned char c : digest) {
    text.push_back(kHex[c >> 4]);
    text.push_back(kHex[c & 15]);
  }
  return text;
}

}  // namespace

ISmartPtr<IRichFontStream> CRichFontStream::CreateRichFontStream() {
  return ISmartPtr<IRichFontStream>::Adopt(new CRichFontStream());
}

IRichFontStream* AsRichFontStream(IRefObject* object) {
  return object && object->GetType() == kRichFontStreamType ? static_cast<CRichFontStream*>(object) : nullptr;
}

void CRichFontStream::SetGlyphIndexed(bool glyphIndexed) {
  if (glyphIndexed && !m_font) return;
  m_glyphIndexed = glyphIndexed;
}

void CRichFontStream::LoadWithStyle(IStream* stream, uint32_t style, bool useStyle) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CTrueTypeFont> font;
  try {
    font = MakeRef<CTrueTypeFont>(stream, false, nullptr, nullptr, 0, nullptr, 1, false);
  } catch (const IException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    ThrowEngineError(ErrorInvalidFormat);
  }
  if (!font->IsValid()) ThrowEngineError(ErrorInvalidFormat);
  if (useStyle && font->IsVariable()) font->SelectVariation(static_cast<uint16_t>(style & 0x3FFF));
  SetFontFile(font.Get());
}

void CRichFontStream::SetFontFile(IFontFile* font) {
  if (!font) ThrowEngineError(ErrorInvalidParam);
  WString name;
  font->GetFullName(name);
  AString key = Utf16ToUtf8<AString>(name);
  key.push_back('#');
  tq_vector<uint8_t> instance;
  if (auto* sfnt = dynamic_cast<CTrueTypeFont*>(font)) {
    const uint32_t face = sfnt->GetFaceIndex();
    const auto& coords = sfnt->GetVariationCoordinates();
    instance.resize(sizeof face + coords.size() * sizeof(coords[0]));
    std::memcpy(instance.data(), &face, sizeof face);
    if (!coords.empty())
      std::memcpy(instance.data() + sizeof face, coords.data(), coords.size() * sizeof(coords[0]));
  }
  // Digesting a whole program costs more than most pages take to lay out, and most streams are
  // never asked for their key: the digest waits for the first GetKey.
  std::lock_guard<std::mutex> lock(m_keyLock);
  m_font = ISmartPtr<IFontFile>(font);
  m_key.swap(key);
  m_instance.swap(instance);
  m_keyDone = false;
}

const AString& CRichFontStream::GetKey() {
  std::lock_guard<std::mutex> lock(m_keyLock);
  if (!m_keyDone && m_font) {
    m_key += ProgramDigest(m_font.Get(), m_instance);
    m_instance.clear();
    m_keyDone = true;
  }
  return m_key;
}

ISmartPtr<IStr> CRichFontStream::GetFamilyName() {
  if (!m_font) return CRefString::Create(u"Arial");
  WString name;
  m_font->GetFamilyName(name);
  return CRefString::CreateFromWide(name);
}

int32_t CRichFontStream::GetStyle() { return m_font && m_font->IsItalic() ? 1 : 0; }
int32_t CRichFontStream::GetWeight() { return m_font ? m_font->GetWeight() : 400; }
int32_t CRichFontStream::GetStretch() { return m_font ? m_font->GetWidthClass() : 5; }

ISmartPtr<IStr> CRichFontStream::GetFaceName() {
  if (!m_font) return CRefString::Create(u"Arial");
  WString name;
  m_font->GetFullName(name);
  return CRefString::CreateFromWide(name);
}

}  // namespace TQ::Content
