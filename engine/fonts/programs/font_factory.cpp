#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"

namespace TQ {

namespace {
// Whether the data starts as a Type 1 program does: PostScript text ("%!") or the segment
// header of a binary file (0x80 0x01). The TrueType reader would take its first bytes for a
// table directory of thousands of records before finding it is no sfnt.
bool LooksLikeType1(IStream* stream) {
  uint8_t head[2] = {};
  uint64_t available = 0;
  if (const uint8_t* bytes = stream->GetBuffer(available, 0); bytes && available >= 2) {
    head[0] = bytes[0];
    head[1] = bytes[1];
  } else {
    stream->Seek(0, SeekFromStart);
    const uint32_t got = stream->Read(head, 2);
    stream->Seek(0, SeekFromStart);
    if (got < 2) return false;
  }
  return (head[0] == '%' && head[1] == '!') || (head[0] == 0x80 && head[1] == 0x01);
}
}  // namespace

ISmartPtr<IFontFile> CreateFontFile(ISmartPtr<IStream>& holder, uint32_t faceIndex, const char16_t* faceName,
                                    uint16_t nameId) {
  ISmartPtr<IStream> stream = std::move(holder);
  if (!stream) return nullptr;
  // Type 1 data goes to its reader first; for any other data the order is TrueType, Type 1, CFF.
  // Data a reader refuses gives the same answer in either order.
  if (LooksLikeType1(stream.Get())) {
    ISmartPtr<IFontFile> font = OpenType1Font(stream.Get());
    if (font && font->IsValid()) return font;
  }
  ISmartPtr<IFontFile> font =
      MakeRef<CTrueTypeFont>(stream.Get(), false, nullptr, nullptr, faceIndex, faceName, nameId, false);
  if (font->IsValid()) return font;
  font = OpenType1Font(stream.Get());
  if (font && font->IsValid()) return font;
  font = OpenCFFFont(stream.Get(), 0, 0, nullptr);
  if (font && font->IsValid()) return font;
  return nullptr;
}

}  // namespace TQ
