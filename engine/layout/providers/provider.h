#pragma once
// Page providers turn the pages of a layout document's source into layout pages: one to one, on
// fixed sheets, tiled as a poster, two up as a booklet, in a grid, or several in a row. IProvider
// is what every provider shares (its page set and the insertion of its pages), IProviderEx the
// face that stores its settings in a package and shows one of its pages as a sample, on which a
// user places decorations. CProvider<I, N> holds what every kind keeps.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/providers/page_set.h"

namespace TQ {
namespace Graphics {
class IDrawingContext;
class ID2DContext;
}  // namespace Graphics
namespace Viewer {
class IViewableDocument;
}
namespace XML {
class Node;
}
namespace Layout {

class CLayoutDocument;
class IDecoElement;
class IPackage;
class IProviderEx;

// The default page and sheet size, A4 portrait in points.
inline constexpr tq_size kDefaultSheet{595.3, 841.9};

class IProvider : public IRefObject {
 public:
  // The LayoutProviderType of the provider.
  virtual int32_t GetProviderType() = 0;
  virtual int32_t GetPageSet() = 0;
  // Null when the range text is empty.
  virtual ISmartPtr<IStr> GetPageRange() = 0;
  virtual int32_t GetPageIndex() = 0;
  virtual bool IsReversed() = 0;
  // A kind outside 1 to 9 changes nothing.
  virtual void SetPageSet(int32_t kind, const char16_t* range, int32_t pageIndex, bool reversed) = 0;
  // A one-page view of provider page `index` with `edited` left out, for editing it in place.
  virtual ISmartPtr<Viewer::IViewableDocument> CreateDecoViewable(IDecoElement* edited, int32_t index) = 0;
  // Adds the provider's pages at `position` (clamped to the page count); how many it added.
  virtual uint32_t InsertPages(uint32_t position) = 0;
  // The provider's second face (not counted).
  virtual IProviderEx* GetProviderEx() = 0;

 protected:
  ~IProvider() = default;
};

class IProviderEx {
 public:
  // Writes the settings into a "properties" child of `providerElement`.
  virtual void SaveProperties(XML::Node* providerElement, IPackage* package) = 0;
  // Reads them from the first child element; ErrorInvalidFormat when there is none.
  virtual void LoadProperties(XML::Node* providerElement, IPackage* package) = 0;
  // The size in points of sample page `index`.
  virtual tq_size GetPageSize(int32_t index) = 0;
  // Draws sample page `index` into `context` under `matrix` (page points to device), leaving out
  // `skip`; false when nothing was drawn.
  virtual bool DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                        IDecoElement* skip) = 0;
  // The part of sample page `index` that its decorations cover.
  virtual tq_rect GetPageBox(int32_t index) = 0;

 protected:
  ~IProviderEx() = default;
};

// A scale and an offset that place a page of (w, h) points in a box of (bw, bh): fit 1 keeps the
// size (`scale` times it), 2 fits the whole page, 3 fits it without enlarging, 4 and 5 fit the
// width, 6 and 7 the height (5 and 7 without enlarging), 8 stretches to the box; other fits place
// as 2. Alignment 1 is the left (top) edge, 2 the centre, 3 the right (bottom) edge; others as 1.
struct CFitPlacement {
  double fx = 1, fy = 1;
  double dx = 0, dy = 0;
};
CFitPlacement PlaceInBox(double w, double h, double bw, double bh, int32_t fit, int32_t hAlign,
                         int32_t vAlign, double scale = 1.0);

// Decoration accessors: `reset` forgets the stored element, then `create` makes one through
// the document when none is stored; the element (or null) with a reference for the caller.
ISmartPtr<IDecoElement> AccessDeco(ISmartPtr<IDecoElement>& slot, CLayoutDocument* document, bool create,
                                   bool reset);
// The element's name registered with the package, written under `name`; nothing for null.
void SaveDecoName(XML::Node* properties, const char16_t* name, IDecoElement* element, IPackage* package);
// The element stored under the attribute's name; false leaves `slot` alone (no attribute).
bool LoadDecoName(const XML::Node* properties, const char16_t* name, ISmartPtr<IDecoElement>& slot,
                  IPackage* package);
// The properties element of a provider element: its first child element. ErrorInvalidFormat
// when there is none.
XML::Node* PropertiesElement(XML::Node* providerElement);

// The one-page view of sample page `index` of a provider (kept alive through `provider`).
ISmartPtr<Viewer::IViewableDocument> MakeProviderDecoViewable(IRefObject* provider, IProviderEx* face,
                                                              IDecoElement* edited, int32_t index);

// What every provider keeps: its document, its page set and the source pages drawn for samples.
class CProviderBase {
 public:
  explicit CProviderBase(CLayoutDocument* document);
  virtual ~CProviderBase();

  CLayoutDocument* GetDocument() const { return m_document.Get(); }
  const CPageSet& GetSet() const { return m_set; }
  CPageSet& GetSet() { return m_set; }

  // The source's viewable, or null when there is none or it has no pages.
  Viewer::IViewableDocument* SourceWithPages() const;
  // The page list of the set over the source (empty without one).
  tq_vector<uint32_t> SourcePages() const;
  // Source page `index` in points; (0, 0) past the end.
  tq_size SourcePageSize(uint32_t index) const;
  // ErrorInvalidParam for a page list longer than the source it comes from and than a layout
  // needs to take it whole: a range text that names the same pages over and over.
  static void CheckListLength(size_t entries, uint32_t sourcePages);
  // The position clamped to the document's page count.
  uint32_t ClampPosition(uint32_t position) const;

  // Writes the page-set attributes into a new "properties" child of `providerElement`.
  XML::Node* SavePageSet(XML::Node* providerElement) const;
  // Reads them from `properties`.
  void LoadPageSet(const XML::Node* properties);

  // Draws source page `page` fitted into `fit` points through the cache of drawn pages, under
  // `matrix` (the page's points to device); false when there is no such page.
  bool DrawSourcePage(Graphics::IDrawingContext* context, uint32_t page, const tq_size& fit,
                      const tq_matrix& matrix);
  // Draws a decoration element with its content's auto text, moved by `offset`, under `matrix`.
  void DrawDeco(Graphics::IDrawingContext* context, IDecoElement* element, const tq_point& offset,
                const tq_matrix& matrix, IDecoElement* skip);
  void ClearPageCache();

 private:
  ISmartPtr<CLayoutDocument> m_document;
  CPageSet m_set;
  tq_map<uint32_t, ISmartPtr<Graphics::ID2DContext>> m_pageCache;
};

template <class I, int32_t N>
class CProvider : public CRefCounter<I>, public IProviderEx, public CProviderBase {
 public:
  explicit CProvider(CLayoutDocument* document) : CProviderBase(document) {}

  int32_t GetProviderType() override { return N; }
  int32_t GetPageSet() override { return GetSet().GetKind(); }
  ISmartPtr<IStr> GetPageRange() override {
    if (GetSet().GetRange().empty()) return nullptr;
    return CRefString::Create(GetSet().GetRange().c_str());
  }
  int32_t GetPageIndex() override { return GetSet().GetPageIndex(); }
  bool IsReversed() override { return GetSet().IsReversed(); }
  void SetPageSet(int32_t kind, const char16_t* range, int32_t pageIndex, bool reversed) override {
    GetSet().Set(kind, range, pageIndex, reversed);
  }
  ISmartPtr<Viewer::IViewableDocument> CreateDecoViewable(IDecoElement* edited, int32_t index) override {
    ClearPageCache();
    return MakeProviderDecoViewable(this, this, edited, index);
  }
  IProviderEx* GetProviderEx() override { return this; }

  tq_size GetPageSize(int32_t) override { return kDefaultSheet; }
  bool DrawPage(Graphics::IDrawingContext*, int32_t, const tq_matrix*, IDecoElement*) override {
    return false;
  }
  tq_rect GetPageBox(int32_t index) override {
    const tq_size size = GetPageSize(index);
    return {0, 0, size.width, size.height};
  }

 protected:
  ~CProvider() override = default;
};

}  // namespace Layout
}  // namespace TQ
