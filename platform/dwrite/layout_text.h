#pragma once
// The text layout engine's objects: text formats, laid-out texts and the ellipsis sign.

#include "platform/dwrite/layout_format.h"

namespace TQ::Platform::DWrite {

HRESULT CreateTextFormatObject(IDWriteFactory* factory, const FormatProps& props, IDWriteTextFormat** format);
HRESULT CreateTextLayoutObject(IDWriteFactory* factory, const char16_t* text, uint32_t length,
                               IDWriteTextFormat* format, float maxWidth, float maxHeight,
                               IDWriteTextLayout** layout);
HRESULT CreateEllipsisSignObject(IDWriteFactory* factory, IDWriteTextFormat* format,
                                 IDWriteInlineObject** sign);

// The format properties of any text format (ours or another's).
FormatProps ReadFormat(IDWriteTextFormat* format);

}  // namespace TQ::Platform::DWrite
