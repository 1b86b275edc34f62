/*
 * Drives one load from source to pages: parse the source, build a tree of tables from it, lay the
 * tree out at the content width, then paint it column by column into the target document. Each
 * entry operation sets the shared state first (settings, flags, content size, loaders, document
 * names), because the later steps and the callbacks made while painting read it from the members.
 * Depth is measured before any recursive work, so that deep sources do their layout and painting
 * on a large stack. Painting calls back to enter links and anchors on the newest page, and for
 * markup a last pass takes back links whose fragment no element carries.
 */
#include "engine/xhtml/layout/xhtml_layouter.h"

#include <cmath>
#include <exception>
#include <memory>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/os/sys_locale.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/css/value.h"
#include "engine/xhtml/fb2_provider.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/table.h"
#include "engine/xhtml/layout/table_builder.h"
#include "engine/xhtml/layout/user_agent_sheets.h"
#include "engine/xhtml/xhtml_style.h"
#include "platform/html/html_parser.h"

namespace TQ::XHTML {
namespace {

// Below this depth the walk and the painters recurse safely on the caller's stack; deeper sources
// are laid out on the parser's large-stack thread.
constexpr uint32_t kCallerStackDepth = 64;

// Alpha below this counts as transparent. ApplyDocumentProperties holds the red component of the
// background against the same threshold.
constexpr double kVisibleAlpha = 0.01;
// A page that moves the content on by less than this has placed nothing.
constexpr double kLeastProgress = 0.5;

// Whether an element tree nests deeper than `limit` levels; stops at the first such branch.
template <class Node>
bool NestsDeeper(Node* root, uint32_t limit, Node* (*first)(Node*), Node* (*next)(Node*),
                 Node* (*up)(Node*)) {
  // Counts the levels below root by following parent links, so the check itself needs no stack.
  // With a limit of 2, a chain of root, child, grandchild and great-grandchild raises depth to 1,
  // 2 and 3, and returns true at the third step.
  uint32_t depth = 0;
  Node* node = root;
  while (node) {
    if (Node* child = first(node)) {
      if (++depth > limit) return true;
      node = child;
      continue;
    }
    // Climbs until a node has a next sibling. Each step up undoes the increment made on the way
    // down; stepping to a sibling leaves depth alone.
    while (node && node != root && !next(node)) {
      node = up(node);
      --depth;
    }
    // Being back at root means the whole tree was seen. Root's own siblings are not part of it and
    // are not entered.
    if (!node || node == root) break;
    node = next(node);
  }
  return false;
}

bool HtmlNestsDeeper(CHtmlNode* root, uint32_t limit) {
  return NestsDeeper<CHtmlNode>(
      root, limit, [](CHtmlNode* n) { return n->FirstChild(); },
      [](CHtmlNode* n) { return n->NextSibling(); }, [](CHtmlNode* n) { return n->GetParent(); });
}

bool XmlNestsDeeper(XML::Node* root, uint32_t limit) {
  return NestsDeeper<XML::Node>(
      root, limit, [](XML::Node* n) { return n->GetFirstChild(); },
      [](XML::Node* n) { return n->GetNextSibling(); }, [](XML::Node* n) { return n->GetParent(); });
}

// Visits every node under `root` in document order, without recursion.
template <class Node, class Visit>
void VisitTree(Node* root, Node* (*first)(Node*), Node* (*next)(Node*), Node* (*up)(Node*), Visit&& visit) {
  // A node is visited before its children, and its links are read after the visit, so a visitor
  // must not detach or free the node it is given.
  Node* node = root;
  while (node) {
    visit(node);
    if (Node* child = first(node)) {
      node = child;
      continue;
    }
    while (node && node != root && !next(node)) node = up(node);
    if (!node || node == root) break;
    node = next(node);
  }
}

// The ids and names of every element: the fragments a link into the document can name.
void CollectElementNames(CHtmlNode* root, std::set<WString>& names) {
  VisitTree<CHtmlNode>(
      root, [](CHtmlNode* n) { return n->FirstChild(); }, [](CHtmlNode* n) { return n->NextSibling(); },
      [](CHtmlNode* n) { return n->GetParent(); },
      [&](CHtmlNode* n) {
        if (n->GetKind() != 1) return;
        for (const char16_t* attribute : {u"id", u"name"}) {
          WString value = n->GetAttribute(attribute);
          // Empty values are skipped. The set keeps one entry when id and name agree or when
          // several elements share a name.
          if (!value.empty()) names.insert(std::move(value));
        }
      });
}

// The same collection for parsed XML, where an absent attribute comes back as a null pointer and
// needs its own test.
void CollectElementNames(XML::Node* root, std::set<WString>& names) {
  VisitTree<XML::Node>(
      root, [](XML::Node* n) { return n->GetFirstChild(); }, [](XML::Node* n) { return n->GetNextSibling(); },
      [](XML::Node* n) { return n->GetParent(); },
      [&](XML::Node* n) {
        if (n->GetType() != XML::XmlElement) return;
        for (const char16_t* attribute : {u"id", u"name"}) {
          const char16_t* value = n->GetAttribute(attribute);
          if (value && *value) names.emplace(value);
        }
      });
}

// Runs `work` on the large stack when `deep`, on this thread otherwise; an engine error raised on
// the helper thread reaches the caller as if raised here.
template <class Work>
void RunLayoutWork(bool deep, Work&& work) {
  // On the caller's own stack an exception simply passes through, so only the other path has to
  // carry it across.
  if (!deep) {
    work();
    return;
  }
  // The job lives in this stack frame and the helper writes into it, so this relies on
  // RunOnLargeStack returning only once run has finished.
  struct Job {
    Work* work;
    std::exception_ptr failure;
  } job{&work, nullptr};
  auto run = [](void* data) -> void* {
    auto* job = static_cast<Job*>(data);
    try {
      (*job->work)();
    } catch (...) {
      // An exception must not leave a thread's entry function, so it is stored here and thrown
      // again on the calling thread.
      job->failure = std::current_exception();
    }
    return nullptr;
  };
  // False means the work could not be started on a large stack; it is reported as lack of memory
  // instead of being tried on the small one.
  if (!Platform::RunOnLargeStack(run, &job)) ThrowEngineError(ErrorOutOfMemory);
  if (job.failure) std::rethrow_exception(job.failure);
}

// The name under which a book writes its XLink "href" attributes: the prefix the root declares
// for the XLink namespace and ":href", or "href" without one.
WString XLinkHrefName(XML::Node* root) {
  // With the prefix "xlink" declared the result is "xlink:href"; with no prefix, or an empty one,
  // it is plain "href".
  const char16_t* prefix = XML::XmlLookupPrefix(root, u"http://www.w3.org/1999/xlink");
  if (!prefix || !*prefix) return u"href";
  return WString(prefix) + u":href";
}

void LoadXml(XML::Document& document, IStream* source) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  document.Load(source, false);
}

// The source provider's option bits for the layout flags and the creation flags.
uint32_t ProviderOptions(uint32_t layoutFlags, uint32_t creationFlags) {
  // The bits combine freely: both layout flags give 0xE | 0x1 = 0xF, and source offsets on top of
  // them give 0x1F.
  uint32_t options = 0;
  if (creationFlags & CreateSourceOffsets) options |= 0x10;
  if (layoutFlags & LayoutProviderOptionsE) options |= 0xE;
  if (layoutFlags & LayoutProviderOption1) options |= 0x1;
  return options;
}

TableGridLimits GridLimits(const CImportProps& props) {
  return {props.GetMaxTableColumns(), props.GetMaxTableSlots()};
}

void LogPageCap(uint32_t pages) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
    LogLine(log) << "TQ: layout stopped after " << pages << " pages, the most one load may add\n";
}

// A rectangle path of `rect` with its corners taken through `matrix`.
Content::IPath* RectanglePath(Content::IRichContentEx* content, const tq_rect& rect,
                              const tq_matrix& matrix) {
  tq_point corners[4] = {{rect.x, rect.y},
                         {rect.x + rect.width, rect.y},
                         {rect.x + rect.width, rect.y + rect.height},
                         {rect.x, rect.y + rect.height}};
  // The corners are transformed one by one and joined by lines, so the figure stays right under a
  // rotating or skewing matrix, where the result is no longer an upright rectangle.
  matrix.TransformPoints(corners, 4);
  Content::IPath* path = content->CreatePath();
  ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
  builder->BeginFigure(corners[0]);
  for (int i = 1; i < 4; ++i) builder->LineTo(corners[i]);
  builder->EndFigure(true);
  path->SetFlags(Content::PathFillNonZero);
  return path;
}

bool LiesInside(const tq_rect& outer, const tq_rect& inner) {
  // The tolerance keeps rounding differences at an edge from counting as a spill, which would give
  // the group a needless clip.
  const double t = tq_rect::kTolerance;
  return inner.x >= outer.x - t && inner.y >= outer.y - t &&
         inner.x + inner.width <= outer.x + outer.width + t &&
         inner.y + inner.height <= outer.y + outer.height + t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The text-layouter base.

CTextLayouter::CTextLayouter(const ColorRecord& background, Content::CRCDocProvider* target)
    : m_locale(MakeRef<OS::CSysLocale>()), m_background(background), m_target(target) {
  // The colour tests read float RGBA; a record of no colour stays transparent black.
  if (background.tag != ColorTagRGBAFloat) {
    // A record without a colour gets zero components. Its red of 0 also keeps
    // ApplyDocumentProperties from taking over the body's bgcolor.
    if (background.tag == ColorTagNone) {
      m_background = ColorRecord{};
      m_background.tag = ColorTagRGBAFloat;
    } else {
      ColorToRGBAFloat(m_background, &background);
    }
  }
}

float CTextLayouter::BackgroundComponent(int index) const { return m_background.GetFloat(index); }

CTextLayouter::~CTextLayouter() = default;

Content::IRichCollectionEx* CTextLayouter::StartPage(CImportProps& props) {
  ISmartPtr<Content::IRichContentEx> page;
  // A new page is also opened when the settings stand at the second column but the target is still
  // empty, since there is no last page to continue on.
  if (props.IsFirstColumn() || m_target->GetPageCount() == 0) {
    // The loader is asked before the page exists and is given the number of pages so far. A
    // refusal therefore leaves neither an empty page nor a toggled column behind.
    if (m_docLoader && !m_docLoader->OnPage(m_target->GetPageCount())) return nullptr;
    page = m_target->NewPage(props.GetPageWidth(), props.GetPageHeight(), props.IsRightToLeft());
    if (BackgroundComponent(3) > kVisibleAlpha) {
      Content::IRichCollectionEx* root = page->GetRootCollection();
      // Index 0 puts the background beneath everything added later. Being a vector and not a
      // group, it does not disturb the counting of column groups in ClipPageGroups.
      auto* vector = static_cast<Content::IRichVectorEx*>(root->CreateObject(0, Content::RichObjectVector));
      Content::IPath* path =
          RectanglePath(page.Get(), {0, 0, props.GetPageWidth(), props.GetPageHeight()}, tq_matrix());
      vector->SetPath(path);
      ColorRecord fill{};
      fill.tag = ColorTagRGBFloat;
      for (int i = 0; i < 3; ++i) fill.SetFloat(i, BackgroundComponent(i));
      vector->SetFillBrush(page->CreateSolidBrush(fill));
      // The fill colour is RGB and carries no alpha, so the background's alpha is applied as the
      // object's opacity, capped at 1.
      vector->SetOpacity(std::fmin(1.0, static_cast<double>(BackgroundComponent(3))));
    }
  } else {
    // The second column goes onto the page the first one opened, and the loader is not asked again
    // for it.
    page = m_target->GetPageContent(m_target->GetPageCount() - 1);
  }
  // Toggled only after the page was chosen from the old state. From here on the settings describe
  // the column that comes next, which Paginate relies on when it reads the content's left edge
  // after painting.
  if (props.HasTwoColumns()) props.ToggleColumn();
  Content::IRichCollectionEx* root = page->GetRootCollection();
  auto* group =
      static_cast<Content::IRichGroupEx*>(root->CreateObject(root->GetCount(), Content::RichObjectGroup));
  group->SetMarkTag(u"page");
  return group->GetChildren();
}

void CTextLayouter::ClipPageGroups(CImportProps& props, uint32_t firstPage) {
  const tq_rect first = props.GetFirstColumnRect();
  const tq_rect second = props.GetSecondColumnRect();
  const uint32_t count = m_target->GetPageCount();
  // Starts one page early because a layout that begins in a second column paints onto the last
  // page that was already there. With firstPage 5 the scan starts at index 4; with 0 it starts at
  // 0.
  for (uint32_t index = firstPage ? firstPage - 1 : 0; index < count; ++index) {
    ISmartPtr<Content::IRichContentEx> page = m_target->GetPageContent(index);
    Content::IRichCollectionEx* root = page->GetRootCollection();
    bool firstGroup = true;
    for (uint32_t i = 0; i < root->GetCount(); ++i) {
      Content::IRichObject* object = root->GetAt(i);
      if (!object || object->GetType() != Content::RichObjectGroup) continue;
      // The first group on a page is measured against the first column and each later one against
      // the second. The flag is cleared before the skips below, so a first group that needs no
      // clip still counts as the first.
      const tq_rect& column = firstGroup ? first : second;
      firstGroup = false;
      // A clip that is already set is kept, so scanning a page again does not replace it.
      if (object->GetClip()) continue;
      tq_matrix matrix;
      object->GetMatrix(matrix);
      tq_rect bounds{0, 0, 0, 0};
      object->GetBounds(matrix, bounds);
      if (LiesInside(column, bounds)) continue;
      // The column is given in page coordinates while the clip is set in the group's own, so its
      // corners go through the inverse matrix. A matrix without an inverse leaves the group
      // unclipped.
      tq_matrix inverse;
      if (!matrix.GetInverse(inverse)) continue;
      object->SetClip(RectanglePath(page.Get(), column, inverse));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The layouter.

CXHTMLLayouter::CXHTMLLayouter(const ColorRecord& background, Content::CRCDocProvider* target,
                               uint32_t creationFlags)
    : CTextLayouter(background, target), m_creationFlags(creationFlags) {
  // Added in the constructor, before any entry operation can read a sheet of the document, which
  // gives these rules the lowest place among equals.
  m_css.AddStyleText((creationFlags & CreateFictionBook) ? kFictionBookUserAgentSheet : kHtmlUserAgentSheet);
}

CXHTMLLayouter::~CXHTMLLayouter() {
  // A deep root is released level by level as deep as it was built: on the large stack too.
  if (m_deep && m_root) {
    // Nothing may be thrown out of a destructor. If the large stack cannot be had, the root is
    // still set afterwards and is released on this thread instead.
    try {
      RunLayoutWork(true, [&] { m_root = nullptr; });
    } catch (...) {
    }
    m_root = nullptr;
  }
}

void CXHTMLLayouter::StoreLoader(ILoadProvider* loader) {
  m_resources = loader;
  // A loader that is not a document loader still serves resources, but it has no say over pages,
  // is told of no links and supplies no document name.
  m_docLoader = loader ? dynamic_cast<IDocLoader*>(loader) : nullptr;
}

void CXHTMLLayouter::ReadDocumentNames(IDocLoader* loader) {
  if (!loader) return;
  if (const char16_t* name = loader->GetDocumentName()) m_documentName = name;
  if (const char16_t* path = loader->GetDocumentPath()) {
    m_documentPath = path;
    // The folder of the document's path becomes the base against which AddLink resolves relative
    // addresses.
    m_base = CUrlParts(m_documentPath, nullptr).GetFolder();
  }
}

void CXHTMLLayouter::LayoutMarkup(IStream* source, CImportProps& props, ILoadProvider* loader) {
  m_props = &props;
  m_flags = props.GetFlags() | LayoutWrap;
  m_contentSize = props.GetContentSize();
  m_documentName.clear();
  StoreLoader(loader);
  ReadDocumentNames(m_docLoader);
  const uint32_t options = ProviderOptions(m_flags, m_creationFlags);
  ISmartPtr<IStyle> rootStyle = CXHTMLStyle::CreateRootStyle(&props, options);
  // Links to this document's fragments are checked against its elements once it is laid out;
  // numbered anchors of recorded source offsets are the page store's to translate.
  // A document read from a stream has neither name nor address: its own anchors are entered under
  // their bare names, and links to its fragments lead there by the fragment alone.
  m_bareFragments =
      m_documentName.empty() && m_documentPath.empty() && !(m_creationFlags & CreateSourceOffsets);
  // Must be settled before parsing, since the element names are collected from the source tree as
  // soon as it is read, and AddLink consults the flag while painting.
  m_trackFragments = (!m_documentName.empty() && !(m_creationFlags & CreateSourceOffsets)) || m_bareFragments;
  if (m_creationFlags & CreateParseXml) {
    XML::Document document;
    LoadXml(document, source);
    XML::Node* root = document.GetRoot();
    if (m_trackFragments) CollectElementNames(root, m_elementNames);
    const bool deep = root && XmlNestsDeeper(root, kCallerStackDepth);
    CXHTMLProvider provider(root, rootStyle.Get(), &m_css, this);
    // The document, the root style and the provider are locals of this operation, so the whole
    // layout has to finish inside this call.
    LayoutDocument(provider, props, deep);
  } else {
    CHtmlDocument document;
    document.Parse(source);
    CHtmlNode* root = document.GetRoot();
    if (m_trackFragments) CollectElementNames(root, m_elementNames);
    const bool deep = root && HtmlNestsDeeper(root, kCallerStackDepth);
    CGumboProvider provider(root, rootStyle.Get(), &m_css, this);
    LayoutDocument(provider, props, deep);
  }
  m_props = nullptr;
}

void CXHTMLLayouter::LayoutDocument(CBaseHTMLProvider& provider, CImportProps& props, bool deep) {
  // Stored before the work starts, so that the destructor picks the right stack even if the work
  // throws with a half-finished root in place.
  m_deep = deep;
  RunLayoutWork(deep, [&] {
    ApplyDocumentProperties(provider, props);
    if (!m_root) return;
    LayoutTable(m_root.Get(), m_contentSize.width);
    m_root->FinishLayout(m_contentSize.width, m_contentSize.height);
    // Counted just before painting, so that ClipPageGroups covers the pages this load adds and the
    // one before them.
    const uint32_t first = m_target->GetPageCount();
    Paginate(props);
    ClipPageGroups(props, first);
    // Has to come last, because the links it examines are recorded while the pages are painted.
    DropLinksToMissingFragments();
  });
}

void CXHTMLLayouter::LayoutFB2(IStream* source, CImportProps& props, ILoadProvider* loader) {
  m_props = &props;
  m_flags = props.GetFlags() | LayoutWrap;
  XML::Document document;
  LoadXml(document, source);
  XML::Node* root = document.GetRoot();
  ISmartPtr<IStyle> rootStyle = CXHTMLStyle::CreateRootStyle(&props, 0);
  CFB2Provider provider(root, rootStyle.Get(), &m_css);
  // Images and other resources come from the book itself, while the caller's loader keeps only its
  // role as document loader. The provider is a local, so this pointer must be cleared on every way
  // out.
  m_resources = &provider;
  m_docLoader = loader ? dynamic_cast<IDocLoader*>(loader) : nullptr;
  m_contentSize = props.GetContentSize();
  ReadDocumentNames(&provider);
  if (root) m_linkAttribute = XLinkHrefName(root);
  const bool deep = root && XmlNestsDeeper(root, kCallerStackDepth);
  m_deep = deep;
  try {
    RunLayoutWork(deep, [&] {
      ISmartPtr<CEntity> body;
      // Fills the target's outline and hands back the book's body; without a body no page is made.
      provider.LoadBook(body, m_target->GetOutlineRoot().Get());
      if (!body) return;
      const uint32_t first = m_target->GetPageCount();
      m_root = BuildTable(provider, body.Get(), nullptr, GridLimits(props));
      if (!m_root) return;
      LayoutTable(m_root.Get(), m_contentSize.width);
      m_root->FinishLayout(m_contentSize.width, 0);
      Paginate(props);
      ClipPageGroups(props, first);
    });
  } catch (...) {
    // The provider dies with this function, so its pointer is dropped here as well before the
    // error goes on.
    m_resources = nullptr;
    m_props = nullptr;
    throw;
  }
  m_resources = nullptr;
  m_props = nullptr;
}

ISmartPtr<Content::IRichContentEx> CXHTMLLayouter::LayoutXmlFragment(XML::Node* body, CImportProps& props,
                                                                     ILoadProvider* loader) {
  m_props = &props;
  // The constructor's sheet is already in place, so this one follows it and wins where specificity
  // is equal.
  m_css.AddStyleText(kFragmentUserAgentSheet);
  m_flags = props.GetFlags();
  m_contentSize = props.GetContentSize();
  StoreLoader(loader);
  ReadDocumentNames(m_docLoader);
  ISmartPtr<IStyle> rootStyle = CXHTMLStyle::CreateRootStyle(&props, 0);
  CXHTMLProvider provider(body, rootStyle.Get(), &m_css, this);
  ISmartPtr<Content::IRichContentEx> page;
  m_deep = body && XmlNestsDeeper(body, kCallerStackDepth);
  RunLayoutWork(m_deep, [&] {
    ApplyDocumentProperties(provider, props);
    if (!m_root) return;
    LayoutTable(m_root.Get(), m_contentSize.width);
    m_root->FinishLayout(m_contentSize.width, 0);
    const tq_point origin{props.GetContentLeft(), props.GetTopMargin()};
    const tq_rect rect{origin.x, origin.y, m_contentSize.width, m_contentSize.height};
    // The page is made directly and not through StartPage: no loader is asked, no background is
    // drawn and no column is toggled.
    page = m_target->NewPage(props.GetPageWidth(), props.GetPageHeight(), props.IsRightToLeft());
    EnterDestination();
    Content::IRichCollectionEx* root = page->GetRootCollection();
    auto* group =
        static_cast<Content::IRichGroupEx*>(root->CreateObject(root->GetCount(), Content::RichObjectGroup));
    group->SetMarkTag(u"page");
    m_root->SetOrigin(origin);
    double breakY = 0;
    m_pageUsed = 0;
    // Painted once, with the returned state and break position ignored, because a fragment does
    // not continue on another page.
    m_root->Paint(group->GetChildren(), rect, this, breakY, m_locale.Get());
    ClipPageGroups(props, 0);
  });
  m_props = nullptr;
  return page;
}

void CXHTMLLayouter::SetCallback(CImportProps& props, ILoadProvider* loader) {
  m_resources = loader;
  if (loader) m_docLoader = nullptr;
  m_flags = props.GetFlags();
}

void CXHTMLLayouter::ApplyDocumentProperties(CBaseHTMLProvider& provider, CImportProps& props) {
  ISmartPtr<CEntity> first;
  ISmartPtr<CEntity> body;
  WString title;
  provider.CollectStylesheets(first, m_resources, body, title);
  // Leaves m_root null, which the callers take as nothing to lay out, so no page is made.
  if (!first || !body) return;

  // Only a transparent background with some red in it gives way to the body's bgcolor: (1, 1, 1,
  // 0) is replaced, while (0, 0, 0, 0) stays transparent. This must happen before the first
  // StartPage, which draws the background.
  if (BackgroundComponent(3) < kVisibleAlpha && BackgroundComponent(0) > kVisibleAlpha) {
    const WString bgcolor = body->GetAttributeText(u"bgcolor");
    if (!bgcolor.empty()) {
      const AString text = Utf16ToUtf8<AString>(std::u16string_view(bgcolor.data(), bgcolor.size()));
      CSS::CValue value(text);
      if (value.m_kind == CSS::ValueColor) ColorToRGBAFloat(m_background, &value.m_color);
    }
  }

  if (!m_documentName.empty()) {
    const uint32_t page = m_target->GetPageCount();
    const tq_point point{props.GetContentLeft(), props.GetTopMargin()};
    m_target->RegisterDocumentName(m_documentName.c_str(), m_documentPath.c_str());
    // Links reach the target in the parsed form of their address: the path is known in that form
    // too, so that links to this document's fragments resolve to its pages.
    const WString parsed = CUrlParts(m_documentPath, &m_base).ToString(true);
    if (!parsed.empty() && parsed != m_documentPath)
      m_target->RegisterDocumentName(m_documentName.c_str(), parsed.c_str());
    // The destination and the outline entry lead to the page that comes next; they are entered
    // once it is there, so that a load the loader stops at once leaves nothing leading past the
    // last page.
    m_destination = {true, page, point, (m_flags & LayoutTitleOutline) ? title : WString()};
    // Set only while the target has no pages, so a document appended to others does not replace
    // their title.
    if (!title.empty() && page == 0) m_target->SetDocumentInfo(u"Title", title.c_str());
  }

  m_root = BuildTable(provider, body.Get(), first.Get(), GridLimits(props));
}

void CXHTMLLayouter::EnterDestination() {
  // Paginate calls this for every column; the flag lets only the first call through, so the
  // bookmark and the outline entry are made once.
  if (!m_destination.pending) return;
  m_destination.pending = false;
  const Destination& d = m_destination;
  m_target->AddBookmark(m_documentName.c_str(), d.page, d.point);
  if (d.title.empty()) return;
  if (ISmartPtr<Content::CRCOutline> outline = m_target->GetOutlineRoot()) {
    Content::CRCOutline* item = outline->AddChild(d.title.c_str());
    item->SetLocalTarget(static_cast<int32_t>(d.page), d.point, m_documentName.c_str());
  }
}

void CXHTMLLayouter::Paginate(CImportProps& props) {
  // The whole tree is painted again for each column through the fixed window rect, with its origin
  // moved up by what earlier columns took.
  const double contentHeight = m_contentSize.height;
  tq_point origin{props.GetContentLeft(), props.GetTopMargin()};
  tq_rect rect{origin.x, origin.y, m_contentSize.width, contentHeight};
  const uint32_t firstPage = m_target->GetPageCount();
  const uint32_t maxPages = props.GetMaxPages();
  double breakY = 0;
  m_pageUsed = 0;
  for (;;) {
    // Tested only when a first column is next, so the last page allowed can still receive its
    // second column.
    if (props.IsFirstColumn() && m_target->GetPageCount() - firstPage >= maxPages) {
      LogPageCap(maxPages);
      return;
    }
    Content::IRichCollectionEx* group = StartPage(props);
    // The loader stopped the load; the pages painted so far stay in the target.
    if (!group) return;
    EnterDestination();
    m_root->SetOrigin(origin);
    const int32_t state = m_root->Paint(group, rect, this, breakY, m_locale.Get());
    // Any state other than a partial one means nothing is left for another column.
    if (state != OutputPartial) return;
    // With rect.y at 50, a break at 650 means 600 was used. A break left at 0 gives -50, which
    // falls under the least progress and is replaced by the full content height.
    double consumed = breakY - rect.y;
    // A page that took nothing (or left no break) moves on by a whole page, so that content which
    // fits nowhere cannot hold the loop on one spot; the painters resume from the first object not
    // yet painted completely either way.
    if (!(consumed > kLeastProgress)) consumed = contentHeight;
    // Continuing that example, origin.y goes from 50 to -550, so content that lies 600 below the
    // root's top now lands at 50, the top of the window.
    origin.y -= consumed;
    breakY = 0;
    m_pageUsed = 0;
    // Read again because StartPage may have toggled the column. The window has to move along with
    // the origin, or the next column would be painted outside it.
    origin.x = props.GetContentLeft();
    rect.x = origin.x;
  }
}

void CXHTMLLayouter::AddLink(const tq_rect& rect, const WString& target) {
  // A link is attached to the newest page, so without a page there is nowhere to put it.
  if (target.size() < 3 || m_target->GetPageCount() == 0) return;
  const bool local = target[0] == u'#';
  CUrlParts parts;
  if (local && m_bareFragments) {
    parts.SetFragment(target.substr(1));
  } else {
    // A fragment of this document gets the document's own path in front, so that it resolves like
    // any other address; other targets are resolved against the base folder.
    parts = CUrlParts(local ? m_documentPath + target : target, &m_base);
    if (parts.IsEmpty()) return;
  }
  parts.Unescape();
  m_target->AddExtLink(rect, parts.ToString(false).c_str());
  if (local && m_trackFragments) {
    const uint32_t page = m_target->GetPageCount() - 1;
    // Takes the link that AddExtLink has just appended to the last page, so nothing may add
    // another link in between. The page index is kept because removal needs it.
    m_fragmentLinks.emplace_back(page, m_target->GetPageLinks(page).back());
  }
  if (!local && m_docLoader) m_docLoader->OnLink(parts.ToString(true).c_str());
}

void CXHTMLLayouter::DropLinksToMissingFragments() {
  if (!m_trackFragments) return;
  for (const auto& [page, link] : m_fragmentLinks) {
    auto* ext = dynamic_cast<Content::CRCExtLink*>(link.Get());
    if (!ext) continue;
    const WString& text = ext->GetTargetText();
    const size_t hash = text.find(u'#');
    // For a target such as "book.html#ch2" the name looked up is "ch2". The target was unescaped
    // in AddLink, so it is compared with the attribute values as the document gives them.
    if (hash == WString::npos || m_elementNames.count(text.substr(hash + 1))) continue;
    m_target->RemovePageLink(page, link.Get());
  }
  m_fragmentLinks.clear();
  m_elementNames.clear();
  // The names and links belong to this one document, so tracking ends once they have been checked.
  m_trackFragments = false;
}

void CXHTMLLayouter::AddAnchor(const tq_point& point, const WString& name) {
  const uint32_t count = m_target->GetPageCount();
  if (count == 0) return;
  // An anchor "ch2" in a document named "book" is registered as "book#ch2", which keeps equal ids
  // of several documents in one target apart; without a document name the bare name is used.
  const WString registered = m_documentName.empty() ? name : m_documentName + u"#" + name;
  // The destination lies 3 units up and to the left of the anchor but not off the page: (40, 2)
  // becomes (37, 0).
  const tq_point at{std::fmax(0.0, point.x - 3), std::fmax(0.0, point.y - 3)};
  m_target->AddBookmark(registered.c_str(), count - 1, at);
}

}  // namespace TQ::XHTML
