#pragma once
// One PDF (or FDF) document in memory: it owns the object storage, the cross-reference table,
// the parser over the source stream, the security state and the save options; it loads
// indirect objects the first time a reference to them is resolved, and offers the services
// that objects and the document structure call (stream decoding and encoding, loading).

#include <cstdint>
#include <memory>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/pdf/font_program_cache.h"
#include "engine/fonts/pdf/standard_font_cache.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_storage.h"
#include "engine/pdf/objects/save/save_options.h"
#include "engine/pdf/objects/xref/cross_reference.h"

namespace TQ {
namespace Encoders {
class CColorProfile;
}
namespace Graphics {
class CRGBHelper;
}
namespace PDF {

class ICSTransformer;
class CColourCache;
class CStreamReader;
class CObjectStreamReader;
class CDocProps;

class CDom final : public IRelay, public IDOMService, public IXRefLoader, public CBaseMemObject {
 public:
  // Files shorter than this are refused by a load of the first page.
  static constexpr uint64_t kMinLinearizedFileSize = 512;
  // The header is looked for in this many bytes from the start of the file.
  static constexpr uint32_t kHeaderSearch = 1024;
  // Objects whose loading needs further objects (a Length or decoding parameter held
  // elsewhere) nest at most this deep; deeper requests resolve to nothing.
  static constexpr uint32_t kMaxLoadDepth = 64;

  // Modes of LoadLinearizedPart.
  enum LinearizedMode : int32_t { LoadFirstPage = 0, QueryFirstPageEnd = 1, QueryFileLength = 2 };

  // `sink` (not owned, may be null) hears of the first modification.
  explicit CDom(IBaseDocEvents* sink = nullptr);
  ~CDom() override;
  CDom(const CDom&) = delete;
  CDom& operator=(const CDom&) = delete;

  // IObject: the document itself (type ObjectRelay).
  int32_t GetType() const override { return ObjectRelay; }
  uint8_t GetFlags() const override { return 0; }
  void SetFlags(uint8_t) override {}
  uint32_t GetObjNum() const override { return 0; }
  void SetObjNum(uint32_t) override {}
  void Write(IStreamWriter*) override {}
  void Accept(IObjectWalker*, uint32_t) override {}
  IObject* Clone(IObjectFactory*, IIndirectCloner*) override { return nullptr; }

  // IRelay
  IObject* ResolveReference(IIndirect* reference) override;
  // The object of a cross-reference slot, parsed on first request and kept in the slot.
  IObject* LoadXrefEntry(CXRefSlot* slot, uint32_t objNum) override;
  // The object (objNum, generation) as the current revision shows it, loaded on first request
  // (what a reference to it resolves to); null when the file has none.
  IObject* LoadObject(uint32_t objNum, uint32_t generation);

  // IDOMService
  OS::ICriticalSection* GetLock() override { return m_lock; }
  IObject* GetDomObject() override { return this; }
  IObjectFactory* GetObjectStorage() override { return &m_storage; }
  bool SetModified(int32_t reason) override;
  void DecodeStream(IStreamObject* stream, ISmartPtr<IStream>& out, bool copy) override;
  void EncodeStream(IStreamObject* stream, ISmartPtr<IStream>& data,
                    Filters::IFilterParams* override) override;
  void GetRawStreamData(IStreamObject* stream, ISmartPtr<IStream>& out) override;
  void ApplyFilter(IName* filter, IObject* params, ISmartPtr<IStream>& in, ISmartPtr<IStream>& out,
                   bool encode, IDictionary* dict, Filters::IFilterParams* override) override;
  IDocCollections* GetDocCollections() override;
  IDocProperties* GetDocProperties() override;
  IRefObject* GetFontCollection() override { return m_fontCollection.Get(); }
  void SetFontCollection(IRefObject* collection) override { m_fontCollection.Assign(collection); }
  tq_map<IDictionary*, ISmartPtr<IStream>>* GetFontStreamMap() override { return &m_fontStreams; }
  ISmartPtr<IStream>* GetSourceStreamHolder() override { return &m_source; }
  tq_map<uint32_t, uint32_t>* GetNumberMap() override { return &m_numberMap; }
  tq_map<AString, uint32_t>* GetNameMap() override { return &m_nameMap; }
  ISmartPtr<IRefObject>* GetSharedObjectSlot() override { return &m_sharedObject; }
  tq_map<std::pair<IDictionary*, AString>, IDictionary*>* GetStringFileSpecs() override {
    return &m_stringFileSpecs;
  }
  tq_map<AString, IDictionary*>* GetProgramFontMap() override { return &m_programFonts; }
  IBaseDocEvents* GetEventSink() override { return m_sink; }
  void AttachStringDecryption() override;
  void Load(ISmartPtr<IStream>& source) override;
  bool RepairDamagedFile() override;
  IUndoPDFTransaction* GetUndoManager(int32_t reason) override;
  bool SetQuietEdits(bool quiet) override {
    const bool previous = m_quietEdits;
    m_quietEdits = quiet;
    return previous;
  }
  CTreeCloner* GetTreeCloner() override;
  uint64_t GetInstanceSerial() const override { return m_instanceSerial; }
  // Changes with every edit that marks the document modified; no two documents share a value,
  // so text read from one instance is never taken for another's.
  uint64_t GetChangeStamp() const { return m_changeStamp; }
  void SetUndoManager(IUndoPDFTransaction* manager) override;
  // Character maps of the document's fonts (dom_fonts.cpp).
  void LoadCMap(IObject* object, ISmartPtr<ICMap>& map) override;
  void LoadUMap(IObject* object, ISmartPtr<IUMap>& map) override;
  // The standard font programs that the document's fonts share.
  CStandardFontCache* GetStandardFontCache() { return &m_standardFonts; }
  // The parsed programs (and their outlines) that outlast the pages drawing them.
  CFontProgramCache* GetFontProgramCache() { return m_fontPrograms.Get(); }
  // Fonts the document makes (dom_font_creation.cpp).
  CFont* CreateCIDFont(IFontFile* program, bool composite, int32_t value, const char16_t* baseFont,
                       bool embed, bool glyphIndexed, bool useRecords) override;
  CFont* CreateStandardFont(const char16_t* family, int32_t charset, int32_t weight, int32_t italic,
                            bool composite, bool fallback, bool useFontsByName,
                            bool allowStandard14) override;
  void MergeDeltaFont(const uint8_t* data, uint32_t size, int32_t programKind,
                      DeltaFontMerge& merge) override;

  // The catalog object attached to the trailer, created on first request (with an empty
  // trailer when the document has none yet).
  CDocProps* GetDocProps();
  // Destroys the object-stream readers and the parser: no object can be loaded afterwards.
  void DropReader();
  // The reader of object stream `streamNum`, opened on first request; null while that very
  // stream is being opened (an object stream whose opening needs one of its own objects).
  CObjectStreamReader* GetObjectStreamReader(uint32_t streamNum);
  // Marks the document as an FDF file and loads it when the holder holds a stream.
  void LoadFDF(ISmartPtr<IStream>& source);
  // Reads the linearization parameters: mode QueryFileLength returns L, QueryFirstPageEnd E;
  // LoadFirstPage loads only the first page's section and returns 0.
  uint64_t LoadLinearizedPart(ISmartPtr<IStream>& source, int32_t mode);
  // Shows revision `index` (0 = the oldest).
  void SelectRevision(int32_t index);
  // An encrypted file is read before its password is given; once the file key is known, this
  // does what loading had to leave: the catalog check (with its repair scan) and, after a
  // repair, reading the repaired objects again with decryption. Every reference resolved does
  // it first; callers that read the cross-reference table directly call it before they do.
  // Does nothing while an object is being loaded or while the key is unknown.
  void CompletePendingLoad();

  // Saving (dom_save.cpp). A full save writes the whole document anew; afterwards every
  // object is in memory and the output becomes the source (released unless `keepSource`).
  // The output must not be the source itself: ErrorInvalidUse.
  void Save(ISmartPtr<IStream>& output, bool keepSource);
  // Only for FDF documents (else ErrorInvalidUse).
  void SaveFDF(ISmartPtr<IStream>& output);
  // Appends a revision with the changes: to the source itself, or to a copy of it in `output`.
  void SaveIncremental(ISmartPtr<IStream>& output);
  // Writes one revision; with `exportOnly` the document's table is left as it was.
  void SaveRevision(ISmartPtr<IStream>& output, bool exportOnly, IDictionary* signature);
  // True when `stream` is the source: the same object, or a stream over the same file.
  bool IsSourceStream(IStream* stream);
  // Whether the page tree holds a page (a linearized save needs a first page).
  bool HasPages();
  // The resource-package entry of a stock appearance id; empty for ids that have none.
  static const char* StockAppearanceName(int32_t id);
  // The stock appearance form of `id` (icons 2 to 30, stamps 31 to 48) as a stream object of
  // this document's storage, read from the resource packages on first request and kept, as is a
  // miss (null: an unknown id, no such entry, or an entry that is not one stream object). Stamps
  // come in the application's language: German from the German package where it has the entry,
  // else English. Callers that change the form copy it first.
  IStreamObject* GetStockAppearance(int32_t id) override;

  // Colour (dom_colour.cpp). The document keeps one transformer per colour-space array, and
  // one per family for the families 1 to 7 and 12 given without an array; a miss makes it with
  // CreateColorSpaceTransformer. Chains of base and alternate spaces that reach a space being
  // built, or nest too deep, give none.
  ISmartPtr<ICSTransformer> GetColorSpaceTransformer(int32_t family, IArray* array);
  ISmartPtr<ICSTransformer> GetColorTransformer(int32_t family, IArray* array);
  // The application's default profile of kind 1 (RGB v4), 2 (RGB) or 3 (CMYK), asked once and
  // kept; none for other kinds and when there is none.
  ISmartPtr<Encoders::CColorProfile> GetColorProfile(int32_t kind);
  ISmartPtr<Encoders::CColorProfile> GetDefaultProfile(int32_t kind);
  // The document's DeviceRGB-to-CMYK transformer, made on first request and kept.
  ISmartPtr<ICSTransformer> GetRGBToCMYKTransformer();
  ISmartPtr<ICSTransformer> GetDeviceTransformer();
  // The document's RGB/CMYK converters (RGB to CMYK with `toCmyk`, else CMYK to RGB), made once
  // each by the application from the document's profiles of kinds 2 and 3.
  ISmartPtr<Graphics::CRGBHelper> GetOutputTransform(bool toCmyk);
  ISmartPtr<Graphics::CRGBHelper> GetRGBHelper();

  void SetEventSink(IBaseDocEvents* sink) { m_sink = sink; }
  CObjectStorage& GetStorage() { return m_storage; }
  CXRefTable& GetXRefTable() { return m_xref; }
  CCommonDocProps& GetSaveOptions() { return m_saveOptions; }
  CDocSecurity& GetSecurity() { return m_security; }
  // The current trailer (null until a load or an operation that needs one).
  IDictionary* GetTrailer() const { return m_trailer; }
  // The current trailer, created empty when there is none.
  IDictionary* EnsureTrailer();
  CStreamReader* GetParser() const { return m_parser.get(); }
  bool IsRepaired() const { return m_repaired; }
  bool IsFDF() const { return m_fdf; }
  uint64_t GetFileSize() const { return m_fileSize; }
  uint64_t GetHeaderOffset() const { return m_headerOffset; }
  uint64_t GetBodyStart() const { return m_bodyStart; }

 private:
  void CreateParser(IStream* stream);
  // False when the file has no header: offsets then count from its start.
  bool ReadHeader(CStreamReader& parser);
  // The repair scan from the body start; leaves the parser in place.
  void Repair();
  // A trailer over the last catalog the repair scan found, or null.
  IDictionary* TrailerFromCatalog();
  // Detects the security handler from the current trailer; false when its Encrypt entry
  // leads to no dictionary that can be read (other errors pass through).
  bool DetectSecurity();
  // The trailer of the table, or the one made over a catalog by the repair.
  IDictionary* CurrentTrailer() const;
  // After a repair: re-reads what decryption needs, then releases the parser. Without the
  // file key yet the parser is kept and the re-reading waits for CompletePendingLoad.
  void FinishRepair();
  // Parses the repaired objects again with decryption and points every reference at them.
  void ReloadRepairedObjects();
  // The catalog check an encrypted file gets once its key is known: a catalog that cannot be
  // read leads to the repair scan, which keeps the security handler and the password given.
  void CheckEncryptedRoot();
  // The Root of the current trailer as a dictionary; null also when resolving it fails.
  IDictionary* ResolveRoot();
  // False when the catalog refers to a page tree that the cross-reference data does not lead to.
  bool PageTreeReachable();
  IObject* ParseAt(const CXRefSlot& slot, uint32_t objNum);
  // Tells the catalog object attached to `trailer` to release what it caches; with `detach`
  // it is also taken off the trailer.
  void ReleaseDocProps(IDictionary* trailer, bool detach);
  // Puts the first page of a linearized file into the catalog's (stand-in) page tree.
  void InsertFirstPage(IDictionary* page);
  class CQuietEdits;
  void ResetFileReferences();

  // The maps loaded from streams: by stream object, and by the SHA-256 digest of the decoded
  // text so that identical embedded maps are read once.
  template <class Map>
  struct MapCache {
    tq_map<IStreamObject*, ISmartPtr<Map>> byStream;
    tq_map<AString, ISmartPtr<Map>> byText;
  };
  // A map stream that decodes to more than this is refused (logged): the font is read without
  // the map.
  static constexpr uint64_t kMaxMapText = 16u << 20;
  // The decoded data of a map stream, every filter stage bounded by kMaxMapText; false (and
  // no data) when it decodes to more.
  bool DecodeMapStream(IStreamObject* stream, ISmartPtr<IStream>& out);
  // A map has at most this many parents through UseCMap; deeper ones are left out.
  static constexpr uint32_t kMaxMapChain = 16;
  template <class Map, class Impl>
  void LoadMap(IObject* object, ISmartPtr<Map>& map, MapCache<Map>& cache);

  // Declared first so that it is destroyed last: it owns every object.
  CObjectStorage m_storage;
  CXRefTable m_xref;
  std::unique_ptr<CStreamReader> m_parser;
  ISmartPtr<IStream> m_source;
  tq_map<uint32_t, CObjectStreamReader*> m_objectStreams;
  // Object streams being opened right now.
  tq_set<uint32_t> m_openingStreams;
  uint32_t m_loadDepth = 0;
  // While set, edits are part of reading the file: no undo records, no modified mark.
  bool m_quietEdits = false;
  uint64_t m_fileSize = 0;
  uint64_t m_headerOffset = 0;
  uint64_t m_bodyStart = 0;
  bool m_repaired = false;
  bool m_fdf = false;
  // Encrypted files whose key was unknown while loading: the repaired objects still have to be
  // read again with decryption (until then they are refused with ErrorDocSecurity, except the
  // Encrypt dictionary numbered m_keepObjNum), and the catalog still has to be checked.
  bool m_reloadPending = false;
  bool m_rootCheckPending = false;
  bool m_completing = false;
  uint32_t m_keepObjNum = 0;
  IDictionary* m_trailer = nullptr;
  // Made by a repair that found objects but no trailer.
  IDictionary* m_scanTrailer = nullptr;
  IBaseDocEvents* m_sink;
  CCommonDocProps m_saveOptions;
  CDocSecurity m_security;
  tq_map<uint32_t, uint32_t> m_numberMap;
  tq_map<AString, uint32_t> m_nameMap;
  ISmartPtr<IRefObject> m_sharedObject;
  tq_map<AString, IDictionary*> m_programFonts;
  OS::ICriticalSection* m_lock = nullptr;
  // Counted: the transaction lives while the document records into it.
  ISmartPtr<IUndoPDFTransaction> m_undo;
  MapCache<ICMap> m_cmaps;
  MapCache<IUMap> m_umaps;
  CStandardFontCache m_standardFonts;
  ISmartPtr<CFontProgramCache> m_fontPrograms = MakeRef<CFontProgramCache>();
  // The fonts the document made, found again by what they were made from.
  struct FontRecord {
    ISmartPtr<IFontFile> program;
    WString family;
    uint32_t key = 0;
    bool composite = false;
    bool glyphIndexed = false;
    IDictionary* font = nullptr;
  };
  tq_vector<FontRecord> m_fontRecords;
  // Fonts of merged font packages by family, and the packages by the caller's key.
  tq_map<WString, IDictionary*> m_fontsByName;
  tq_map<AString, ISmartPtr<IStream>> m_mergedFonts;
  // The renderers' font collection, which holds streams of this document's fonts.
  ISmartPtr<IRefObject> m_fontCollection;
  tq_map<IDictionary*, ISmartPtr<IStream>> m_fontStreams;
  tq_map<std::pair<IDictionary*, AString>, IDictionary*> m_stringFileSpecs;
  void FillFontRecordsFromForm();
  // Map streams being read right now (a UseCMap cycle gives no parent) and how deep.
  tq_set<IStreamObject*> m_mapsInProgress;
  tq_map<int32_t, IStreamObject*> m_stockAppearances;
  uint32_t m_mapDepth = 0;
  // What the last committed save wrote (dom_save.cpp): it replaces the loaded table's
  // startxref, next object number and format for later incremental saves.
  bool m_saved = false;
  uint32_t m_savedFormat = 0;
  uint64_t m_savedStartXref = 0;
  uint32_t m_savedNextObjNum = 0;
  // Transformers, profiles and converters of the document (dom_colour.cpp); after the storage,
  // so that it goes first.
  struct ColourCacheDeleter {
    void operator()(CColourCache* cache) const;
  };
  std::unique_ptr<CColourCache, ColourCacheDeleter> m_colour;
  CColourCache& Colour();
  // The copier of object trees into this document (dom_cloner.cpp), made on first request;
  // last here, so that it goes before the objects it refers to.
  struct CTreeClonerDeleter {
    void operator()(CTreeCloner* cloner) const;
  };
  std::unique_ptr<CTreeCloner, CTreeClonerDeleter> m_treeCloner;
  const uint64_t m_instanceSerial;
  uint64_t m_changeStamp;
};

}  // namespace PDF
}  // namespace TQ
