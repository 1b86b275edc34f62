#pragma once
// The text layout of a plain or rich-text control: the laid-out text in the control's box, its
// caret cells, hit tests and navigation, and whether the text overflows the box.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/controls/control.h"
#include "platform/com/com_base.h"
#include "platform/dwrite/dwrite.h"

namespace TQ {
namespace Viewer {
class IViewerConfig;
}
namespace XHTML {
class IRichTextStyle;
}

namespace Graphics {

class CTextBlock final : public CRefCounter<Controls::ITextLayout> {
 public:
  CTextBlock(Viewer::IViewerConfig* config, bool multiline, int32_t alignment);

  int32_t GetType() const override { return 1; }
  int32_t Update() override { return 0; }
  bool SetRichText(XHTML::IRichText* text, bool applyDpi) override;
  bool SetText(const WString& text, double* scale) override;
  void Setup(const tq_rect& box, double sizeFactor, const char16_t* family, double* lineSpacing,
             double* baseline) override;
  void GetCaretRect(int32_t index, tq_rect& cell, bool& rightEdge) override;
  bool UsesContentLayout() override { return false; }
  tq_rect* GetBox() override { return &m_box; }
  void SetBox(const tq_rect& box) override { m_box = box; }
  WString* GetText() override { return &m_text; }
  IDWriteTextLayout* GetDWriteLayout() override { return m_layout.Get(); }
  int32_t HitTest(double x, double y, bool advance) override;
  int32_t Navigate(int32_t index, int32_t direction) override;
  bool IsInside(double x, double y) override;
  tq_size GetSize() override;
  bool IsMultiline() override { return m_multiline; }
  void SetMultiline(bool multiline) override { m_multiline = multiline; }
  bool IsRich() override { return m_rich; }
  void SetAlignment(int32_t alignment) override { m_alignment = alignment; }
  double GetLineHeight() override;
  void SetMatrix(const tq_matrix&) override {}
  void GetMatrix(tq_matrix&) override {}
  void InsertText(int32_t, const char16_t*, int32_t) override {}
  void DeleteText(int32_t, int32_t) override {}
  Graphics::IRegion* GetRangeShape(int32_t, int32_t) override { return nullptr; }

  double GetSizeFactor() const { return m_sizeFactor; }
  double GetFontSize() const { return m_fontSize; }
  double GetLineSpacing() const { return m_lineSpacing; }
  bool IsRightToLeft() const { return m_rightToLeft; }

 private:
  ~CTextBlock() override;

  // The format of plain text (family resolved through the application's fonts) at `pixels`.
  TComPtr<IDWriteTextFormat> PlainFormat(double pixels, uint32_t descriptor);
  void LoadLineSpacing(const WString& family, uint32_t descriptor);
  void ApplyParagraph(IDWriteTextFormat* format, bool centreVertically);
  // Lays the text out with `format` and answers whether it overflows the box.
  bool LayOut(IDWriteTextFormat* format, bool unlimitedHeight);
  void ApplyStyle(XHTML::IRichTextStyle* style, uint32_t mask, uint32_t start, uint32_t length,
                  bool applyDpi);
  WString ResolveRichFamily(XHTML::IRichTextStyle* style);

  tq_rect m_box{0, 0, 0, 0};
  double m_sizeFactor = 12.0;
  bool m_multiline = false;
  WString m_text;
  int32_t m_alignment = 0;
  TComPtr<IDWriteTextLayout> m_layout;
  Viewer::IViewerConfig* m_config = nullptr;
  DWRITE_TEXT_METRICS m_metrics{};
  double m_dpiScale = 96.0 / 72;
  WString m_family;
  bool m_rich = false;
  int32_t m_acceptedLines = -1;
  double m_lineSpacing = 0;
  double m_baseline = 0;
  double m_fontSize = 0;
  bool m_rightToLeft = false;
};

// The text with carriage returns made line feeds (a carriage return before a line feed goes).
WString NormaliseLineBreaks(const char16_t* text, size_t length);

}  // namespace Graphics
}  // namespace TQ
