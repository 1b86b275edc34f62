/*
 * Fails all three creation calls the same way: the caller's result pointer is set to null,
 * E_NOTIMPL is returned, and the other arguments are ignored.
 */
#include "platform/dwrite/text_layout.h"

// Text formats and layouts are not available yet.

namespace TQ::Platform::DWrite {

HRESULT CreateTextFormat(IDWriteFactory*, const char16_t*, IDWriteFontCollection*, DWRITE_FONT_WEIGHT,
                         DWRITE_FONT_STYLE, DWRITE_FONT_STRETCH, float, const char16_t*,
                         IDWriteTextFormat** textFormat) {
  // Cleared before failing, so a caller that tests the pointer instead of the HRESULT finds null,
  // not a stale value; a null textFormat still gives E_NOTIMPL.
  if (textFormat) *textFormat = nullptr;
  return E_NOTIMPL;
}

// Takes no reference on the format passed in, so the caller's count stays as it was.
HRESULT CreateTextLayout(IDWriteFactory*, const char16_t*, uint32_t, IDWriteTextFormat*, float, float,
                         IDWriteTextLayout** textLayout) {
  if (textLayout) *textLayout = nullptr;
  return E_NOTIMPL;
}

HRESULT CreateEllipsisTrimmingSign(IDWriteFactory*, IDWriteTextFormat*, IDWriteInlineObject** trimmingSign) {
  if (trimmingSign) *trimmingSign = nullptr;
  return E_NOTIMPL;
}

}  // namespace TQ::Platform::DWrite
