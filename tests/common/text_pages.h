/*
 * Serves page texts held in memory through the document provider interface, so code that reads
 * text regions or replaces text can run without a real document. GetTextRegions rebuilds the
 * squares and the string from m_pages on each call, and ReplaceText edits those same strings, so a
 * region taken before a replacement does not show it. Drawing, links, labels and conversion answer
 * with false, null or nothing. Tests steer the object through its public fields between calls.
 */
#pragma once
// A viewable document of given page texts for tests and fuzzers of what reads pages through a
// provider: character k of a page is the unit square at x = k, and a replacement edits the text
// the way a document would.

#include <string>
#include <utility>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/regions/region.h"

namespace TQ::Testing {

class CTextPages final : public Viewer::CBaseDocumentProvider {
 public:
  explicit CTextPages(std::vector<std::u16string> pages) : m_pages(std::move(pages)) {}

  std::vector<std::u16string> m_pages;
  // While set, ReplaceText returns false before it touches the text or the pending extra edits.
  bool m_refuse = false;
  // The next replacement also changes the text this way (position, characters removed, added).
  struct Edit {
    size_t at = 0, count = 0;
    std::u16string text;
  };
  // Applied in order after the main replacement and to the same page, so each position counts in
  // the text as the earlier edits left it. A successful ReplaceText empties the list, a refused
  // one keeps it.
  std::vector<Edit> m_extraEdits;

  double GetResolution() override { return 144; }
  uint32_t GetPageCount() override { return static_cast<uint32_t>(m_pages.size()); }
  void GetPageBox(uint32_t, double& width, double& height) override { width = height = 100; }
  bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override {
    return false;
  }
  IBaseDocument* GetDocument() override { return nullptr; }
  IBaseDocument* AttachObserver(IRefObject*) override { return nullptr; }
  void GetPageLabel(WString&, uint32_t) override {}
  void GetPageMatrix(uint32_t, tq_matrix& matrix, int32_t, double resolution, double zoom, double,
                     double) override {
    // Just the two scale terms are written, the rest stays as the caller passed it: resolution 144
    // at zoom 1 gives 144 / 72 = 2.
    matrix.a = matrix.d = resolution / 72 * zoom;
  }
  bool DrawPage(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t, uint32_t) override {
    return false;
  }
  void GetPageText(WString&, uint32_t, uint32_t) override {}
  IRefObject* GetTextRegions(uint32_t index, uint32_t) override {
    if (index >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
    const std::u16string& text = m_pages[index];
    ISmartPtr<Graphics::IRegion> quads(CApp::Instance()->GetFactory()->CreateRegion().Get());
    for (size_t k = 0; k < text.size(); ++k) {
      const double x = static_cast<double>(k);
      // The corners run row by row, not around the square: for k = 3 they are (3,0), (4,0), (3,1),
      // (4,1).
      quads->Add(tq_quad{{{x, 0}, {x + 1, 0}, {x, 1}, {x + 1, 1}}});
    }
    return MakeRef<Content::CTextRegion>(quads.Get(), text).Detach();
  }
  bool ExtractText(uint32_t, uint32_t, uint32_t, WString&) override { return false; }
  IRefObject* HitTestLink(double, double, uint32_t, IRefObject*) override { return nullptr; }
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx*, uint32_t) override { return nullptr; }
  IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { return nullptr; }
  bool ReplaceText(uint32_t index, uint32_t first, uint32_t end, const char16_t* replacement, uint32_t,
                   int32_t) override {
    // The range is half open: on a page of 5 characters first = end = 5 appends, while end = 6 is
    // refused.
    if (m_refuse || index >= m_pages.size() || end < first || end > m_pages[index].size()) return false;
    // The replacement is read up to its terminating zero, so it must not be null.
    m_pages[index].replace(first, end - first, replacement);
    for (const Edit& edit : m_extraEdits) m_pages[index].replace(edit.at, edit.count, edit.text);
    m_extraEdits.clear();
    return true;
  }
  bool CompactPage(uint32_t) override { return false; }
  IRefObject* GetExtension() override { return nullptr; }

 private:
  ~CTextPages() override = default;
};

}  // namespace TQ::Testing
