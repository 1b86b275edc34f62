#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"

namespace TQ {

ISmartPtr<IFontFile> CreateFontFile(ISmartPtr<IStream>& holder, uint32_t faceIndex, const char16_t* faceName,
                                    uint16_t nameId) {
  ISmartPtr<IStream> stream = std::move(holder);
  if (!stream) return nullptr;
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
