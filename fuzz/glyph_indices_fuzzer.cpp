// Reads arbitrary bytes as the Indices and UnicodeString of a Glyphs element in Liberation Sans
// (the first byte picks the em size, the bidi level and sideways; a zero byte ends the Indices)
// and runs them through all four steps: the cluster map, the glyph run, the cluster boxes and
// the per-glyph items. Every box, advance and offset must be finite; no cluster may take text
// past the string's end.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/xps/resources.h"
#include "engine/xps/xps_font.h"

using namespace TQ;

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

class Font final : public CRefCounter<XPS::CXPSFont> {
 public:
  const char16_t* GetFontUri() override { return u"font.ttf"; }
  void GetData(ISmartPtr<IStream>& stream) override {
    std::ifstream in(kFont, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stream = ISmartPtr<IStream>(CMemoryStream::Create());
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
};

class Resources final : public CRefCounter<XPS::CResources> {
 public:
  Resources() {
    TComPtr<IDWriteFactory> factory;
    DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                        reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf()));
    m_collection = MakeRef<OS::CFontCollection>(factory.Get());
  }
  bool Resolve(const char*, const char* uri, AString& part) override {
    part = uri;
    return true;
  }
  XPS::CXPSFont* GetFont(const char*, uint32_t) override { return m_font.Get(); }
  OS::ICustomFontCollection* GetFontCollection() override { return m_collection.Get(); }
  XPS::CImage* GetImage(const char*) override { return nullptr; }
  XPS::CColorTansformer* GetColorTransformer(const char*) override { return nullptr; }
  XML::Node* GetResourceDictionary(const char*) override { return nullptr; }

 private:
  ISmartPtr<OS::CFontCollection> m_collection;
  ISmartPtr<Font> m_font = MakeRef<Font>();
};

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "glyph_indices_fuzzer: %s\n", what);
  std::abort();
}

std::u16string Widen(const uint8_t* data, size_t size) {
  // Pairs of bytes as UTF-16 code units (unpaired surrogates included); a zero unit is dropped.
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit) text.push_back(unit);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static Resources* resources = new Resources();
  const uint8_t mode = data[0];
  ++data, --size;
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  std::u16string indices(data, data + split);
  const std::u16string unicode = split < size ? Widen(data + split + 1, size - split - 1) : std::u16string();

  static const char16_t* const kEmSizes[] = {u"20", u"0", u"1e30", u"0.001", u"-4", u"1e400", u"7.5", u"100"};
  XML::Document document;
  XML::Node* glyphs = document.CreateRoot(u"Glyphs");
  glyphs->SetAttribute(u"FontUri", u"font.ttf");
  glyphs->SetAttribute(u"FontRenderingEmSize", kEmSizes[mode & 7]);
  glyphs->SetAttribute(u"BidiLevel", (mode & 8) ? u"1" : u"0");
  if (mode & 16) glyphs->SetAttribute(u"IsSideways", u"true");
  if (!indices.empty()) glyphs->SetAttribute(u"Indices", indices.c_str());
  if (!unicode.empty()) glyphs->SetAttribute(u"UnicodeString", unicode.c_str());

  ISmartPtr<Graphics::XPSGlyphsMeasure> measure = ISmartPtr<Graphics::XPSGlyphsMeasure>::Adopt(
      static_cast<Graphics::XPSGlyphsMeasure*>(Graphics::CreateXPSGlyphsMeasure(resources, "page")));
  tq_vector<Graphics::GlyphClusterBox> boxes;
  measure->MeasureElement(glyphs, boxes, nullptr);
  for (const Graphics::GlyphClusterBox& box : boxes) {
    Check(
        std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height),
        "a box that is not finite");
  }
  // Repeated boxes of a cluster repeat its text, so only a box list of distinct clusters is
  // bounded by the text: the boxes themselves are bounded by the mappings and the text.
  Check(boxes.size() <= Graphics::kMaxGlyphMappings + unicode.size(), "more boxes than mappings and text");

  tq_vector<Graphics::GlyphMapping> mappings;
  Graphics::XPSGlyphsMeasure::ParseIndices(indices.data(), indices.size(), mappings, 20);
  if (measure->GetFace()) {
    measure->MapText(unicode.data(), unicode.size());
    const uint32_t count = measure->BuildGlyphRun(mappings);
    Check(count == measure->GetAdvances().size() && count == measure->GetOffsets().size(),
          "run arrays differ");
    for (uint32_t i = 0; i < count; ++i)
      Check(std::isfinite(measure->GetAdvances()[i]) &&
                std::isfinite(measure->GetOffsets()[i].advanceOffset) &&
                std::isfinite(measure->GetOffsets()[i].ascenderOffset),
            "a run value that is not finite");
  }

  Graphics::GlyphRunInfo info;
  tq_vector<Graphics::GlyphItem> items;
  measure->GetGlyphItems(glyphs, nullptr, items, info);
  size_t itemText = 0;
  for (const Graphics::GlyphItem& item : items) {
    Check(std::isfinite(item.adjustment) && std::isfinite(item.width) && std::isfinite(item.offsetX) &&
              std::isfinite(item.offsetY),
          "an item value that is not finite");
    itemText += item.text.size();
  }
  Check(itemText <= unicode.size(), "items take more text than there is");
  Check(std::isfinite(info.originX) && std::isfinite(info.originY), "an origin that is not finite");
  return 0;
}
