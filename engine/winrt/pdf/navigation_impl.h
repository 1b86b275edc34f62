#pragma once
// The navigation family of the PDF runtime classes: destinations and the named-destination
// table, the outline tree, article threads with their beads and information, document parts
// with the part documents they open, and the document's requirements. Each wrapper forwards to
// its engine object and is anchored on the engine document, so that once the document replaces
// its content (a load, a close) every wrapper of the family raises ErrorInvalidUse instead of
// reaching parts that have gone. The tables the document keeps for itself (named destinations,
// threads, a thread's information, the part root, the requirements) make no closed check.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/pdf/article.h"
#include "tq/uwp/pdf/article_page.h"
#include "tq/uwp/pdf/article_properties.h"
#include "tq/uwp/pdf/articles.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_part.h"
#include "tq/uwp/pdf/doc_parts.h"
#include "tq/uwp/pdf/doc_req.h"
#include "tq/uwp/pdf/doc_reqs.h"
#include "tq/uwp/pdf/named_dests.h"
#include "tq/uwp/pdf/outline_item.h"
#include "tq/uwp/pdf/part_document.h"
#include "tq/uwp/pdf/values.h"

namespace TQ::PDF {
class CArticle;
class CArticlePage;
class CDest;
class CDoc;
class CDocPart;
class CDocReq;
class CDocParts;
class CDocReqs;
class IOutlineItemEx;
class IPartDocument;
}  // namespace TQ::PDF

namespace TQ::UWP::PDF {

class ILogObject;
class PDFActions;

// The makers the document, its properties, pages and the actions hand these classes out with.
// Each makes a new wrapper anchored on `doc`, the engine document the object belongs to, and
// takes over the reference it is given; null gives null.
Platform::CRuntimePtr<Dest> MakeDest(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::CDest> dest);
Platform::CRuntimePtr<NamedDests> MakeNamedDests(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<OutlineItem> MakeOutlineItem(::TQ::PDF::CDoc* doc,
                                                   ISmartPtr<::TQ::PDF::IOutlineItemEx> item);
// The root of the outline (the engine makes "Outlines" when the document has none).
Platform::CRuntimePtr<OutlineItem> MakeOutlines(::TQ::PDF::CDoc* doc);
// The item leading to page `pageIndex` or to the nearest page before it; null when none does.
// An index at or past the page count raises ErrorInvalidParam.
Platform::CRuntimePtr<OutlineItem> FindOutlineItem(::TQ::PDF::CDoc* doc, uint32_t pageIndex);
Platform::CRuntimePtr<Articles> MakeArticles(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<Article> MakeArticle(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::CArticle> article);
Platform::CRuntimePtr<ArticlePage> MakeArticlePage(::TQ::PDF::CDoc* doc,
                                                   ISmartPtr<::TQ::PDF::CArticlePage> bead);
// The part root; null without "DPartRoot" unless `create`.
Platform::CRuntimePtr<DocParts> MakeDocParts(::TQ::PDF::CDoc* doc, bool create);
Platform::CRuntimePtr<DocPart> MakeDocPart(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::CDocPart> part);
Platform::CRuntimePtr<DocReqs> MakeDocReqs(::TQ::PDF::CDoc* doc);
// A part document: a document kind of its own (the document wrapping hands it out).
Platform::CRuntimePtr<PartDocument> MakePartDocument(ISmartPtr<::TQ::PDF::IPartDocument> document);

// The engine objects behind public objects, no reference added; null for null.
::TQ::PDF::CDest* EngineDestOf(Dest* dest);
::TQ::PDF::IOutlineItemEx* EngineOutlineItemOf(OutlineItem* item);

namespace Impl {

class CDest {
 public:
  CDest(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CDest> dest);
  ~CDest();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::CDest* GetEngineDest() const { return m_dest.Get(); }

  // The target page when element 0 is a page; the page belongs to no page list.
  Platform::CRuntimePtr<Page> GetPage() const;
  // Null raises ErrorInvalidParam; a page of another document too.
  void PutPage(Page* value);
  int32_t GetPageNumber() const;
  // Negative numbers raise ErrorInvalidParam.
  void PutPageNumber(int32_t value);
  // The structure element when element 0 is one; null otherwise.
  Platform::CRuntimePtr<ILogObject> GetStructElement() const;
  // Null, or an element of another document, raises ErrorInvalidParam; a destination into
  // another file ErrorInvalidUse.
  void PutStructElement(ILogObject* value);
  Platform::HString GetPageString() const;
  void PutPageString(const Platform::HString& value);
  int32_t GetFit() const;
  void PutFit(int32_t value);
  double GetZoom() const;
  void PutZoom(double value);
  DestView GetView() const;
  void PutView(const DestView& value);

 private:
  ::TQ::PDF::CDoc* Doc() const;

  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CDest> m_dest;
};

class CNamedDests {
 public:
  explicit CNamedDests(const CAnchor& anchor);

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  Platform::HString GetName(int32_t index);
  Platform::HString NextName(bool restart);
  Platform::CRuntimePtr<Dest> GetDest(const Platform::HString& name);
  Platform::CRuntimePtr<Dest> CreateDest(const Platform::HString& name);
  // A name in neither store raises ErrorInvalidParam.
  void RemoveDest(const Platform::HString& name);
  // `after` must be a name whose own destination targets `page` (the previous answer).
  Platform::HString FindNameForPage(Page* page, const Platform::HString& after);

 private:
  ::TQ::PDF::CDoc* Doc() const;

  CAnchor m_anchor;
};

class COutlineItem {
 public:
  COutlineItem(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IOutlineItemEx> item);
  ~COutlineItem();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IOutlineItemEx* GetEngineItem() const { return m_item.Get(); }

  Platform::HString GetTitle() const;
  void PutTitle(const Platform::HString& value);
  Platform::HString GetDestName() const;
  // The name must be one of the document's named destinations (ErrorInvalidParam otherwise).
  void PutDestName(const Platform::HString& value);
  Platform::CRuntimePtr<Dest> GetDest() const;
  Platform::CRuntimePtr<OutlineItem> GetParent() const;
  Platform::CRuntimePtr<OutlineItem> GetFirstChild() const;
  Platform::CRuntimePtr<OutlineItem> GetNextChild(OutlineItem* previous);
  // After `after` (a child of this item), or as the last child for null.
  Platform::CRuntimePtr<OutlineItem> AddChild(const Platform::HString& title, OutlineItem* after);
  void RemoveChild(OutlineItem* child);
  void MoveChild(OutlineItem* item, OutlineItem* after);
  Platform::CRuntimePtr<Dest> NewDest(bool remove);
  // The chain run when the item is chosen (its "A" and what follows it); the root raises
  // ErrorInvalidUse.
  Platform::CRuntimePtr<PDFActions> GetActions();
  // False for null.
  bool IsSameItem(OutlineItem* other);

 private:
  ::TQ::PDF::CDoc* Doc() const;
  // The child that follows `after`, for an insertion after it; null for null and after the last.
  ISmartPtr<::TQ::PDF::IOutlineItemEx> BeforeOf(OutlineItem* after);
  Platform::CRuntimePtr<OutlineItem> Wrap(ISmartPtr<::TQ::PDF::IOutlineItemEx> item) const;

  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IOutlineItemEx> m_item;
};

class CArticles {
 public:
  explicit CArticles(const CAnchor& anchor);

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  Platform::CRuntimePtr<Article> GetArticle(int32_t index);
  Platform::CRuntimePtr<Article> AddArticle(const Platform::HString& title);
  void RemoveArticle(int32_t index);

 private:
  ::TQ::PDF::CDoc* Doc() const;

  CAnchor m_anchor;
};

class CArticle {
 public:
  CArticle(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CArticle> article);
  ~CArticle();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::CArticle* GetEngineArticle() const { return m_article.Get(); }

  Platform::CRuntimePtr<ArticleProperties> GetProperties() const;
  int32_t GetBeadCount() const;
  Platform::CRuntimePtr<ArticlePage> GetBead(int32_t index);
  Platform::CRuntimePtr<ArticlePage> AddBead(Page* page);
  Platform::CRuntimePtr<ArticlePage> InsertBead(Page* page, int32_t index);
  void SwapBeads(int32_t first, int32_t second);
  void RemoveBead(int32_t index);
  int32_t IndexOfBead(ArticlePage* bead);

 private:
  ::TQ::PDF::CDoc* Doc() const;

  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CArticle> m_article;
};

class CArticlePage {
 public:
  CArticlePage(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CArticlePage> bead);
  ~CArticlePage();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::CArticlePage* GetEngineBead() const { return m_bead.Get(); }

  Platform::CRuntimePtr<Page> GetPage() const;
  // The thread of the bead; null when the walk back along "V" meets no thread.
  Platform::CRuntimePtr<Article> GetArticle() const;
  Graphics::tq_rect GetRect() const;
  void PutRect(const Graphics::tq_rect& value);

 private:
  ::TQ::PDF::CDoc* Doc() const;

  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CArticlePage> m_bead;
};

// The information of one thread; holds the thread so that its entries stay reachable.
class CArticleProperties {
 public:
  CArticleProperties(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CArticle> article);
  ~CArticleProperties();

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  Platform::HString GetKey(int32_t index);
  Platform::HString GetValue(const Platform::HString& key);
  void SetValue(const Platform::HString& key, const Platform::HString& value);
  // ErrorInvalidFormat for a missing or unreadable date.
  Platform::DateTime GetCreationDate() const;
  Platform::DateTime GetModDate() const;

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CArticle> m_article;
};

class CDocParts {
 public:
  explicit CDocParts(const CAnchor& anchor);

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetRecordLevel() const;
  void PutRecordLevel(int32_t value);
  Platform::HString GetNodeName(int32_t index);
  void SetNodeName(int32_t index, const Platform::HString& name);
  Platform::CRuntimePtr<DocPart> GetRootNode(bool create);

 private:
  ::TQ::PDF::CDoc* Doc() const;
  // The part root of the document's current content (made by the maker).
  ::TQ::PDF::CDocParts* Parts() const;

  CAnchor m_anchor;
};

// One node of the part hierarchy (the name CDocPart is the properties family's).
class CDocPartNode {
 public:
  CDocPartNode(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CDocPart> part);
  ~CDocPartNode();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::CDocPart* GetEnginePart() const { return m_part.Get(); }

  int32_t GetLevel() const;
  Platform::CRuntimePtr<DocPart> GetParent() const;
  Platform::CRuntimePtr<AssociatedFiles> GetAssociatedFiles() const;
  Platform::CRuntimePtr<Page> GetStartPage() const;
  void PutStartPage(Page* value);
  Platform::CRuntimePtr<Page> GetEndPage() const;
  void PutEndPage(Page* value);
  int32_t GetChildCount() const;
  Platform::CRuntimePtr<DocPart> GetChild(int32_t index);
  Platform::CRuntimePtr<DocPart> AddChild();
  Platform::CRuntimePtr<DocPart> InsertChild(int32_t index);
  void RemoveChild(int32_t index);
  void RemoveAllChildren();
  Platform::CRuntimePtr<RawProps> GetMetadata(bool create);
  // `document` must be the part's own (null and others raise ErrorInvalidParam).
  Platform::CRuntimePtr<PartDocument> CreatePartDocument(Document* document);

 private:
  ::TQ::PDF::CDoc* Doc() const;

  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CDocPart> m_part;
};

// The pages of one part as a document of its own; its BaseDocument is held as the PDF
// document's is.
class CPartDocument final : public ::TQ::UWP::Impl::TDocumentImpl<::TQ::PDF::IPartDocument> {
 public:
  explicit CPartDocument(ISmartPtr<::TQ::PDF::IPartDocument> document);
  ~CPartDocument();

  // A new Document over the whole document the part belongs to; null once closed.
  Platform::CRuntimePtr<Document> GetDocument() const;
  Platform::CRuntimePtr<DocPart> GetDocPart() const;
};

class CDocReqs {
 public:
  explicit CDocReqs(const CAnchor& anchor);

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  Platform::CRuntimePtr<DocReq> GetReq(int32_t index);
  int32_t IndexOfType(const Platform::HString& type);
  Platform::CRuntimePtr<DocReq> AddReq(const Platform::HString& type);
  void RemoveReq(int32_t index);

 private:
  ::TQ::PDF::CDoc* Doc() const;
  ::TQ::PDF::CDocReqs* Reqs() const;

  CAnchor m_anchor;
};

class CDocReq {
 public:
  CDocReq(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CDocReq> requirement);
  ~CDocReq();

  const CAnchor& GetAnchor() const { return m_anchor; }

  Platform::HString GetType() const;
  Platform::HString GetVersion() const;
  void PutVersion(const Platform::HString& value);
  Platform::HString GetBaseVersion(const Platform::HString& prefix);
  int32_t GetExtensionLevel(const Platform::HString& prefix);
  void SetExtension(const Platform::HString& prefix, const Platform::HString& baseVersion, int32_t level);
  int32_t GetPenalty() const;
  void PutPenalty(int32_t value);
  Platform::CRuntimePtr<RawProps> GetHandlers(bool create, bool single);
  Platform::CRuntimePtr<RawProps> GetEncrypt(bool create);
  Platform::CRuntimePtr<RawProps> GetDigSig(bool create);

 private:
  ::TQ::PDF::CDoc* Doc() const;

  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CDocReq> m_requirement;
};

// Live objects over a new one-page document, for the boundary sweep.
Platform::CRuntimePtr<Dest> SampleDest();
Platform::CRuntimePtr<NamedDests> SampleNamedDests();
Platform::CRuntimePtr<OutlineItem> SampleOutlineItem();
Platform::CRuntimePtr<Articles> SampleArticles();
Platform::CRuntimePtr<Article> SampleArticle();
Platform::CRuntimePtr<ArticlePage> SampleArticlePage();
Platform::CRuntimePtr<ArticleProperties> SampleArticleProperties();
Platform::CRuntimePtr<DocParts> SampleDocParts();
Platform::CRuntimePtr<DocPart> SampleDocPart();
Platform::CRuntimePtr<PartDocument> SamplePartDocument();
Platform::CRuntimePtr<DocReqs> SampleDocReqs();
Platform::CRuntimePtr<DocReq> SampleDocReq();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
