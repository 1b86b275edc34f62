/*
 * Lays out a text with DirectWrite and draws it later with Direct2D. Measure turns the style into
 * a text format, builds a layout for the given box, reports its size and keeps it in m_layout;
 * Draw paints that kept layout on the target it is handed. Measure therefore has to succeed before
 * Draw shows anything, and each new Measure replaces the earlier layout.
 */
#include "engine/graphics/d2d/text_drawer.h"

#include <string>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/text_style.h"
#include "engine/os/system_tools.h"
#include "platform/d2d/d2d1.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {

CD2DTextDrawer::~CD2DTextDrawer() = default;

ISmartPtr<CD2DTextDrawer> CreateTextMeasurer() {
  return ISmartPtr<CD2DTextDrawer>::Adopt(new CD2DTextDrawer());
}

bool CD2DTextDrawer::Measure(const char16_t* text, double width, double height, const TextStyle& style,
                             tq_rect& rect) {
  // Dropped first, so that a failed measurement leaves nothing for Draw instead of the previous
  // text.
  m_layout.Reset();
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  IDWriteFactory* factory = library ? library->GetFactory() : nullptr;
  if (!factory) return false;
  const uint32_t weight = (style.flags & TextStyleBold) ? 700 : 400;
  // Weight in steps of 50 sits in the low byte, with the italic bit above it: bold italic gives 14
  // + 1280 + 8192 = 9486.
  const uint32_t packed = weight / 50 + 5 * 256 + ((style.flags & TextStyleItalic) ? 0x2000 : 0);
  double size = style.size;
  TComPtr<IDWriteTextFormat> format;
  if (!library->CreateTextFormat(style.family.c_str(), &size, packed, format.ReleaseAndGetAddressOf()) ||
      !format)
    return false;
  switch (style.alignment) {
    case 0:
      format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
      break;
    case 1:
      format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
      break;
    case 2:
      format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
      break;
    default:
      break;
  }
  if (style.flags & TextStyleEllipsis) {
    TComPtr<IDWriteInlineObject> sign;
    // Without a sign the text is laid out untrimmed; the measurement itself does not fail.
    if (SUCCEEDED(factory->CreateEllipsisTrimmingSign(format.Get(), sign.ReleaseAndGetAddressOf()))) {
      const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
      format->SetTrimming(&trimming, sign.Get());
    }
  }
  if (style.flags & TextStyleNoWrap) format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  const std::u16string_view chars = text ? std::u16string_view(text) : std::u16string_view();
  // The half is added before narrowing, so that a box that rounds down still holds its text.
  const float maxWidth = static_cast<float>(width + 0.5);
  const float maxHeight = static_cast<float>(height);
  if (FAILED(factory->CreateTextLayout(chars.data(), static_cast<uint32_t>(chars.size()), format.Get(),
                                       maxWidth, maxHeight, m_layout.ReleaseAndGetAddressOf())) ||
      !m_layout)
    return false;
  DWRITE_TEXT_METRICS metrics{};
  m_layout->GetMetrics(&metrics);
  rect.width = metrics.widthIncludingTrailingWhitespace;
  rect.height = metrics.height;
  uint32_t count = 0;
  m_layout->GetLineMetrics(nullptr, 0, &count);
  if (count > 0) {
    tq_vector<DWRITE_LINE_METRICS> lines(count);
    if (SUCCEEDED(m_layout->GetLineMetrics(lines.data(), count, &count)) && count > 0)
      rect.y = lines[0].baseline - lines[0].height;
  }
  return true;
}

void CD2DTextDrawer::Draw(ID2D1RenderTarget* target, const tq_point& origin, const ColorRecord& colour) {
  if (!m_layout || !target) return;
  // Bytes become fractions, 51 giving 0.2, and the text is drawn fully opaque.
  const D2D1_COLOR_F fill{colour.data[0] / 255.0f, colour.data[1] / 255.0f, colour.data[2] / 255.0f, 1.0f};
  TComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(target->CreateSolidColorBrush(fill, nullptr, brush.ReleaseAndGetAddressOf())) || !brush) return;
  target->DrawTextLayout(D2D1_POINT_2F{static_cast<float>(origin.x), static_cast<float>(origin.y)},
                         m_layout.Get(), brush.Get(), D2D1_DRAW_TEXT_OPTIONS_NONE);
}

}  // namespace TQ::Graphics
