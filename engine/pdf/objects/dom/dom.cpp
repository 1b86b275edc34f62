#include "engine/pdf/objects/dom/dom.h"

#include <atomic>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "engine/pdf/objects/xref/object_stream_reader.h"

namespace TQ {
namespace PDF {

namespace {

uint64_t NextInstanceSerial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

uint64_t NextChangeStamp() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// Marks a slot (or an object stream) as being loaded for the length of one load, so that a
// request that comes back to it while it loads resolves to nothing instead of recursing.
class CLoadingMark {
 public:
  CLoadingMark(CXRefSlot* slot, uint32_t& depth) : m_slot(slot), m_depth(depth) {
    if (m_slot) m_slot->SetLoading(true);
    ++m_depth;
  }
  ~CLoadingMark() {
    if (m_slot) m_slot->SetLoading(false);
    --m_depth;
  }
  CLoadingMark(const CLoadingMark&) = delete;
  CLoadingMark& operator=(const CLoadingMark&) = delete;

 private:
  CXRefSlot* m_slot;
  uint32_t& m_depth;
};

class COpeningMark {
 public:
  COpeningMark(tq_set<uint32_t>& opening, uint32_t streamNum) : m_opening(opening), m_streamNum(streamNum) {
    m_opening.insert(streamNum);
  }
  ~COpeningMark() { m_opening.erase(m_streamNum); }
  COpeningMark(const COpeningMark&) = delete;
  COpeningMark& operator=(const COpeningMark&) = delete;

 private:
  tq_set<uint32_t>& m_opening;
  uint32_t m_streamNum;
};

}  // namespace

CDom::CDom(IBaseDocEvents* sink)
    : m_storage(this),
      m_sink(sink),
      m_instanceSerial(NextInstanceSerial()),
      m_changeStamp(NextChangeStamp()) {
  m_security.SetDocumentService(this);
  m_lock = OS::CSystemTools::Instance()->CreateLock();
}

CDom::~CDom() {
  // The undo records point at objects that die with the storage.
  if (m_undo) m_undo->DropRecords();
  // Renderers that still hold the cache find it empty.
  m_fontPrograms->Clear();
  ReleaseDocProps(m_trailer, false);
  DropReader();
  if (m_lock) m_lock->Destroy();
}

IObject* CDom::ResolveReference(IIndirect* reference) {
  if (!reference) return nullptr;
  return LoadObject(reference->GetRefObjNum(), reference->GetRefGenNum());
}

IObject* CDom::LoadObject(uint32_t objNum, uint32_t generation) {
  // A password given since the last request may let loading finish; this can repair the file.
  CompletePendingLoad();
  // After a repair scan every object of the file is in the repaired map.
  if (m_repaired) {
    // Read before the file key was known, their strings are still encrypted and their streams
    // not marked as such: they are not handed out before they are read again.
    if (m_reloadPending && !m_security.CanDecrypt() && objNum != m_keepObjNum)
      ThrowEngineError(ErrorDocSecurity);
    return m_xref.FindRepairedObject(objNum, generation);
  }
  return LoadXrefEntry(m_xref.FindEntry(objNum, generation), objNum);
}

IObject* CDom::LoadXrefEntry(CXRefSlot* slot, uint32_t objNum) {
  if (!slot) return nullptr;
  if (slot->object) return slot->object;
  if (!m_parser) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
      LogLine(log) << "TQ: "
                   << "CStreamReader not available."
                   << "\n";
    }
    return nullptr;
  }
  // An object whose loading needs itself (a stream whose Length refers to that very stream)
  // gets nothing for the inner request; so does a chain of such loads that goes too deep.
  if (slot->IsLoading() || m_loadDepth >= kMaxLoadDepth) return nullptr;

  const CXRefEntry entry = slot->entry;
  IObject* object = nullptr;
  {
    CLoadingMark mark(slot, m_loadDepth);
    // The parser builds the object with the model's own edits; reading the file is no edit, so
    // none of them reaches an open undo transaction (whose undo would empty what was read).
    CQuietEditScope quiet(this);
    switch (entry.GetKind()) {
      case CXRefEntry::KindInUse:
        object = m_parser->ReadIndirectObjectAt(entry.GetOffset(), objNum, entry.GetGeneration(), nullptr);
        break;
      case CXRefEntry::KindCompressed:
        if (CObjectStreamReader* reader = GetObjectStreamReader(entry.GetStreamNum())) {
          // The number comes from the cross-reference entry: the stream's own header may lie.
          object = reader->GetObject(entry.GetIndex(), objNum);
        }
        break;
      default:
        return nullptr;
    }
  }
  slot->object = object;
  return object;
}

CObjectStreamReader* CDom::GetObjectStreamReader(uint32_t streamNum) {
  if (auto it = m_objectStreams.find(streamNum); it != m_objectStreams.end()) return it->second;
  if (m_openingStreams.count(streamNum)) return nullptr;

  CXRefSlot* slot = m_xref.FindEntry(streamNum, 0);
  if (!slot || slot->entry.GetKind() != CXRefEntry::KindInUse) ThrowEngineError(ErrorInvalidFormat);
  IObject* object = slot->object ? slot->object : LoadXrefEntry(slot, streamNum);
  if (!object || object->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidFormat);

  // Decoding the stream may need objects of this very stream (a Length or DecodeParms kept
  // inside it): those resolve to nothing while it opens.
  COpeningMark mark(m_openingStreams, streamNum);
  std::unique_ptr<CObjectStreamReader> reader = std::make_unique<CObjectStreamReader>(&m_storage);
  reader->Open(static_cast<IStreamObject*>(object));
  CObjectStreamReader* opened = reader.release();
  m_objectStreams.emplace(streamNum, opened);
  return opened;
}

void CDom::DropReader() {
  for (auto& [number, reader] : m_objectStreams) delete reader;
  m_objectStreams.clear();
  m_parser.reset();
}

bool CDom::SetModified(int32_t reason) {
  if (m_quietEdits) return true;
  // Every edit, not only the first: caches of page text compare the stamp.
  m_changeStamp = NextChangeStamp();
  if (!m_saveOptions.m_modified) {
    if (m_sink) m_sink->FireEvent(IBaseDocEvents::EventModified, reason);
    m_saveOptions.m_modified = true;
  }
  return true;
}

void CDom::SetUndoManager(IUndoPDFTransaction* manager) { m_undo.Assign(manager); }

IUndoPDFTransaction* CDom::GetUndoManager(int32_t reason) {
  // Repairs made while a file opens are part of reading it, not edits to undo.
  if (m_quietEdits) return nullptr;
  if (reason != ModifyReasonNone) SetModified(reason);
  return m_undo.Get();
}

void CDom::AttachStringDecryption() {
  // The file's encryption decides, not the security chosen for the next save.
  IStringDecryptor* decryptor = m_security.GetStringDecryptor();
  if (!decryptor) {
    // Another revision may be unencrypted: its strings pass as read.
    if (m_parser) m_parser->SetStringDecryptor(nullptr);
    return;
  }
  if (!m_parser) ThrowEngineError(ErrorInvalidFormat);
  m_parser->SetStringDecryptor(decryptor);
}

IDictionary* CDom::EnsureTrailer() {
  if (!m_trailer) m_trailer = m_storage.CreateDictionary(nullptr, false);
  return m_trailer;
}

const char* CDom::StockAppearanceName(int32_t id) {
  static const char* const kNames[] = {
      "appear/comments/Check.xo",
      "appear/comments/Circle.xo",
      "appear/comments/Comment.xo",
      "appear/comments/Cross.xo",
      "appear/comments/Help.xo",
      "appear/comments/Insert.xo",
      "appear/comments/Key.xo",
      "appear/comments/NewParagraph.xo",
      "appear/comments/Note.xo",
      "appear/comments/Paragraph.xo",
      "appear/comments/RightArrow.xo",
      "appear/comments/RightPointer.xo",
      "appear/comments/Star.xo",
      "appear/comments/UpArrow.xo",
      "appear/comments/UpLeftArrow.xo",
      "appear/attachment/Graph.xo",
      "appear/attachment/PushPin.xo",
      "appear/attachment/Paperclip.xo",
      "appear/attachment/Tag.xo",
      "appear/sign/sign-e.xo",
      "appear/sign/sign-ts.xo",
      "appear/sign/sign-ct.xo",
      "appear/sign/sign-vt.xo",
      "appear/sign/sign-vu.xo",
      "appear/sign/sign-v.xo",
      "appear/sign/sign-x.xo",
      "appear/sign/sign-cm.xo",
      "appear/sound/Mic.xo",
      "appear/sound/Speaker.xo",
      "stamps/Approved.xo",
      "stamps/Experimental.xo",
      "stamps/NotApproved.xo",
      "stamps/AsIs.xo",
      "stamps/Expired.xo",
      "stamps/NotForPublicRelease.xo",
      "stamps/Confidential.xo",
      "stamps/Final.xo",
      "stamps/Sold.xo",
      "stamps/Departmental.xo",
      "stamps/ForComment.xo",
      "stamps/TopSecret.xo",
      "stamps/Draft.xo",
      "stamps/ForPublicRelease.xo",
      "stamps/Completed.xo",
      "stamps/InformationOnly.xo",
      "stamps/PreliminaryResults.xo",
      "stamps/Void.xo",
  };
  constexpr int32_t kFirst = 2;
  constexpr int32_t kCount = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
  return id >= kFirst && id < kFirst + kCount ? kNames[id - kFirst] : "";
}

IStreamObject* CDom::GetStockAppearance(int32_t id) {
  if (auto found = m_stockAppearances.find(id); found != m_stockAppearances.end()) return found->second;
  IStreamObject* form = nullptr;
  const char* name = StockAppearanceName(id);
  if (*name) {
    constexpr int32_t kFirstStamp = 31;
    constexpr int32_t kGerman = 0x6465;  // "de"
    WString entry;
    for (const char* p = name; *p; ++p) entry.push_back(static_cast<char16_t>(*p));
    CApp* app = CApp::Instance();
    ISmartPtr<IStream> data;
    if (id < kFirstStamp) {
      app->OpenStorageStream(data, CApp::kDefaultPackage, entry.c_str());
    } else {
      if (app->GetSettings()->GetLanguage() == kGerman)
        app->OpenStorageStream(data, u"pdf-orvane-de.pds", entry.c_str());
      if (!data) app->OpenStorageStream(data, u"pdf-orvane-en.pds", entry.c_str());
    }
    if (data) {
      try {
        CStreamReader reader(data.Get(), &m_storage);
        IObject* object = reader.ParseObject(false);
        if (object && object->GetType() == ObjectStream) form = static_cast<IStreamObject*>(object);
      } catch (const IException& e) {
        // A damaged entry is as missing as an absent one; a failed allocation is not.
        if (e.GetCode() == ErrorOutOfMemory) throw;
      }
    }
  }
  m_stockAppearances.emplace(id, form);
  return form;
}

}  // namespace PDF
}  // namespace TQ
