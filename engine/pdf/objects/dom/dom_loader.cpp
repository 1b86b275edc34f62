// Loading a document: the header, the cross-reference data with its repair fallback, the
// trailer and its catalog, the first page of a linearized file, and revision selection.

#include <cmath>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "engine/pdf/objects/xref/object_stream_reader.h"
#include "engine/pdf/objects/model/stream_reader.h"

namespace TQ {
namespace PDF {

namespace {

void LogText(int32_t level, const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(level)) {
    LogLine(log) << "TQ: " << text << "\n";
  }
}

// The number of the Encrypt dictionary a trailer refers to; 0 when it is held directly.
uint32_t EncryptObjNum(IDictionary* trailer) {
  IObject* encrypt = trailer ? trailer->Get("Encrypt") : nullptr;
  return encrypt && encrypt->GetType() == ObjectIndirect ? static_cast<IIndirect*>(encrypt)->GetRefObjNum()
                                                         : 0;
}

// The trailer's Encrypt entry as a dictionary; null also when it cannot be read.
IDictionary* EncryptDictionary(IDictionary* trailer) {
  try {
    return trailer ? trailer->GetDictionary("Encrypt") : nullptr;
  } catch (const IException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    return nullptr;
  }
}

// A non-negative number as an unsigned 64-bit value (negative and NaN give 0).
uint64_t ToUInt64(const INumeric* number) { return number ? SaturateToUInt64(number->GetReal()) : 0; }

}  // namespace

// Keeps edits made while reading a file out of undo and the modified mark.
class CDom::CQuietEdits {
 public:
  explicit CQuietEdits(CDom& dom) : m_dom(dom), m_previous(dom.m_quietEdits) { m_dom.m_quietEdits = true; }
  ~CQuietEdits() { m_dom.m_quietEdits = m_previous; }
  CQuietEdits(const CQuietEdits&) = delete;
  CQuietEdits& operator=(const CQuietEdits&) = delete;

 private:
  CDom& m_dom;
  bool m_previous;
};

void CDom::CreateParser(IStream* stream) {
  DropReader();
  m_parser = std::make_unique<CStreamReader>(stream, &m_storage);
}

bool CDom::ReadHeader(CStreamReader& parser) {
  parser.Seek(0);
  const char* keyword = m_fdf ? "FDF-" : "PDF-";
  const uint64_t size = m_fileSize;
  bool found = false;
  for (uint32_t i = 0; i < kHeaderSearch && parser.Tell() < size; ++i) {
    if (parser.ReadByte() != '%') continue;
    // The keyword must follow the "%" directly: other data before the header may well hold
    // "%" signs and comment lines, and skipping those could skip the header itself.
    const uint64_t at = parser.Tell();
    uint32_t matched = 0;
    while (matched < 4 && parser.Tell() < size &&
           parser.ReadByte() == static_cast<uint8_t>(keyword[matched])) {
      ++matched;
    }
    if (matched == 4) {
      found = true;
      break;
    }
    parser.Seek(at);
  }
  if (!found) {
    // Offsets count from the start of the file then, and the body starts there.
    m_headerOffset = 0;
    m_bodyStart = 0;
    parser.SetBaseOffset(0);
    return false;
  }

  m_headerOffset = parser.Tell() - 4 - 1;
  AString version;
  for (int i = 0; i < 3 && parser.Tell() < size; ++i) version.push_back(static_cast<char>(parser.ReadByte()));
  m_saveOptions.m_version = version;
  // The comment line that usually follows the header goes with it.
  parser.SkipWhitespace();
  m_bodyStart = parser.Tell();
  parser.SetBaseOffset(m_headerOffset);
  return true;
}

void CDom::Load(ISmartPtr<IStream>& source) {
  LogText(4, "Load document");
  if (!source) ThrowEngineError(ErrorInvalidParam);
  // What the undo records point at is replaced by what the file holds.
  if (m_undo) m_undo->DropRecords();
  m_repaired = false;
  m_reloadPending = false;
  m_rootCheckPending = false;
  m_keepObjNum = 0;
  m_fileSize = source->GetSize();
  // A file is judged by what it holds, not by its size: a valid one-page file fits in 200 bytes,
  // and one that holds nothing fails below with the scan that finds no object.
  CreateParser(source.Get());
  // A PDF file without a header is read as other readers read it: its objects are looked for
  // in the whole file. An FDF file must say what it is.
  if (!ReadHeader(*m_parser) && m_fdf) ThrowEngineError(ErrorInvalidFormat);

  uint32_t sections = 0;
  try {
    sections = m_xref.LoadFromEnd(*m_parser, m_fileSize);
  } catch (const IException& e) {
    if (!IsDamageError(e)) throw;
    sections = 0;
  }
  if (sections == 0) {
    LogText(1, "XRef table corrupted. Scan objects.");
    Repair();
    sections = 1;
  }

  if (sections == 2) {
    // Two sections are either a linearized file (first page section + the rest) or one
    // incremental update; the linearization dictionary is the first object of the body.
    bool linearized = false;
    try {
      m_parser->Seek(m_bodyStart);
      IObject* first = m_parser->ReadIndirectObjectHere(nullptr, nullptr);
      linearized = first && first->GetType() == ObjectDictionary &&
                   static_cast<IDictionary*>(first)->Get("Linearized") != nullptr;
    } catch (const IException& e) {
      if (!IsDamageError(e)) throw;
    }
    if (linearized) {
      m_saveOptions.m_linearized = true;
      m_saveOptions.m_linearize = true;
    } else {
      m_saveOptions.m_revisionCount = 2;
      m_saveOptions.m_currentRevision = 1;
    }
  } else if (sections > 2) {
    m_saveOptions.m_revisionCount = static_cast<int32_t>(sections);
    m_saveOptions.m_currentRevision = static_cast<int32_t>(sections - 1);
  }

  m_trailer = CurrentTrailer();
  if (!m_trailer) ThrowEngineError(ErrorInvalidFormat);
  if (!DetectSecurity()) {
    // An Encrypt dictionary that cannot be read where the table puts it: the offsets may be
    // wrong, and the repair scan finds it where it really is.
    if (!m_repaired) {
      LogText(1, "Encryption dictionary not found. Scan objects.");
      Repair();
      m_trailer = CurrentTrailer();
      if (!m_trailer) ThrowEngineError(ErrorInvalidFormat);
    }
    if (!DetectSecurity()) {
      // Nothing says how the data would be encrypted: it is read as it stands, as other
      // readers do.
      LogText(1, "Encryption dictionary not found. Document read in clear.");
      m_security.Detect(nullptr);
    }
  }
  AttachStringDecryption();
  if (m_repaired) FinishRepair();

  // An encrypted document is checked once its key is known (CompletePendingLoad): before a
  // password is given its objects cannot be read. A catalog whose page tree the sections read
  // do not hold (a chain of sections cut short by a loop, for one) is no catalog to open with
  // either: the scan finds the objects the chain missed.
  const bool inClear = m_security.GetKind() == CDocSecurity::KindNone;
  const bool noRoot = inClear && !ResolveRoot();
  if (noRoot || (inClear && !m_repaired && !PageTreeReachable())) {
    LogText(1, noRoot ? "Catalog not found. Scan objects." : "Page tree not found. Scan objects.");
    // A document repaired already has no other source for its catalog.
    if (!m_parser) ThrowEngineError(ErrorInvalidFormat);
    Repair();
    m_trailer = CurrentTrailer();
    if (!m_trailer) ThrowEngineError(ErrorInvalidFormat);
    // The repaired trailer may announce encryption that the broken one did not.
    m_security.Detect(m_trailer);
    AttachStringDecryption();
    FinishRepair();
    if (m_security.GetKind() == CDocSecurity::KindNone && !ResolveRoot())
      ThrowEngineError(ErrorInvalidFormat);
  }

  m_rootCheckPending = m_security.GetKind() != CDocSecurity::KindNone && !m_repaired;

  // A repaired document counts as modified from the start (without an event).
  m_saveOptions.m_modified = m_repaired;
  if (m_parser) m_source = source;
}

bool CDom::DetectSecurity() {
  try {
    m_security.Detect(m_trailer);
    return true;
  } catch (const IException& e) {
    if (IsDamageError(e)) return false;
    if (e.GetCode() == ErrorDocSecurity && !EncryptDictionary(m_trailer)) return false;
    throw;
  }
}

void CDom::CompletePendingLoad() {
  if (!m_reloadPending && !m_rootCheckPending) return;
  // Never in the middle of loading an object or opening an object stream: a repair scan
  // would move the parser and drop the slots and readers in use.
  if (m_completing || m_loadDepth > 0 || !m_openingStreams.empty() || !m_parser || !m_security.CanDecrypt())
    return;
  struct CCompleting {
    bool& flag;
    explicit CCompleting(bool& f) : flag(f) { flag = true; }
    ~CCompleting() { flag = false; }
  } completing(m_completing);
  // Part of reading the file, like the load itself.
  CQuietEdits quiet(*this);
  if (m_rootCheckPending) CheckEncryptedRoot();
  if (m_reloadPending) ReloadRepairedObjects();
  if (m_repaired) {
    // Every object of the file is in memory now, as after the repair of a file in clear.
    DropReader();
    m_source.Reset();
  }
}

void CDom::CheckEncryptedRoot() {
  if (m_repaired || ResolveRoot()) {
    m_rootCheckPending = false;
    return;
  }
  LogText(1, "Catalog not found. Scan objects.");
  // When the scan finds nothing it throws, and the check is made again on the next request.
  Repair();
  m_rootCheckPending = false;
  m_saveOptions.m_modified = true;
  // The security stays as detected: the repaired file has the same Encrypt dictionary and ID,
  // and detecting it again would drop the key of the password given.
  AttachStringDecryption();
  m_keepObjNum = EncryptObjNum(m_trailer);
  ReloadRepairedObjects();
  // The document keeps its trailer, whose entries now resolve from the repaired objects; a
  // catalog that only the scan's trailer names takes the place of one still missing.
  if (ResolveRoot()) return;
  IDictionary* scanned = CurrentTrailer();
  IObject* root = scanned && scanned != m_trailer ? scanned->Get("Root") : nullptr;
  if (!root || root->GetType() != ObjectIndirect) ThrowEngineError(ErrorInvalidFormat);
  auto* reference = static_cast<IIndirect*>(root);
  m_trailer->Set("Root",
                 m_storage.CreateReferenceByNumber(reference->GetRefObjNum(), reference->GetRefGenNum()));
  if (!ResolveRoot()) ThrowEngineError(ErrorInvalidFormat);
}

bool CDom::RepairDamagedFile() {
  // Never in the middle of loading an object or opening an object stream (the scan moves the
  // parser and drops the readers in use), and only once.
  if (m_repaired || !m_parser || m_completing || m_loadDepth > 0 || !m_openingStreams.empty()) return false;
  // The objects of an encrypted file are read with its key, so the key must be known; the
  // scan's parser decrypts strings and marks stream data as still encrypted, as a load does.
  if (m_security.GetKind() != CDocSecurity::KindNone && (m_reloadPending || !m_security.CanDecrypt()))
    return false;
  LogText(1, "Object not found at its offset. Scan objects.");
  CQuietEdits quiet(*this);
  // What was handed out stays what its number resolves to; the document keeps its trailer.
  const CXRefTable::RepairedMap loaded = m_xref.GetLoadedObjects();
  m_saveOptions.m_revisionCount = 1;
  m_saveOptions.m_currentRevision = 0;
  // The file's own linearization is gone with its layout; a linearized save the caller asked
  // for after the load still stands.
  if (m_saveOptions.m_linearized) m_saveOptions.m_linearize = false;
  m_saveOptions.m_linearized = false;
  m_parser->SetBaseOffset(m_headerOffset);
  try {
    m_xref.ScanObjects(*m_parser, m_bodyStart - m_headerOffset, m_fileSize);
  } catch (const IException& e) {
    // The objects found before the damage that ended the scan are kept.
    if (!IsDamageError(e)) throw;
  }
  m_xref.KeepLoadedObjects(loaded);
  m_repaired = true;
  DropReader();
  m_source.Reset();
  // A repaired document counts as modified, as when the repair came with the load.
  m_saveOptions.m_modified = true;
  return true;
}

void CDom::LoadFDF(ISmartPtr<IStream>& source) {
  m_fdf = true;
  if (source) Load(source);
}

void CDom::Repair() {
  m_saveOptions.m_revisionCount = 1;
  m_saveOptions.m_currentRevision = 0;
  m_saveOptions.m_linearized = false;
  m_saveOptions.m_linearize = false;
  // The scan counts from the header, whatever base the broken cross-reference data suggested.
  m_parser->SetBaseOffset(m_headerOffset);
  // Objects are taken as stored: those of an encrypted file are read again with decryption
  // once the key is known (ReloadRepairedObjects), and the Encrypt dictionary never is.
  m_parser->SetStringDecryptor(nullptr);
  bool found = false;
  try {
    found = m_xref.ScanObjects(*m_parser, m_bodyStart - m_headerOffset, m_fileSize);
  } catch (const IException& e) {
    if (!IsDamageError(e)) throw;
  }
  // A file cut before its trailer still has its catalog: the trailer is made over it.
  m_scanTrailer = found ? nullptr : TrailerFromCatalog();
  if (!found && !m_scanTrailer) ThrowEngineError(ErrorInvalidFormat);
  m_repaired = true;
  // The object-stream readers of the chain read before belong to offsets that did not hold.
  for (auto& [number, reader] : m_objectStreams) delete reader;
  m_objectStreams.clear();
}

IDictionary* CDom::TrailerFromCatalog() {
  // The catalog that lies last in the file belongs to the newest revision.
  IDictionary* catalog = nullptr;
  uint64_t catalogOffset = 0;
  uint64_t catalogKey = 0;
  for (const auto& [key, found] : m_xref.GetRepairedObjects()) {
    IObject* object = found.object;
    if (!object || object->GetType() != ObjectDictionary) continue;
    IName* type = static_cast<IDictionary*>(object)->GetName("Type");
    if (!type || type->GetValue() != "Catalog") continue;
    if (!catalog || found.offset >= catalogOffset) {
      catalog = static_cast<IDictionary*>(object);
      catalogOffset = found.offset;
      catalogKey = key;
    }
  }
  if (!catalog) return nullptr;
  IDictionary* trailer = m_storage.CreateDictionary(nullptr, true);
  // By number: an encrypted file's objects are read again once its key is known.
  trailer->Set("Root", m_storage.CreateReferenceByNumber(static_cast<uint32_t>(catalogKey >> 32),
                                                         static_cast<uint32_t>(catalogKey)));
  return trailer;
}

IDictionary* CDom::CurrentTrailer() const {
  IDictionary* trailer = m_xref.GetTrailer();
  return trailer ? trailer : m_scanTrailer;
}

void CDom::FinishRepair() {
  if (!m_parser) return;
  if (m_security.GetKind() != CDocSecurity::KindNone) {
    m_keepObjNum = EncryptObjNum(m_trailer);
    if (!m_security.CanDecrypt()) {
      // The password comes later, straight to the handler: the parser stays, and the objects
      // are read again on the first request once the key is known.
      m_reloadPending = true;
      return;
    }
    ReloadRepairedObjects();
  }
  // Every object of the file is in memory now.
  DropReader();
}

void CDom::ReloadRepairedObjects() {
  // The scan read every object before the parser could decrypt: read them again now, so that
  // their strings are decrypted and their streams known to be still encrypted.
  m_xref.ReloadRepairedObjects(*m_parser, m_keepObjNum);
  m_reloadPending = false;
  // References resolved before still point at the objects as the scan read them.
  ResetFileReferences();
}

bool CDom::PageTreeReachable() {
  IDictionary* catalog = ResolveRoot();
  IObject* pages = catalog ? catalog->Get("Pages") : nullptr;
  // Without a reference there is nothing the scan could find in its place. The table is asked
  // without loading the tree: opening reads the catalog only.
  if (!pages || pages->GetType() != ObjectIndirect) return true;
  auto* reference = static_cast<IIndirect*>(pages);
  return reference->GetTargetIfLoaded() ||
         m_xref.FindEntry(reference->GetRefObjNum(), reference->GetRefGenNum());
}

IDictionary* CDom::ResolveRoot() {
  if (!m_trailer) return nullptr;
  try {
    return m_trailer->GetDictionary("Root");
  } catch (const IException&) {
    // A Root that cannot be read is as good as none: the repair scan looks for another.
    return nullptr;
  }
}

uint64_t CDom::LoadLinearizedPart(ISmartPtr<IStream>& source, int32_t mode) {
  LogText(4, "Load linearized part");
  if (!source) ThrowEngineError(ErrorInvalidParam);
  m_fileSize = source->GetSize();
  if (m_fileSize < kMinLinearizedFileSize) ThrowEngineError(ErrorInvalidFormat);
  CreateParser(source.Get());
  if (!ReadHeader(*m_parser)) ThrowEngineError(ErrorInvalidFormat);

  uint32_t dictNum = 0;
  IObject* first = m_parser->ReadIndirectObjectAt(m_bodyStart - m_headerOffset, 0, 0, &dictNum);
  IDictionary* params =
      first && first->GetType() == ObjectDictionary ? static_cast<IDictionary*>(first) : nullptr;
  if (!params || !params->GetNumeric("Linearized")) ThrowEngineError(ErrorInvalidUse);

  // The parameters must all be there and agree: the first page's object comes after the
  // linearization dictionary, there is at least one page, and the first page ends inside
  // the file.
  INumeric* o = params->GetNumeric("O");
  INumeric* n = params->GetNumeric("N");
  INumeric* e = params->GetNumeric("E");
  INumeric* l = params->GetNumeric("L");
  if (!o || !n || !e || !l) ThrowEngineError(ErrorNonConform);
  const uint64_t firstPageNum = ToUInt64(o);
  const uint64_t firstPageEnd = ToUInt64(e);
  const uint64_t fileLength = ToUInt64(l);
  if (firstPageNum <= dictNum || firstPageNum > UINT32_MAX || ToUInt64(n) == 0 || firstPageEnd == 0 ||
      fileLength <= firstPageEnd) {
    ThrowEngineError(ErrorNonConform);
  }
  if (mode == QueryFileLength) return fileLength;
  if (mode == QueryFirstPageEnd) return firstPageEnd;
  if (m_fileSize < firstPageEnd) ThrowEngineError(ErrorOutOfRange);

  if (!m_parser->MatchKeyword("endobj")) ThrowEngineError(ErrorInvalidFormat);
  if (!m_xref.LoadAt(*m_parser, m_fileSize)) ThrowEngineError(ErrorInvalidFormat);
  IDictionary* trailer = m_xref.GetTrailer();
  if (!trailer) ThrowEngineError(ErrorInvalidFormat);
  // Known before any object of the section is read, so that its strings are decrypted.
  m_security.Detect(trailer);
  AttachStringDecryption();
  IDictionary* root = trailer->GetDictionary("Root");
  if (!root) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t pageNum = static_cast<uint32_t>(firstPageNum);
  CXRefSlot* slot = m_xref.FindEntry(pageNum, 0);
  if (!slot) ThrowEngineError(ErrorInvalidFormat);
  IObject* page = LoadXrefEntry(slot, pageNum);
  if (!page || page->GetType() != ObjectDictionary) ThrowEngineError(ErrorInvalidFormat);

  m_trailer = trailer;
  m_saveOptions.m_linearized = true;
  if (!root->GetDictionary("Pages")) {
    // The page tree lies outside the first page's section: a stand-in tree holds the first
    // page until the rest of the file is there. Building it is part of reading the file.
    CQuietEdits quiet(*this);
    IObjectFactory* factory = root->GetObjectFactory();
    IDictionary* pages = factory->CreateDictionary(nullptr, false);
    pages->Set("Type", factory->CreateName("Pages", true, false));
    root->Set("Pages", factory->CreateReference(pages));
    InsertFirstPage(static_cast<IDictionary*>(page));
  }
  m_saveOptions.m_modified = false;
  m_source = source;
  return 0;
}

void CDom::SelectRevision(int32_t index) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4)) {
    LogLine(log) << "TQ: "
                 << "Select document revision " << index << "\n";
  }
  if (index < 0 || index >= m_saveOptions.m_revisionCount) ThrowEngineError(ErrorOutOfRange);
  if (m_saveOptions.m_modified || !m_parser) ThrowEngineError(ErrorInvalidUse);
  if (index == m_saveOptions.m_currentRevision) return;

  // A linearized file keeps its two sections as one revision: the newest group is revision
  // count - 1 and older groups count down from it.
  const uint32_t groups = m_xref.GetGroupCount();
  const uint32_t extra = groups > static_cast<uint32_t>(m_saveOptions.m_revisionCount)
                             ? groups - static_cast<uint32_t>(m_saveOptions.m_revisionCount)
                             : 0;
  const uint32_t previous = static_cast<uint32_t>(m_saveOptions.m_currentRevision) + extra;
  m_xref.SelectRevision(static_cast<uint32_t>(index) + extra);
  IDictionary* trailer = m_xref.GetTrailer();
  if (!trailer) {
    m_xref.SelectRevision(previous);
    ThrowEngineError(ErrorInvalidFormat);
  }

  ReleaseDocProps(m_trailer, true);
  m_trailer = trailer;
  m_saveOptions.m_currentRevision = index;
  // Objects of another revision may differ: every reference to the file is resolved again,
  // and object streams are opened again from the revision that lists them.
  for (auto& [number, reader] : m_objectStreams) delete reader;
  m_objectStreams.clear();
  ResetFileReferences();
  m_security.Reset();
  m_security.Detect(m_trailer);
  AttachStringDecryption();
}

void CDom::ResetFileReferences() {
  // References made in memory (number 0) or pointing at objects made in memory keep their
  // targets: no revision of the file holds those.
  for (IObject* object : m_storage) {
    if (object->GetType() != ObjectIndirect) continue;
    auto* reference = static_cast<IIndirect*>(object);
    if (reference->GetRefObjNum() == 0) continue;
    IObject* target = reference->GetTargetIfLoaded();
    if (target && (target->GetFlags() & FlagCreated)) continue;
    reference->SetTarget(this);
  }
}

}  // namespace PDF
}  // namespace TQ
