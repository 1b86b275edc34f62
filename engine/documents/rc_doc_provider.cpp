#include "engine/documents/rc_doc_provider.h"

#include <limits>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/documents/rc_doc_viewable.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/render_bitmap.h"

namespace TQ {
namespace Content {

namespace {

constexpr uint32_t kRightToLeft = 64;
constexpr char16_t kPageNumber = 0xE001;
constexpr char16_t kPageCount = 0xE003;
constexpr char16_t kFirstMacro = 0xE001;
constexpr char16_t kLastMacro = 0xEFFF;

void AppendNumber(WString& text, uint64_t value) {
  if (value == 0) {
    text += u'?';
    return;
  }
  char16_t digits[24];
  int n = 0;
  for (; value; value /= 10) digits[n++] = static_cast<char16_t>(u'0' + value % 10);
  while (n) text += digits[--n];
}

// The leading decimal number of `text` as the C library reads it: blanks, a sign, digits, and
// the long range's end for what does not fit.
int64_t LeadingInteger(const WString& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i] - u'0';
    if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<int64_t>::min() : kMax;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

CRCPage::CRCPage(IRichContentEx* pageContent) : content(pageContent) {}

CRCPage::~CRCPage() = default;

CRCDocProvider::CRCDocProvider(IRCDocExtension* owner)
    : m_owner(owner), m_outline(MakeRef<CRCOutline>(u"")) {}

CRCDocProvider::~CRCDocProvider() {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) LogLine(log) << "TQ: Release rcdoc\n";
  // The pages go before the holder that made their contents.
  m_pages.clear();
  m_holder.Clear();
}

Viewer::IViewableDocument* CRCDocProvider::CreateViewable() {
  return MakeRef<CRCDocViewable>(m_owner).Detach();
}

CSearchProvider* CRCDocProvider::CreateSearchProvider() { return CSearchProvider::CreateFor(this); }
// Printing takes the viewable through its own provider, which arrives with it.
CPrintProvider* CRCDocProvider::CreatePrintProvider() { return CPrintProvider::CreateFor(this, nullptr); }
IDocEvents* CRCDocProvider::GetObserver() { ThrowEngineError(ErrorInvalidUse); }
void CRCDocProvider::SetObserver(IDocEvents*) { ThrowEngineError(ErrorInvalidUse); }
void CRCDocProvider::Close() { ThrowEngineError(ErrorInvalidUse); }

CRCPage& CRCDocProvider::Page(uint32_t page) {
  if (page >= m_pages.size()) ThrowEngineError(ErrorOutOfRange);
  return *m_pages[page];
}

ISmartPtr<IRichContentEx> CRCDocProvider::NewPage(double width, double height, bool rightToLeft) {
  ISmartPtr<IRichContentEx> content = m_holder.AddPage(width, height, rightToLeft ? kRightToLeft : 0);
  m_pages.push_back(MakeRef<CRCPage>(content.Get()));
  return content;
}

ISmartPtr<IRichContentEx> CRCDocProvider::AddPageContent(IRefObject* content, uint32_t formatFlags) {
  return m_holder.AddPageFrom(m_holder.GetDocument(), content, formatFlags);
}

ISmartPtr<IRichContentEx> CRCDocProvider::GetPageContent(uint32_t page) { return Page(page).content; }

const WString& CRCDocProvider::GetPageName(uint32_t page) { return Page(page).name; }

void CRCDocProvider::SetPageName(uint32_t page, const char16_t* name) { Page(page).name = name ? name : u""; }

const tq_vector<ISmartPtr<Viewer::IHotSpot>>& CRCDocProvider::GetPageLinks(uint32_t page) {
  return Page(page).links;
}

void CRCDocProvider::AddBookmark(const char16_t* name, uint32_t page, const tq_point& point) {
  m_bookmarks.try_emplace(WString(name ? name : u""),
                          MakeRef<CRCBookmark>(static_cast<int32_t>(page), point));
}

void CRCDocProvider::AddExtLink(const tq_rect& rect, const char16_t* target) {
  if (m_pages.empty()) ThrowEngineError(ErrorInvalidUse);
  m_pages.back()->links.push_back(MakeRef<CRCExtLink>(rect, target));
}

void CRCDocProvider::AddExtLink(uint32_t page, const tq_rect& rect, const char16_t* target) {
  Page(page).links.push_back(MakeRef<CRCExtLink>(rect, target));
}

void CRCDocProvider::RemovePageLink(uint32_t page, Viewer::IHotSpot* link) {
  auto& links = Page(page).links;
  for (auto it = links.begin(); it != links.end(); ++it) {
    if (it->Get() == link) {
      links.erase(it);
      return;
    }
  }
}

void CRCDocProvider::AddAnchorReference(const char16_t* documentName, uint32_t offset,
                                        const char16_t* anchor) {
  m_anchors[WString(documentName ? documentName : u"")].emplace_back(offset, WString(anchor ? anchor : u""));
}

void CRCDocProvider::RegisterDocumentName(const char16_t* name, const char16_t* path) {
  m_documentNames[WString(path ? path : u"")] = name ? name : u"";
}

void CRCDocProvider::SetDocumentInfo(const char16_t* key, const char16_t* value) {
  m_info[WString(key ? key : u"")] = value ? value : u"";
}

WString CRCDocProvider::TranslateAnchor(const WString& documentName, const WString& anchor) {
  auto found = m_anchors.find(documentName);
  if (found == m_anchors.end() || found->second.empty()) return WString();
  const AnchorList& pairs = found->second;
  const int64_t offset = LeadingInteger(anchor);
  for (size_t i = 1; i < pairs.size(); ++i) {
    if (int64_t{pairs[i].first} >= offset) return pairs[i].second;
  }
  return pairs.front().second;
}

bool CRCDocProvider::ResolveLink(Viewer::IHotSpot* link, int32_t& page, WString& name, tq_point& point) {
  page = -1;
  auto* ext = dynamic_cast<CRCExtLink*>(link);
  if (!ext) return true;
  const WString& target = ext->GetTargetText();
  const size_t hash = target.find(u'#');
  WString file = target.substr(0, hash);
  WString anchor = hash == WString::npos ? WString() : target.substr(hash + 1);
  if (!file.empty()) {
    auto known = m_documentNames.find(file);
    if (known == m_documentNames.end()) return false;
    file = known->second;
  } else {
    if (anchor.empty()) return false;
    file = std::move(anchor);
    anchor.clear();
  }
  if (!anchor.empty() && !m_anchors.empty()) anchor = TranslateAnchor(file, anchor);
  WString key = anchor.empty() ? file : file + u"#" + anchor;
  auto bookmark = m_bookmarks.find(key);
  if (bookmark == m_bookmarks.end() && !anchor.empty()) {
    key = file;
    bookmark = m_bookmarks.find(key);
  }
  if (bookmark == m_bookmarks.end()) return false;
  page = bookmark->second->page;
  point = bookmark->second->point;
  name = std::move(key);
  return true;
}

bool CRCDocProvider::ResolveOutline(CRCOutline& item) {
  if (Viewer::IHotSpot* link = item.GetLink()) {
    int32_t page = -1;
    WString name;
    tq_point point(0, 0);
    if (!ResolveLink(link, page, name, point)) return false;
    if (page != -1) item.SetLocalTarget(page, point, name.c_str());
  }
  for (uint32_t i = 0; i < item.GetChildCount();) {
    if (ResolveOutline(*item.GetChild(i))) {
      ++i;
    } else {
      item.RemoveChild(i);
    }
  }
  return item.GetLink() || item.GetChildCount() > 0;
}

void CRCDocProvider::ResolveLinks() {
  for (ISmartPtr<CRCPage>& page : m_pages) {
    for (ISmartPtr<Viewer::IHotSpot>& link : page->links) {
      int32_t target = -1;
      WString name;
      tq_point point(0, 0);
      if (!ResolveLink(link.Get(), target, name, point) || target == -1) continue;
      link = MakeRef<CRCLocalLink>(*GetRCLinkRect(link.Get()), name.c_str(), target, point);
    }
  }
  ResolveOutline(*m_outline);
}

ISmartPtr<CRCOutline> CRCDocProvider::FindOutlineItem(uint32_t page) {
  if (page >= m_pages.size()) ThrowEngineError(ErrorInvalidParam);
  const int64_t wanted = page;
  ISmartPtr<CRCOutline> best;
  int64_t distance = std::numeric_limits<int64_t>::max();
  // Depth first, with an explicit stack: imported outlines may nest deeply.
  tq_vector<ISmartPtr<CRCOutline>> stack{m_outline};
  while (!stack.empty()) {
    ISmartPtr<CRCOutline> item = std::move(stack.back());
    stack.pop_back();
    if (item->IsLocalLink()) {
      const int64_t target = item->GetTargetPage();
      if (target == wanted) return item;
      if (target < wanted && wanted - target < distance) {
        distance = wanted - target;
        best = item;
      }
    }
    for (uint32_t i = item->GetChildCount(); i > 0; --i) stack.push_back(item->GetChild(i - 1));
  }
  return best;
}

bool CRCDocProvider::ExpandAutoText(IAutoTextMacro* macro) {
  if (!macro) ThrowEngineError(ErrorInvalidParam);
  const char16_t* pattern = macro->GetPattern();
  WString text;
  bool met = false;
  bool known = true;
  for (const char16_t* c = pattern ? pattern : u""; *c; ++c) {
    if (*c < kFirstMacro || *c > kLastMacro) {
      text += *c;
      continue;
    }
    met = true;
    if (*c == kPageNumber) {
      AppendNumber(text, static_cast<uint64_t>(int64_t{macro->GetPageIndex()} + 1));
    } else if (*c == kPageCount) {
      AppendNumber(text, m_pages.size());
    } else {
      text += u'?';
      known = false;
    }
  }
  if (met) macro->SetResult(text.c_str());
  return met && known;
}

uint32_t CRCDocProvider::CheckedLast(uint32_t first, uint32_t last) {
  if (first >= m_pages.size() || last < first) ThrowEngineError(ErrorOutOfRange);
  return std::min<uint32_t>(last, static_cast<uint32_t>(m_pages.size() - 1));
}

ISmartPtr<Graphics::IBitmapDataEx> CRCDocProvider::RenderPage(uint32_t page, const ColorRecord& background,
                                                              const tq_matrix& matrix) {
  ISmartPtr<IRichContentEx> content = Page(page).content;
  tq_rect box;
  content->GetBounds(matrix, box);
  uint32_t width = 0, height = 0;
  // Refuses what the pixel budget does not allow before any pixel exists.
  PDF::BitmapExtent(box, width, height);
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  const uint8_t alpha = PDF::BackgroundAlpha(background);
  context->BeginDraw();
  context->Clear(background, true, alpha / 255.0);
  context->EndDraw();
  tq_rect clip;
  content->GetPageBox(clip);
  if (context->StartRendering(context->CreateRichContentRenderer(content.Get()), &matrix, &clip, 0)) {
    while (context->RenderStep(false)) {
    }
  }
  return ISmartPtr<Graphics::IBitmapDataEx>::Adopt(PDF::TakeRenderedBitmap(context.Get(), alpha, 0));
}

ISmartPtr<Graphics::IBitmapDataEx> CRCDocProvider::RenderPages(const ColorRecord& background,
                                                               double resolution, uint32_t first,
                                                               uint32_t last) {
  last = CheckedLast(first, last);
  const tq_matrix scale = tq_matrix::MakeScale(resolution / 72, resolution / 72);
  ISmartPtr<Graphics::IBitmapDataEx> head;
  Graphics::IBitmapDataEx* previous = nullptr;
  for (uint32_t page = first; page <= last; ++page) {
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = RenderPage(page, background, scale);
    if (!bitmap) continue;
    if (previous) {
      previous->SetNextFrame(bitmap.Get());
    } else {
      head = bitmap;
    }
    previous = bitmap.Get();
  }
  return head;
}

WString CRCDocProvider::GetPageText(uint32_t page) {
  ISmartPtr<IRichContentEx> content = Page(page).content;
  tq_matrix matrix;
  content->GetMatrix(matrix);
  WString text;
  content->GetRootCollection()->ExtractText(nullptr, matrix, text);
  return text;
}

ISmartPtr<IStr> CRCDocProvider::GetText(uint32_t first, uint32_t last) {
  last = CheckedLast(first, last);
  WString text;
  text.reserve(5000);
  for (uint32_t page = first; page <= last; ++page) text += GetPageText(page);
  return CRefString::CreateFromWide(text);
}

void CRCDocProvider::DeletePage(uint32_t page) {
  Page(page);
  m_pages.erase(m_pages.begin() + page);
  const int32_t removed = static_cast<int32_t>(page);
  for (auto it = m_bookmarks.begin(); it != m_bookmarks.end();) {
    if (it->second->page == removed) {
      it = m_bookmarks.erase(it);
      continue;
    }
    if (it->second->page > removed) --it->second->page;
    ++it;
  }
}

}  // namespace Content
}  // namespace TQ
