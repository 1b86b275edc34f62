/*
 * Builds text layouts through the DirectWrite interfaces and reads their metrics back as vectors.
 * MakeLayout gets a factory, then a format, then the layout, and Lines and ClusterMetrics ask that
 * layout for a count before they fetch the entries. FromUtf8 turns byte strings into the UTF-16
 * that MakeLayout takes.
 */
#pragma once
// Layouts of the text stand-in made the way the engine makes them, for the layout tests.

#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"

namespace TQ::Testing {

inline TComPtr<IDWriteFactory> Factory() {
  TComPtr<IDWriteFactory> factory;
  DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                      reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf()));
  return factory;
}

// The result is null when the factory or the format cannot be made. The default height is so large
// that only the width shapes the lines.
inline TComPtr<IDWriteTextLayout> MakeLayout(const std::u16string& text, float width,
                                             const char16_t* family = u"Liberation Sans", float size = 12,
                                             float height = 1e6f) {
  TComPtr<IDWriteFactory> factory = Factory();
  TComPtr<IDWriteTextFormat> format;
  TComPtr<IDWriteTextLayout> layout;
  if (!factory || FAILED(factory->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                   DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size,
                                                   u"en-us", format.ReleaseAndGetAddressOf())))
    return layout;
  factory->CreateTextLayout(text.data(), static_cast<uint32_t>(text.size()), format.Get(), width, height,
                            layout.ReleaseAndGetAddressOf());
  return layout;
}

inline std::vector<DWRITE_LINE_METRICS> Lines(IDWriteTextLayout* layout) {
  uint32_t count = 0;
  layout->GetLineMetrics(nullptr, 0, &count);
  std::vector<DWRITE_LINE_METRICS> lines(count);
  if (count) layout->GetLineMetrics(lines.data(), count, &count);
  return lines;
}

inline std::vector<DWRITE_CLUSTER_METRICS> ClusterMetrics(IDWriteTextLayout* layout) {
  uint32_t count = 0;
  layout->GetClusterMetrics(nullptr, 0, &count);
  std::vector<DWRITE_CLUSTER_METRICS> clusters(count);
  if (count) layout->GetClusterMetrics(clusters.data(), count, &count);
  return clusters;
}

inline std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t c = static_cast<unsigned char>(text[i++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Drops the length marker of the lead byte: 0xC3 has one byte to follow, so the mask is 0x1F
    // and 3 remains; with 0xA4 after it that gives 0xE4.
    if (extra) c &= 0x3F >> extra;
    for (; extra > 0 && i < text.size(); --extra)
      c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    // Code points past 0xFFFF take two units: 0x1F600 becomes 0xD83D 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace TQ::Testing
