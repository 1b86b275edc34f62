#pragma once
// The text layout engine behind the factory's text formats, layouts and ellipsis signs. The
// factory hands the calls on to these functions; the layout objects live in their own sources.

#include "platform/dwrite/dwrite.h"

namespace TQ::Platform::DWrite {

// Collection null: the system collection of the factory.
HRESULT CreateTextFormat(IDWriteFactory* factory, const char16_t* fontFamilyName,
                         IDWriteFontCollection* fontCollection, DWRITE_FONT_WEIGHT fontWeight,
                         DWRITE_FONT_STYLE fontStyle, DWRITE_FONT_STRETCH fontStretch, float fontSize,
                         const char16_t* localeName, IDWriteTextFormat** textFormat);
HRESULT CreateTextLayout(IDWriteFactory* factory, const char16_t* string, uint32_t stringLength,
                         IDWriteTextFormat* textFormat, float maxWidth, float maxHeight,
                         IDWriteTextLayout** textLayout);
HRESULT CreateEllipsisTrimmingSign(IDWriteFactory* factory, IDWriteTextFormat* textFormat,
                                   IDWriteInlineObject** trimmingSign);

}  // namespace TQ::Platform::DWrite
