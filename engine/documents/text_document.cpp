/*
 * Stores a default character style and hands it to an inner rich-text document that does the real
 * work. Setting a font or colour only changes the stored fields. A load copies them into the inner
 * document's settings, so pages already laid out keep their look until the next load. Views,
 * searches and printing go to the inner document, which the first load creates and later loads
 * reuse.
 */
#include "engine/documents/text_document.h"

#include "engine/documents/rich_text_document.h"
#include "engine/foundation/errors.h"
#include "engine/xhtml/import_props.h"

namespace TQ {

namespace {

// The layout options a text document gives its inner document.
constexpr uint32_t kInnerLayoutOptions = 0xF000;
constexpr double kLeastContent = 16;

}  // namespace

CTextDocument::CTextDocument() { m_color.tag = ColorTagRGBFloat; }

CTextDocument::~CTextDocument() = default;

XHTML::CRichTextDocument& CTextDocument::Inner() {
  if (!m_inner) ThrowEngineError(ErrorInvalidUse);
  return *m_inner;
}

Viewer::IViewableDocument* CTextDocument::CreateViewable() { return Inner().CreateViewable(); }
CSearchProvider* CTextDocument::CreateSearchProvider() { return Inner().CreateSearchProvider(); }
CPrintProvider* CTextDocument::CreatePrintProvider() { return Inner().CreatePrintProvider(); }

void CTextDocument::Close() {
  // The inner document is kept, so after a close the forwarding methods still reach it instead of
  // raising ErrorInvalidUse.
  if (m_inner) m_inner->Close();
}

void CTextDocument::SetFont(const char16_t* name, int32_t weight, int32_t style, double size,
                            int32_t stretch) {
  if (name && *name) m_fontName = name;
  if (weight < 50 || weight > 1000) weight = 400;
  if (stretch < 1 || stretch > 9) stretch = 5;
  // Weight is kept in steps of 50, so 430 is stored as 8 and comes back as 400. Weight 400,
  // stretch 5 and slant 0 give 0x508, the initial value.
  m_style = ((static_cast<uint32_t>(style) & 3) << 12) | ((static_cast<uint32_t>(stretch) & 15) << 8) |
            (static_cast<uint32_t>(weight / 50) & 255);
  m_fontSize = size;
}

void CTextDocument::SetTextColor(const ColorRecord& color) { ColorToRGB(m_color, &color); }

void CTextDocument::Load(IStream* stream, const XHTML::PageLayout& layout, bool markup, uint32_t codePage) {
  // Margins whose sum is negative would make the content wider than the page, which the last two
  // tests below refuse.
  const double width = layout.width - layout.left - layout.right;
  const double height = layout.height - layout.top - layout.bottom;
  // Written so that NaN fails every test.
  if (!stream || !(width > kLeastContent) || !(height > kLeastContent) || !(width <= layout.width) ||
      !(height <= layout.height)) {
    ThrowEngineError(ErrorInvalidParam);
  }
  // The checks come first, so a refused call leaves the present pages alone.
  if (m_inner) {
    m_inner->Close();
  } else {
    m_inner = MakeRef<XHTML::CRichTextDocument>();
    m_inner->SetLayoutOptions(kInnerLayoutOptions);
  }
  XHTML::CImportProps& settings = m_inner->GetSettings();
  settings.SetFontName(m_fontName.c_str());
  settings.SetFontSize(m_fontSize);
  settings.SetWeight(static_cast<int32_t>(m_style & 0xFF) * 50);
  // Either slant bit counts, so oblique text is set as italic too.
  settings.SetItalic((m_style & 0x3000) != 0);
  settings.SetStretch(static_cast<int32_t>((m_style >> 8) & 0xF));
  settings.SetColor(m_color);
  m_inner->SetPageLayout(layout, -1);
  if (markup) {
    m_inner->LoadMarkup(stream, 0);
  } else {
    m_inner->LoadText(stream, codePage, 1);
  }
}

}  // namespace TQ
