// The PDF/A repair of a fuzzed font: the input is that of the font object fuzzer (the font
// dictionary's text, a NUL byte, then the bytes of stream object 4, which the dictionary may name
// as its program, CMap, ToUnicode or CIDToGIDMap; object 5 is the same stream with FlateDecode).
// The input's last byte picks the level (the eight PDF/A levels or an unknown one), its first data
// bytes the glyphs shown. The repaired document is saved and read again, and the font of the
// saved dictionary is asked for its glyphs. Any engine error is an acceptable answer; a crash,
// hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "fuzz/mini_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

constexpr int32_t kLevels[] = {0x1A, 0x1B, 0x2A, 0x2B, 0x2C, 0x3A, 0x3B, 0x3C, 0x99};

void AskGlyphs(IDictionary* dictionary) {
  CFont* font = CFont::FromDictionary(dictionary);
  if (!font) return;
  ISmartPtr<IFontEx> hold(font);
  IFontEncoding* encoding = font->GetEncoding();
  IGlyphMetrics* metrics = font->GetGlyphMetrics();
  for (uint32_t code : {0u, 65u, 255u, 0x4100u}) {
    encoding->GetGlyph(code);
    metrics->GetWidth(code);
  }
  ISmartPtr<IFontFile> program;
  font->GetFontFile(program, false, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const std::string_view all(reinterpret_cast<const char*>(input), size);
  const int32_t level = kLevels[input[size - 1] % (sizeof kLevels / sizeof kLevels[0])];
  const size_t split = all.find('\0');
  const std::string_view dictionary = all.substr(0, split);
  const std::string_view data = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  FontGlyphMap used;
  for (size_t i = 0; i + 1 < data.size() && i < 16; i += 2) {
    const uint16_t glyph = static_cast<uint16_t>(uint8_t(data[i]) << 8 | uint8_t(data[i + 1]));
    used.emplace(glyph, glyph);
  }
  const std::string file = Fuzz::MiniPdf({std::string(dictionary), Fuzz::StreamObject("", data),
                                          Fuzz::StreamObject("/Filter /FlateDecode", data)});
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(file.data(), static_cast<uint32_t>(file.size()));
  memory->Rewind();
  ISmartPtr<IStream> source(memory);
  try {
    CDom dom;
    dom.Load(source);
    IObject* object = dom.LoadObject(3, 0);
    if (!object || (object->GetType() != ObjectDictionary && object->GetType() != ObjectStream)) return 0;
    auto* font = static_cast<IDictionary*>(object);
    auto* catalog = static_cast<IDictionary*>(dom.LoadObject(1, 0));
    if (!catalog) return 0;
    // Reached from the catalog, so that the saved file keeps it.
    catalog->Set("Font", dom.GetObjectStorage()->CreateReference(font));
    try {
      CConvert2PDFAContext context(level, 0, nullptr);
      if (CFont* object = CFont::FromDictionary(font)) {
        ISmartPtr<IFontEx> hold(object);
        object->RepairForPDFA(&context, input[0] & 1 ? &used : nullptr);
      }
    } catch (const IException&) {
      // A problem reported as left (or a damaged font) ends the repair, not the document.
    }
    ISmartPtr<IStream> saved = CMemoryStream::Create();
    dom.Save(saved, false);
    saved->Rewind();
    CDom reopened;
    reopened.Load(saved);
    auto* again = static_cast<IDictionary*>(reopened.LoadObject(1, 0));
    if (again) {
      if (IDictionary* repaired = again->GetDictionary("Font")) AskGlyphs(repaired);
    }
  } catch (const IException&) {
  }
  return 0;
}
