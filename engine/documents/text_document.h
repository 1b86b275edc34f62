#pragma once
// A document that shows a text file (or, on request, a markup file) as pages: it keeps a default
// character style, and each load lays the stream out through an inner rich-text document set up
// from that style and the page layout given. Showing, searching and printing are the inner
// document's.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
class IStream;
namespace XHTML {
class CRichTextDocument;
struct PageLayout;
}  // namespace XHTML

class ITextDocument : public IBaseDocument {
 public:
  // An empty or null name keeps the font name; a weight outside 50 to 1000 is 400, a stretch
  // outside 1 to 9 is 5; the style is the slant (1 oblique, 2 italic). Used by the next load.
  virtual void SetFont(const char16_t* name, int32_t weight, int32_t style, double size, int32_t stretch) = 0;
  // Replaces the pages by those of the stream laid out in `layout` (margins and page size in
  // points): as markup with `markup`, else as text in `codePage`. ErrorInvalidParam without a
  // stream, or for a content area 16 points or less wide or high, or larger than the page.
  virtual void Load(IStream* stream, const XHTML::PageLayout& layout, bool markup, uint32_t codePage) = 0;
  virtual void SetTextColor(const ColorRecord& color) = 0;

 protected:
  ~ITextDocument() = default;
};

class CTextDocument final : public CRefCounter<CBaseEventDocument<ITextDocument>> {
 public:
  static constexpr int32_t kKind = DocumentKindText;

  CTextDocument();

  int32_t GetType() const override { return kKind; }

  // The inner document's; ErrorInvalidUse before the first load.
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // Drops the pages; the inner document stays for the next load.
  void Close() override;

  void SetFont(const char16_t* name, int32_t weight, int32_t style, double size, int32_t stretch) override;
  void Load(IStream* stream, const XHTML::PageLayout& layout, bool markup, uint32_t codePage) override;
  void SetTextColor(const ColorRecord& color) override;

  // Weight / 50 in bits 0-7, stretch in bits 8-11, slant in bits 12-13.
  uint32_t GetStyleWord() const { return m_style; }
  // Null before the first load; not counted.
  XHTML::CRichTextDocument* GetInnerDocument() const { return m_inner.Get(); }

 private:
  ~CTextDocument() override;

  XHTML::CRichTextDocument& Inner();

  ISmartPtr<XHTML::CRichTextDocument> m_inner;
  WString m_fontName = u"Arial";
  uint32_t m_style = 0x508;
  double m_fontSize = 12.0;
  ColorRecord m_color{};
};

}  // namespace TQ
