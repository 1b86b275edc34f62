#pragma once
// The combiner whose source is a layout document. Each layout page becomes a new PDF page; the
// pages its placeholders show are copied into the target once, by the combiner of the document
// they belong to, taken out of the page tree again and drawn as form XObjects wherever a
// placeholder shows them. Decorations become form XObjects too (one per decoration when it
// draws alike on every page), and the layout's layers, bookmarks, links and outline become
// optional-content groups, named destinations, link annotations and outline items.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {
struct tq_matrix;
struct tq_rect;
class IBaseDocument;

namespace Layout {
class CLayoutDocument;
class CLayoutLayer;
class COutlineItem;
class CPlaceholder;
class IDecoElement;
class ILayer;
}  // namespace Layout

namespace PDF {

class IArray;
class IDictionary;
class IDOMService;
class IDocumentEx;
class INamedLayer;
class IObjectFactory;
class IOutlineItemEx;
class IPagesEx;
class IXOFormEx;

// What belongs to one reference document of a layout: its combiner and the target page each
// of its shown pages was copied to.
class CRefDocInfo final : public CRefCounter<IRefObject> {
 public:
  explicit CRefDocInfo(ICombiner* combiner) : m_combiner(combiner) {}

  ICombiner* GetCombiner() const { return m_combiner.Get(); }
  tq_map<uint32_t, IDictionary*>& GetPageMap() { return m_pages; }

 private:
  ~CRefDocInfo() override = default;

  ISmartPtr<ICombiner> m_combiner;
  tq_map<uint32_t, IDictionary*> m_pages;
};

class CLayoutToPDFCombiner final : public CRefCounter<ICombiner> {
 public:
  CLayoutToPDFCombiner(Layout::CLayoutDocument* layout, IDocumentEx* target, uint32_t flags);

  // Every layout page from `targetIndex` on; a false answer of `status` ends the loop.
  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) override;
  // Layout page `pageIndex` at `targetIndex` (ErrorOutOfRange past either end), with the pages
  // its placeholders show copied once each. The content is written by Finish.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override;

 private:
  struct AddedPage {
    uint32_t layoutIndex;
    IDictionary* page;
  };
  // What a page's content uses, under the names it uses them by.
  struct PageWriter;

  ~CLayoutToPDFCombiner() override;

  // The record of the placeholder's document (the source's for a plain placeholder), made on
  // first use; null when that document cannot be combined into the target.
  CRefDocInfo* InfoFor(Layout::CPlaceholder* placeholder);
  void CombineLayers();
  void CombineLayer(Layout::CLayoutLayer* layer, INamedLayer* parent, uint32_t depth);
  void WritePage(const AddedPage& added);
  void DrawPlaceholder(PageWriter& writer, Layout::CPlaceholder* placeholder, uint32_t index);
  void DrawDecoration(PageWriter& writer, Layout::IDecoElement* element, Layout::ILayer* layer, double x,
                      double y, int32_t placeholderIndex);
  IXOFormEx* PageForm(IDictionary* copied);
  void ImportAnnotations(PageWriter& writer, IDictionary* copied, const tq_matrix& transform);
  void CombineNamedDests();
  void CombineLinks();
  void CombineOutlines();
  void CopyOutline(Layout::COutlineItem* item, IOutlineItemEx* parent, uint32_t depth);
  // The target page of a layout page that was added, or null.
  IDictionary* TargetPage(int32_t layoutIndex) const;
  // [page /XYZ x y null] at the layout point (x, y) of layout page `layoutIndex`.
  IArray* MakeDest(int32_t layoutIndex, double x, double y);
  bool HasNamedDest(const WString& name);

  IDocumentEx* m_target;
  IDOMService* m_dom;
  IObjectFactory* m_factory;
  IPagesEx* m_pages;
  uint32_t m_resolution = 72;
  uint32_t m_sourcePageCount = 0;
  uint32_t m_flags;
  bool m_finished = false;
  ISmartPtr<Layout::CLayoutDocument> m_layout;
  ISmartPtr<CRefDocInfo> m_source;
  bool m_sourceChecked = false;
  tq_map<IBaseDocument*, ISmartPtr<CRefDocInfo>> m_refDocs;
  tq_map<IDictionary*, ISmartPtr<IXOFormEx>> m_pageForms;
  // Copied pages whose annotations went to a layout page already: later placements take copies.
  tq_set<IDictionary*> m_annotsTaken;
  tq_map<Layout::IDecoElement*, ISmartPtr<IXOFormEx>> m_layerForms;
  tq_map<Layout::ILayer*, ISmartPtr<INamedLayer>> m_layerMap;
  tq_vector<AddedPage> m_added;
  // Bookmark names as the target has them: a name the target had before gets a number.
  tq_map<WString, WString> m_destNames;
};

}  // namespace PDF
}  // namespace TQ
