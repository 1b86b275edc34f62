// Hands arbitrary bytes to a custom font collection as a font, then asks the face for everything:
// metrics, glyph metrics, indices, vertical variants, outlines, shaping; and the collection for
// its family, fonts and their names. Malformed data gives no face or empty answers: any
// exception, crash, hang or sanitizer report is a fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/os/system_tools.h"

using namespace TQ;

namespace {

// Registers the input as a font under one name, requests faces for several indices and
// simulations, and runs each face it gets through glyph, outline and shaping queries before
// walking the collection's families. Outlines go to a sink that only counts calls and lives on the
// stack of Exercise, which is why its AddRef and Release return a constant and free nothing. Most
// results are ignored; failures matter only where a later call needs the output. Nothing here
// catches exceptions, so one that is thrown reaches the fuzzing engine.
class CDiscardingSink final : public ID2D1SimplifiedGeometrySink {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  void SetFillMode(D2D1_FILL_MODE) override {}
  void SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
  void BeginFigure(D2D1_POINT_2F, D2D1_FIGURE_BEGIN) override { ++m_calls; }
  void AddLines(const D2D1_POINT_2F*, uint32_t count) override { m_calls += count; }
  void AddBeziers(const D2D1_BEZIER_SEGMENT*, uint32_t count) override { m_calls += count; }
  void EndFigure(D2D1_FIGURE_END) override { ++m_calls; }
  HRESULT Close() override { return S_OK; }

 private:
  uint64_t m_calls = 0;
};

void Exercise(IDWriteFactory* factory, IDWriteFontFace* face) {
  DWRITE_FONT_METRICS metrics{};
  face->GetMetrics(&metrics);
  const uint32_t glyphs = face->GetGlyphCount();
  CDiscardingSink sink;
  // The cap bounds the time spent on a font that claims up to 65535 glyphs, and keeps the cast to
  // uint16_t exact.
  for (uint32_t g = 0; g < glyphs && g < 512; ++g) {
    const uint16_t glyph = static_cast<uint16_t>(g);
    DWRITE_GLYPH_METRICS gm{};
    face->GetDesignGlyphMetrics(&glyph, 1, &gm, false);
    const float advance = 3;
    const DWRITE_GLYPH_OFFSET offset{1, -1};
    // The divisors 2, 3, 5 and 7 share no factor, so the optional arrays and the two flags combine
    // in every way over 210 glyphs. Glyph 1 has advance, offset, sideways and right-to-left all
    // set; glyph 6 has null arrays and is sideways only.
    face->GetGlyphRunOutline(16.0f, &glyph, g % 2 ? &advance : nullptr, g % 3 ? &offset : nullptr, 1,
                             g % 5 == 1, g % 7 == 1, &sink);
  }
  // The codes span several scripts, one code point beyond 16 bits, and 0x110000, which is one past
  // the end of Unicode.
  const uint32_t codes[] = {'A', 'f', 0x627, 0x5D0, 0x915, 0x3001, 0x1F600, 0x110000};
  uint16_t indices[8] = {};
  face->GetGlyphIndices(codes, 8, indices);
  TComPtr<IDWriteFontFace1> face1;
  if (SUCCEEDED(TComPtr<IDWriteFontFace>(face).As(&face1))) {
    uint16_t vertical[8] = {};
    face1->HasVerticalGlyphVariants();
    // Takes the indices found above as its input, so the GetGlyphIndices call has to come first.
    face1->GetVerticalGlyphVariants(8, indices, vertical);
  }
  TComPtr<IDWriteTextAnalyzer> analyzer;
  if (FAILED(factory->CreateTextAnalyzer(analyzer.ReleaseAndGetAddressOf()))) return;
  // The texts call for ligatures, kerning and stacked marks, then Arabic joining, then a
  // Devanagari vowel sign that is drawn before its consonant.
  const std::u16string texts[] = {u"ffi AV \u0301\u0301", u"\u0627\u0644\u0633\u0644\u0627\u0645",
                                  u"\u0915\u093f"};
  for (const std::u16string& text : texts) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    // Pass 0 is plain horizontal, pass 1 right-to-left and pass 2 sideways; the two flags are
    // never set together.
    for (int direction = 0; direction < 3; ++direction) {
      // Glyph arrays get four slots per UTF-16 unit, so the nine units of the first text allow 36
      // glyphs. The same 4 * n is passed as the capacity and must change along with these sizes.
      std::vector<uint16_t> clusters(n), glyphIndices(4 * n);
      std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> textProps(n);
      std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyphProps(4 * n);
      uint32_t actual = 0;
      // When shaping fails, a full glyph buffer included, the arrays hold no usable run, so
      // placement is skipped for this pass.
      if (FAILED(analyzer->GetGlyphs(text.data(), n, face, direction == 2, direction == 1, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, 0, 4 * n, clusters.data(), textProps.data(),
                                     glyphIndices.data(), glyphProps.data(), &actual)))
        continue;
      // Sized by the glyph count that shaping reported, since placement writes one advance and one
      // offset per glyph, not per character.
      std::vector<float> advances(actual);
      std::vector<DWRITE_GLYPH_OFFSET> offsets(actual);
      analyzer->GetGlyphPlacements(text.data(), clusters.data(), textProps.data(), n, glyphIndices.data(),
                                   glyphProps.data(), actual, face, 12, direction == 2, direction == 1,
                                   nullptr, nullptr, nullptr, nullptr, 0, advances.data(), offsets.data());
    }
  }
}

void ExerciseCollection(IDWriteFontCollection* collection) {
  for (uint32_t f = 0; f < collection->GetFontFamilyCount() && f < 4; ++f) {
    TComPtr<IDWriteFontFamily> family;
    if (FAILED(collection->GetFontFamily(f, family.ReleaseAndGetAddressOf()))) continue;
    TComPtr<IDWriteLocalizedStrings> names;
    family->GetFamilyNames(names.ReleaseAndGetAddressOf());
    TComPtr<IDWriteFont> font;
    if (FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STRETCH_NORMAL,
                                            DWRITE_FONT_STYLE_ITALIC, font.ReleaseAndGetAddressOf())))
      continue;
    bool exists = false;
    // Starts at 1 because 0 is DirectWrite's NONE value. The pointer is declared inside the loop,
    // so each string list is released before the next request.
    for (uint32_t id = 1; id <= 18; ++id) {
      TComPtr<IDWriteLocalizedStrings> strings;
      font->GetInformationalStrings(static_cast<DWRITE_INFORMATIONAL_STRING_ID>(id),
                                    strings.ReleaseAndGetAddressOf(), &exists);
    }
    font->HasCharacter('A', &exists);
    TComPtr<IDWriteFont1> font1;
    DWRITE_PANOSE panose{};
    if (SUCCEEDED(font.As(&font1))) font1->GetPanose(&panose);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  IDWriteFactory* factory = library->GetFactory();
  ISmartPtr<OS::CFontCollection> fonts =
      ISmartPtr<OS::CFontCollection>::Adopt(library->CreateFontCollection());
  if (!factory || !fonts) return 0;
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  // Empty input skips the write, yet the empty stream is still offered as a font.
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  // The name is derived from the stream object and is the key for AddFont, CreateFontFace and
  // GetCollection alike, so all three must be given the same one.
  const std::string name = OS::CFontCollection::NameOfObject(stream.Get());
  fonts->AddFont(name.data(), static_cast<uint32_t>(name.size()), stream.Get());
  // Three indices are tried even when the data hold a single face; a null face is an accepted
  // answer and is skipped.
  for (uint32_t index = 0; index < 3; ++index) {
    // The step of 3 yields just 0 and 3: no simulation, then bold and oblique together.
    for (uint32_t simulations = 0; simulations < 4; simulations += 3) {
      TComPtr<IDWriteFontFace> face = TComPtr<IDWriteFontFace>::Adopt(
          fonts->CreateFontFace(name.data(), static_cast<uint32_t>(name.size()), simulations, index, true));
      if (face) Exercise(factory, face.Get());
    }
  }
  TComPtr<IDWriteFontCollection> collection = TComPtr<IDWriteFontCollection>::Adopt(
      fonts->GetCollection(name.data(), static_cast<uint32_t>(name.size()), nullptr));
  if (collection) ExerciseCollection(collection.Get());
  return 0;
}
