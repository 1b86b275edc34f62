#pragma once
// Writes a linearized file: the catalog, what a reader needs to open the document and the
// first page's objects come first, each later page's objects follow in page order, then the
// objects shared between pages and the document-level ones; a hint stream tells a reader
// where every page and the outlines lie. The pages first take the attributes they inherit
// from the page tree. Two cross-reference sections (classic tables, or cross-reference
// streams with object streams in the compressed variant) and the linearization dictionary
// complete the file.
//
// The objects are written once into temporary buffers; the areas at the front (linearization
// dictionary, first-page cross-reference section) are sized and rendered before anything
// reaches the output, and grown when their contents do not fit.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/save/object_stream_packer.h"
#include "engine/pdf/objects/save/xref_writer.h"

namespace TQ {
namespace PDF {

class IStreamWriter;
class IObjectFactory;
class IDOMService;

class CLinearizedSaver final : public IObjectWalker {
 public:
  static constexpr uint32_t kStreamCapacity = CObjectStreamPacker::kCapacity;
  // Room reserved at first for the linearization dictionary (a line feed follows it).
  static constexpr uint32_t kDictRoom = 120;
  // Room beyond the entries for the first-page trailer (classic) or stream dictionary.
  static constexpr uint32_t kClassicTrailerRoom = 234;
  static constexpr uint32_t kStreamTrailerRoom = 284;

  // The linearization dictionary goes at the writer's position.
  CLinearizedSaver(IStreamWriter* writer, bool compressed);
  ~CLinearizedSaver();
  CLinearizedSaver(const CLinearizedSaver&) = delete;
  CLinearizedSaver& operator=(const CLinearizedSaver&) = delete;

  // `trailer` is the document's trailer; the file gets a new trailer with its Root, Info, ID
  // and Encrypt. A document without pages raises ErrorInvalidUse.
  void WriteLinearized(IDictionary* trailer);
  bool Visit(IObject* object) override;
  // Puts back the object numbers and flags the save changed (after a failure).
  void Rollback();
  // Where the file's cross-reference data begins (the first-page section), the next free
  // object number and the format written.
  const XRefSaveResult& GetResult() const { return m_result; }

  // Numbers the layout used (for tests and diagnostics).
  uint32_t GetFirstPageObjectCount() const;
  uint32_t GetSharedObjectCount() const { return static_cast<uint32_t>(m_sharedOrder.size()); }

 private:
  struct PageRecord;
  struct Entry;
  struct Pieces;

  void Collect(IDictionary* trailer);
  void CollectPageTree(const tq_vector<IDictionary*>& pages);
  void PushDownInheritedAttributes(const tq_vector<IDictionary*>& pages);
  void ShareDocumentLevel();
  void WalkGroup(IObject* start, tq_vector<IObject*>& list, size_t& cursor,
                 tq_vector<IObject*>* through = nullptr, size_t* throughCursor = nullptr);
  void Drain(tq_vector<IObject*>& list, size_t& cursor, tq_vector<IObject*>* through = nullptr,
             size_t* throughCursor = nullptr);
  void WalkPage(IDictionary* page, tq_vector<IObject*>& list, size_t& cursor,
                tq_vector<IObject*>* through = nullptr, size_t* throughCursor = nullptr);
  void WalkPageEntries(IDictionary* page);
  void Layout();
  uint32_t AppendGroup(const tq_vector<IObject*>& objects, IObject* pageObject, uint8_t section);
  void AppendOutlines(const tq_vector<IObject*>& objects, uint8_t section);
  void AssignNumbers();
  void WriteBuffers();
  void WriteBuffer(uint8_t section, const ISmartPtr<IStream>& buffer);
  void FillObjectStream(uint32_t entryIndex);
  void BuildHints(uint64_t firstPageStart, uint64_t firstLength, ISmartPtr<IStream>& out);
  bool RenderPieces(uint64_t room, uint64_t extra, Pieces& pieces);
  void RenderClassicXRef(Pieces& pieces);
  void RenderStreamXRef(Pieces& pieces);
  void WriteOutput(const Pieces& pieces);
  void NoteState(IObject* object);

  IStreamWriter* m_writer;
  bool m_compressed;
  uint64_t m_bodyStart;
  IObjectFactory* m_factory = nullptr;
  IDOMService* m_dom = nullptr;
  IDictionary* m_trailerObject = nullptr;
  IDictionary* m_encrypt = nullptr;
  IDictionary* m_catalog = nullptr;
  IDictionary* m_linDict = nullptr;
  IStreamObject* m_hintStream = nullptr;
  IStreamObject* m_mainXRef = nullptr;

  tq_vector<PageRecord*> m_pages;
  tq_map<IObject*, int32_t> m_firstPageObjects;
  tq_set<IObject*> m_otherPageObjects;
  tq_map<IObject*, int32_t> m_sharedObjects;
  tq_vector<IObject*> m_sharedOrder;
  tq_set<IObject*> m_excluded;
  tq_vector<IObject*> m_rest;
  int32_t m_pageIndex = 0;
  // The page-tree nodes and the pages' thumbnail images: no page walk takes them through the
  // page's Parent. A node a page reaches another way (a damaged file naming a node as a
  // resource) is the page's all the same, with the nodes behind it but no other page.
  tq_set<IObject*> m_pageTree;
  // The page being walked; its own entries are walked once, all but its Parent.
  IDictionary* m_walkedPage = nullptr;
  bool m_walkedPageEntries = false;
  tq_vector<IObject*> m_thumbnails;
  // The first-page section's objects that come before the first page's own: the catalog, what
  // a reader needs to open the document, and the rest of what the trailer reaches.
  tq_vector<IObject*> m_leading;
  // Where the first-page walk puts what it finds (the leading objects or the first page's).
  tq_vector<IObject*>* m_firstList = nullptr;
  // The outlines, walked apart so that they lie together: at the end, or after the first
  // page's objects when the document opens with them shown.
  tq_vector<IObject*> m_outlines;
  IObject* m_outlineRoot = nullptr;
  bool m_outlinesFirst = false;
  // Where the document-level walk puts what it finds (the outlines or the rest).
  tq_vector<IObject*>* m_restList = nullptr;
  // Everything the document-level walk and the first-page walk after the first page took: a
  // later page that reaches it leaves it there, unless other later pages reach it too.
  tq_set<IObject*> m_documentLevel;
  bool m_takingDocumentLevel = false;

  tq_vector<Entry> m_entries;
  // Entry indices of the shared-object hint groups; the first page's come first.
  tq_vector<uint32_t> m_sharedTable;
  // The hint group of each written object (objects inside object streams share their stream's).
  tq_map<IObject*, uint32_t> m_sharedIndex;
  uint32_t m_hintIndex = 0;
  uint32_t m_sharedStart = 0;
  uint32_t m_firstXRefIndex = 0;
  uint32_t m_mainXRefIndex = 0;
  // The outline group: its first written entry (the outline dictionary's), the number of
  // written entries and the entry range; no group when the count is 0.
  uint32_t m_outlineEntry = 0;
  uint32_t m_outlineCount = 0;
  uint32_t m_outlineBegin = 0;
  uint32_t m_outlineEnd = 0;

  ISmartPtr<IStream> m_buffers[2];

  struct SavedState {
    IObject* object;
    uint32_t objNum;
    uint8_t flags;
  };
  tq_vector<SavedState> m_saved;
  XRefSaveResult m_result;
};

}  // namespace PDF
}  // namespace TQ
