#pragma once
// The services of a document that its dictionaries and streams call back into.

#include <cstdint>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
class IBaseDocEvents;
class ICMap;
class IUMap;
class IFontFile;
namespace OS {
class ICriticalSection;
}
namespace Filters {
class IFilterParams;
}
namespace PDF {

class IObject;
class IName;
class IDictionary;
class IObjectFactory;
class IStreamObject;
class IUndoPDFTransaction;
class IDocProperties;
class IDocCollections;
class CFont;
class CTreeCloner;

// What MergeDeltaFont is given and gives back: `fontKey` names the package the pieces belong
// to, `delta` marks a piece that extends what was merged under the key before, and
// `familyName` receives the family of the merged program.
struct DeltaFontMerge {
  AString fontKey;
  bool delta = false;
  WString familyName;
};

// Reasons given to SetModified / GetUndoManager: 0 asks without marking the document modified.
enum ModifyReason : int32_t { ModifyReasonNone = 0, ModifyReasonEdit = 1 };

// The operations with a body here are those a small stand-in document (tests, scratch
// documents) need not offer: they report that the service is missing.
class IDOMService;

// Edits of the scope are quiet (IDOMService::SetQuietEdits); a null document is passed over.
class CQuietEditScope {
 public:
  explicit CQuietEditScope(IDOMService* dom);
  ~CQuietEditScope();
  CQuietEditScope(const CQuietEditScope&) = delete;
  CQuietEditScope& operator=(const CQuietEditScope&) = delete;

 private:
  IDOMService* m_dom;
  bool m_previous = false;
};

class IDOMService {
 public:
  // The document lock; the document never takes it itself.
  virtual OS::ICriticalSection* GetLock() = 0;
  // The document as a PDF object (type ObjectRelay): the target of unloaded references.
  virtual IObject* GetDomObject() = 0;
  // The object storage that creates and owns every object of the document.
  virtual IObjectFactory* GetObjectStorage() = 0;
  // Marks the document modified (the first time, the event sink hears of it); always true.
  virtual bool SetModified(int32_t reason) = 0;
  // The fully decoded data of `stream`. An empty holder receives a new stream (or the stream's
  // own data when nothing needs decoding and `copy` is false); a filled one is written into.
  virtual void DecodeStream(IStreamObject* stream, ISmartPtr<IStream>& out, bool copy) = 0;
  // Encodes `data` through the stream's own filters and makes the result its data and Length.
  // `params`, when given, replaces the parameters of the stream's DecodeParms.
  virtual void EncodeStream(IStreamObject*, ISmartPtr<IStream>&, Filters::IFilterParams*) {
    ThrowEngineError(ErrorNotImplemented);
  }
  // The data of `stream` with the source's encryption removed and its filters kept.
  virtual void GetRawStreamData(IStreamObject* stream, ISmartPtr<IStream>& out) = 0;
  // Runs one filter once from `in` into `out` (which must hold a stream). `params` is the
  // filter's DecodeParms (a dictionary, or an array whose first element is used), `dict` the
  // stream dictionary the data belongs to, `override` parameters that replace `params`.
  virtual void ApplyFilter(IName*, IObject*, ISmartPtr<IStream>&, ISmartPtr<IStream>&, bool, IDictionary*,
                           Filters::IFilterParams*) {
    ThrowEngineError(ErrorNotImplemented);
  }
  // The document-level collections and properties of the catalog object; null when the
  // document has none.
  virtual IDocCollections* GetDocCollections() { return nullptr; }
  virtual IDocProperties* GetDocProperties() { return nullptr; }
  // The document's stock appearance form of `id` (icons, stamps); null when there is none.
  virtual IStreamObject* GetStockAppearance(int32_t) { return nullptr; }
  // The font collection the document's renderers share (a counted custom font collection of the
  // text layer), or null; setting one holds a reference to it.
  virtual IRefObject* GetFontCollection() { return nullptr; }
  virtual void SetFontCollection(IRefObject*) {}
  // The font programs the document's renderers took from the application for its font objects,
  // by font dictionary: each is fetched once per document, whichever renderer or collection asks
  // for it again. Null when the document keeps none.
  virtual tq_map<IDictionary*, ISmartPtr<IStream>>* GetFontStreamMap() { return nullptr; }
  // The stream the document's objects are read from (the holder may be empty).
  virtual ISmartPtr<IStream>* GetSourceStreamHolder() { return nullptr; }
  // Lookup tables that other parts keep per document; the document only owns them.
  virtual tq_map<uint32_t, uint32_t>* GetNumberMap() { return nullptr; }
  virtual tq_map<AString, uint32_t>* GetNameMap() { return nullptr; }
  virtual ISmartPtr<IRefObject>* GetSharedObjectSlot() { return nullptr; }
  // The dictionaries that stand for file specifications written as plain strings, by the
  // dictionary and key holding the string: a second read of the string finds the same file
  // object. Null when the document keeps none.
  virtual tq_map<std::pair<IDictionary*, AString>, IDictionary*>* GetStringFileSpecs() { return nullptr; }
  // The fonts that written rich text made from font programs, by the key of the program and
  // kind: one font per key in the document, whichever write brings the program. Null when the
  // document keeps none.
  virtual tq_map<AString, IDictionary*>* GetProgramFontMap() { return nullptr; }
  // The receiver of the document's events, or null.
  virtual IBaseDocEvents* GetEventSink() { return nullptr; }
  // Lets the parser decrypt strings as it reads them (nothing for an unencrypted document).
  virtual void AttachStringDecryption() {}
  // An object the document's structure needs (a page or a node of the page tree) could not be
  // read where the cross-reference data puts it: runs the repair scan, once per document.
  // True when the scan ran now, so that a read which failed is worth another try.
  virtual bool RepairDamagedFile() { return false; }
  // Loads the document from the stream in `source`.
  virtual void Load(ISmartPtr<IStream>&) { ThrowEngineError(ErrorNotImplemented); }
  // The code-to-CID map of an Encoding entry: a predefined CMap name or an embedded CMap
  // stream (whose UseCMap becomes the parent). Empty for other objects and unknown names;
  // malformed CMap text raises ErrorInvalidFormat. Maps are cached per stream and per text.
  virtual void LoadCMap(IObject*, ISmartPtr<ICMap>&) { ThrowEngineError(ErrorNotImplemented); }
  // The same for Unicode maps (ToUnicode streams, registry names); empty stream data gives none.
  virtual void LoadUMap(IObject*, ISmartPtr<IUMap>&) { ThrowEngineError(ErrorNotImplemented); }
  // Font objects made by the document: a font over a program (composite or simple, Unicode or
  // glyph CIDs), a standard or substituted font by family, and a font program delivered in
  // pieces. Not available yet: they raise ErrorNotImplemented.
  virtual CFont* CreateCIDFont(IFontFile*, bool /*composite*/, int32_t /*value*/,
                               const char16_t* /*baseFont*/, bool /*embed*/, bool /*glyphIndexed*/,
                               bool /*useRecords*/) {
    ThrowEngineError(ErrorNotImplemented);
  }
  virtual CFont* CreateStandardFont(const char16_t* /*family*/, int32_t /*charset*/, int32_t /*weight*/,
                                    int32_t /*italic*/, bool /*composite*/, bool /*fallback*/,
                                    bool /*useFontsByName*/, bool /*allowStandard14*/) {
    ThrowEngineError(ErrorNotImplemented);
  }
  virtual void MergeDeltaFont(const uint8_t* /*data*/, uint32_t /*size*/, int32_t /*programKind*/,
                              DeltaFontMerge& /*merge*/) {
    ThrowEngineError(ErrorNotImplemented);
  }
  // The document's own copier of object trees into it, made on first request and kept with the
  // document, so that what several copies share is copied once.
  virtual CTreeCloner* GetTreeCloner() { ThrowEngineError(ErrorNotImplemented); }
  // A number no other document of the process has had or will have; 0 when the document has
  // none, and then nothing copied from it is remembered past one copy.
  virtual uint64_t GetInstanceSerial() const { return 0; }
  // With a non-zero reason, marks the document modified first. May be null.
  virtual IUndoPDFTransaction* GetUndoManager(int32_t reason) = 0;
  // While quiet, edits neither mark the document modified nor reach the undo manager: objects a
  // view builds for itself (appearances drawn from an annotation's properties) are no change of
  // the caller's. Returns the previous setting, to be given back when the view is done.
  virtual bool SetQuietEdits(bool) { return false; }
  // The document keeps a reference to the transaction until another one (or none) is set.
  virtual void SetUndoManager(IUndoPDFTransaction* manager) = 0;

 protected:
  ~IDOMService() = default;
};

inline CQuietEditScope::CQuietEditScope(IDOMService* dom) : m_dom(dom) {
  if (m_dom) m_previous = m_dom->SetQuietEdits(true);
}

inline CQuietEditScope::~CQuietEditScope() {
  if (m_dom) m_dom->SetQuietEdits(m_previous);
}

}  // namespace PDF
}  // namespace TQ
