#include "engine/documents/rich_text_document.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/import_provider.h"
#include "engine/xhtml/layout/text_layout.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ::XHTML {
namespace {

constexpr uint32_t kSniffBytes = 16;
constexpr uint32_t kThumbnailMin = 16;
constexpr uint32_t kThumbnailMax = 1024;
constexpr double kUnlimited = 100000;

ColorRecord TransparentBlack() {
  ColorRecord color{};
  color.tag = ColorTagRGBAFloat;
  return color;
}

void LogPages(uint32_t before, uint32_t after) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5))
    LogLine(log) << "TQ: XHTML pages: " << before << " + " << (after - before) << "\n";
}

// A text with a byte-order mark is read in the code page the mark names, whatever the caller
// assumed: decoded in another one it would come out as noise.
uint32_t TextCodePage(IStream* stream, uint32_t codePage) {
  uint8_t head[3] = {};
  stream->Rewind();
  const uint32_t count = stream->Read(head, sizeof head);
  stream->Rewind();
  const uint32_t marked = DetectBOMCodePage(head, count);
  return marked ? marked : codePage;
}

}  // namespace

CRichTextDocument::CRichTextDocument() : m_props(CImportProps::Create()) {
  m_background.tag = ColorTagRGBAFloat;
  for (int i = 0; i < 3; ++i) m_background.SetFloat(i, 1.0f);
  m_background.SetFloat(3, 0.0f);
  Close();
}

CRichTextDocument::~CRichTextDocument() {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4))
    LogLine(log) << "TQ: Release XHTML doc\n";
}

Viewer::IViewableDocument* CRichTextDocument::CreateViewable() { return m_store->CreateViewable(); }
CSearchProvider* CRichTextDocument::CreateSearchProvider() { return m_store->CreateSearchProvider(); }
CPrintProvider* CRichTextDocument::CreatePrintProvider() { return m_store->CreatePrintProvider(); }

void CRichTextDocument::Close() {
  EnableImportProvider(false);
  m_store = MakeRef<Content::CRCDocProvider>(this);
  ISmartPtr<CImportProps> defaults = CImportProps::Create();
  *m_props = static_cast<const CImportProps&>(*defaults);
}

uint32_t CRichTextDocument::GetPageCount() { return m_store->GetPageCount(); }
ISmartPtr<Content::CRCOutline> CRichTextDocument::GetOutlineRoot() { return m_store->GetOutlineRoot(); }
ISmartPtr<Content::CRCOutline> CRichTextDocument::FindOutlineItem(uint32_t page) {
  return m_store->FindOutlineItem(page);
}
void CRichTextDocument::ResolveLinks() { m_store->ResolveLinks(); }
ISmartPtr<Graphics::IBitmapDataEx> CRichTextDocument::RenderPages(const ColorRecord& background,
                                                                  double resolution, uint32_t first,
                                                                  uint32_t last) {
  return m_store->RenderPages(background, resolution, first, last);
}
ISmartPtr<IStr> CRichTextDocument::GetText(uint32_t first, uint32_t last) {
  return m_store->GetText(first, last);
}
void CRichTextDocument::DeletePage(uint32_t page) { m_store->DeletePage(page); }

ISmartPtr<IRichTextStyleEx> CRichTextDocument::GetImportProps() {
  if (m_import) ThrowEngineError(ErrorInvalidUse);
  return ISmartPtr<IRichTextStyleEx>(m_props.Get());
}

void CRichTextDocument::SetPageLayout(const PageLayout& layout, double columnGap) {
  m_props->SetPageLayout(layout, columnGap);
}

void CRichTextDocument::SetBackgroundColor(const ColorRecord& color) {
  ColorToRGBAFloat(m_background, &color);
}

void CRichTextDocument::SetLoader(ILoadProvider* loader) {
  if (m_import)
    m_import->SetWrappedLoader(loader);
  else
    m_loader = loader;
}

bool CRichTextDocument::StreamContainsText(IStream* stream, const char16_t* text, uint32_t codePage,
                                           uint32_t flags) {
  if (!stream || !text || !*text) ThrowEngineError(ErrorInvalidParam);
  WString content = ReadStreamAsWString(stream, codePage);
  for (char16_t& c : content)
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  WString collapsed;
  collapsed.reserve(content.size());
  for (char16_t c : content)
    if (c != u' ' || collapsed.empty() || collapsed.back() != u' ') collapsed.push_back(c);
  return CSearchProvider::TextContainsMatch(collapsed, WString(text), flags);
}

void CRichTextDocument::CheckTypedLoad(IStream* stream) {
  if (m_import) ThrowEngineError(ErrorInvalidUse);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
}

template <class Work>
void CRichTextDocument::WithResolution(uint32_t resolution, Work&& work) {
  const uint32_t previous = m_props->GetResolution();
  m_props->SetResolution(resolution);
  try {
    work();
  } catch (...) {
    m_props->SetResolution(previous);
    throw;
  }
  m_props->SetResolution(previous);
}

void CRichTextDocument::LoadText(IStream* stream, uint32_t codePage, uint32_t importFlags) {
  CheckTypedLoad(stream);
  m_textCodePage = codePage;
  Load(stream, importFlags, SourcePlainText);
}

void CRichTextDocument::LoadImage(IStream* stream, uint32_t resolution, uint32_t importFlags) {
  CheckTypedLoad(stream);
  WithResolution(resolution, [&] { Load(stream, importFlags, SourceRaster); });
}

void CRichTextDocument::LoadMarkup(IStream* stream, uint32_t importFlags) {
  CheckTypedLoad(stream);
  Load(stream, importFlags, SourceMarkup);
}

void CRichTextDocument::LoadSvg(IStream* stream, uint32_t resolution, uint32_t importFlags) {
  CheckTypedLoad(stream);
  WithResolution(resolution, [&] { Load(stream, importFlags, SourceSvg); });
}

void CRichTextDocument::LoadMathML(IStream* stream, uint32_t resolution, const char16_t* text,
                                   uint32_t codePage, uint32_t importFlags) {
  CheckTypedLoad(stream);
  m_mathText = text ? text : u"";
  m_textCodePage = codePage;
  WithResolution(resolution, [&] { Load(stream, importFlags, SourceMathML); });
}

uint32_t CRichTextDocument::DetectSourceKind(const uint8_t* bytes, size_t count) {
  if (!bytes || count < kSniffBytes) return SourceDetect;
  // Text in UTF-16 has zero bytes all through it; its mark says what it is.
  if (DetectBOMCodePage(bytes, count) != 0) return SourceMarkup;
  for (size_t i = 0; i < kSniffBytes; ++i)
    if (bytes[i] <= 8) return SourceRaster;
  return SourceMarkup;
}

void CRichTextDocument::LoadPlainText(IStream* stream) {
  const uint32_t codePage = TextCodePage(stream, m_textCodePage);
  const WString text = NormalizeLineBreaksToCR(ReadStreamAsWString(stream, codePage));
  CTextLayouter layouter(m_background, m_store.Get());
  ImportPlainText(layouter, text, *m_props, m_loader);
}

void CRichTextDocument::Load(IStream* stream, uint32_t importFlags, uint32_t kind) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  const uint32_t before = m_store->GetPageCount();
  m_props->SetFlags(importFlags);
  if (kind == SourceDetect) {
    uint8_t head[kSniffBytes] = {};
    stream->Rewind();
    uint32_t count = 0;
    while (count < kSniffBytes) {
      const uint32_t read = stream->Read(head + count, kSniffBytes - count);
      if (read == 0) break;
      count += read;
    }
    stream->Rewind();
    kind = DetectSourceKind(head, count);
  }
  switch (kind) {
    case SourceMarkup: {
      CXHTMLLayouter layouter(m_background, m_store.Get(), m_layoutOptions);
      layouter.LayoutMarkup(stream, *m_props, m_loader);
      break;
    }
    case SourcePlainText:
      LoadPlainText(stream);
      break;
    case SourceRaster: {
      CXHTMLLayouter layouter(m_background, m_store.Get(), 0);
      layouter.LayoutImage(stream, *m_props, m_loader);
      break;
    }
    case SourceSvg: {
      CXHTMLLayouter layouter(m_background, m_store.Get(), 0);
      layouter.LayoutSvg(stream, *m_props, m_loader);
      break;
    }
    case SourceMathML: {
      // Kept for the layout of formulas; nothing of it is drawn yet.
      CXHTMLLayouter layouter(m_background, m_store.Get(), 0);
      layouter.SetCallback(*m_props, m_loader);
      break;
    }
    case SourceFictionBook: {
      CXHTMLLayouter layouter(m_background, m_store.Get(), CreateFictionBook);
      layouter.LayoutFB2(stream, *m_props, m_loader);
      break;
    }
    default:
      break;
  }
  LogPages(before, m_store->GetPageCount());
}

void CRichTextDocument::RegisterDocumentName(const char16_t* name, const char16_t* path) {
  m_store->RegisterDocumentName(name, path);
}

void CRichTextDocument::SetInfo(const char16_t* key, const char16_t* value) {
  if (!key || !value || !*value) return;
  m_store->SetDocumentInfo(key, value);
}

ISmartPtr<Content::IRichContentEx> CRichTextDocument::CreateRichTextContent(IRichTextEx* text, double width,
                                                                            uint32_t importFlags) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  if (text->GetLength() == 0) return nullptr;
  auto* rich = dynamic_cast<CXHTMLText*>(text);
  if (!rich) ThrowEngineError(ErrorInvalidParam);
  XML::Document document;
  WString defaultStyle;
  rich->SaveXhtml(document, defaultStyle);

  ISmartPtr<CImportProps> props = CImportProps::Create();
  const PageLayout layout{0, 0, 0, 0, width < 1 ? kUnlimited : width, kUnlimited};
  props->SetPageLayout(layout, -1);
  props->SetFlags(importFlags);
  double lineHeightBefore = 0;
  props->GetLineHeight(lineHeightBefore);
  props->ParseCss(defaultStyle);
  double lineHeight = 0;
  props->GetLineHeight(lineHeight);
  if (std::fabs(lineHeight - lineHeightBefore) < 0.001) {
    // No line height of its own: the font's, ascent to descent and the gap between lines.
    ISmartPtr<IStr> name = props->GetFontName();
    const WString family(name ? name->GetView() : std::u16string_view());
    const uint32_t key = (static_cast<uint32_t>(props->GetWeight() / 50) & 0xFF) |
                         ((static_cast<uint32_t>(props->GetStretch()) & 0xF) << 8) |
                         (props->IsItalic() ? 0x2000u : 0u);
    ISmartPtr<Graphics::IFontMetrics> metrics;
    if (!family.empty()) {
      try {
        metrics = Graphics::CreateFontMetrics(family.c_str(), key);
      } catch (const IException&) {
        metrics.Reset();
      }
    }
    if (metrics && metrics->IsValid())
      props->SetLineHeight(metrics->GetAscent() + metrics->GetDescent() + metrics->GetLineGap());
    else
      props->SetLineHeight(1);
  }
  CXHTMLLayouter layouter(TransparentBlack(), m_store.Get(), m_layoutOptions);
  layouter.GetCssManager().AddStyleText("body {margin:0pt}");
  return layouter.LayoutXmlFragment(document.GetRoot(), *props, m_loader);
}

ISmartPtr<Graphics::IBitmapDataEx> CRichTextDocument::CreateThumbnail(uint32_t page, uint32_t size) {
  size = std::clamp(size, kThumbnailMin, kThumbnailMax);
  ISmartPtr<Content::IRichContentEx> content = m_store->GetPageContent(page);
  tq_rect box;
  content->GetPageBox(box);
  double scale = 1;
  if (box.width > 0 && box.height > 0) scale = std::min(size / box.width, size / box.height);
  ColorRecord white{};
  white.tag = ColorTagRGBA8;
  for (int i = 0; i < 4; ++i) white.data[i] = 255;
  return m_store->RenderPage(page, white, tq_matrix::MakeScale(scale, scale));
}

bool CRichTextDocument::IsTwoColumnLayout() { return m_props->HasTwoColumns(); }

IImportProvider* CRichTextDocument::EnableImportProvider(bool on) {
  if (!on) {
    if (m_import) {
      m_loader = m_import->GetWrappedLoader();
      m_import.reset();
    }
    return nullptr;
  }
  if (!m_import) {
    m_import = std::make_unique<CImportProvider>(*this, m_loader);
    m_loader = m_import.get();
  }
  return m_import.get();
}

}  // namespace TQ::XHTML
