// The save paths of the document: the full save (optionally linearized), the incremental save
// that appends a revision, the revision writer both use for signatures, and the FDF save.

#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/os/file.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/linearized_saver.h"
#include "engine/pdf/objects/save/pdf_stream_writer.h"
#include "engine/pdf/objects/save/xref_writer.h"
#include "engine/security/signatures/signature.h"

namespace TQ {
namespace PDF {

namespace {

void LogSave(int32_t level, const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(level)) LogLine(log) << "TQ: " << text << "\n";
}

// The signature dictionaries waiting to be signed, taken over from the form (a null entry: no
// signature in that file). While any is waiting the form says that signatures exist and that
// the file is to be appended to, so that other tools do not rewrite the signed bytes.
// Gives the taken signatures back to the form when the save fails, so that the next save signs
// them again.
class CPendingGuard {
 public:
  explicit CPendingGuard(CDocProps* props) : m_props(props) {}
  ~CPendingGuard() {
    if (m_taken.empty() || !std::uncaught_exceptions()) return;
    try {
      if (CFormFields* form = m_props->GetFormFields()) {
        tq_vector<ISmartPtr<CSignature>>& pending = form->GetPendingSignatures();
        pending.insert(pending.begin(), m_taken.begin(), m_taken.end());
      }
    } catch (const IException&) {
    }
  }
  CPendingGuard(const CPendingGuard&) = delete;
  CPendingGuard& operator=(const CPendingGuard&) = delete;
  tq_vector<ISmartPtr<CSignature>>& Taken() { return m_taken; }

 private:
  CDocProps* m_props;
  tq_vector<ISmartPtr<CSignature>> m_taken;
};

tq_vector<IDictionary*> TakePendingSignatures(CDocProps* props, CPendingGuard& guard) {
  IDictionary* catalog = props->GetCatalog();
  if (!catalog || !catalog->GetDictionary("AcroForm")) return {};
  CFormFields* form = props->GetFormFields();
  if (!form) return {};
  tq_vector<ISmartPtr<CSignature>>& pending = form->GetPendingSignatures();
  tq_vector<IDictionary*> signatures;
  bool any = false;
  for (const ISmartPtr<CSignature>& signature : pending) {
    signatures.push_back(signature ? signature->GetDictionary() : nullptr);
    any = any || signature;
  }
  guard.Taken() = pending;
  pending.clear();
  if (any) form->SetSignatureFlags(form->GetSignatureFlags() | 3);
  return any ? signatures : tq_vector<IDictionary*>{};
}

// A line break, a comment of four bytes with the high bit set (so that transfers treat the
// file as binary), a line break.
constexpr uint8_t kHeaderTail[] = {0x0A, 0x25, 0xF2, 0xC4, 0xE0, 0xD3, 0x0A};

void WriteHeader(IStreamWriter& writer, bool fdf, const AString& version) {
  writer.WriteChar('%');
  writer.WriteBytes(fdf ? "FDF-" : "PDF-", 4);
  writer.WriteBytes(version.data(), static_cast<uint32_t>(version.size()));
  writer.WriteBytes(kHeaderTail, sizeof kHeaderTail);
}

// Puts the output back to `size` after a failed append, so that the file it belongs to is
// exactly as it was; a stream that cannot shrink is left as it is.
void TruncateQuietly(IStream* output, uint64_t size) {
  try {
    output->SetSize(size);
    output->Seek(0, SeekFromEnd);
  } catch (const IException&) {
  }
}

// Page dictionaries written directly in a Kids array become objects of their own: readers take
// every page as an indirect object, and a linearized file names its first page by number. The
// walk takes each node once and stops at the depth a page tree can sensibly have.
void MakePageKidsIndirect(IDictionary* catalog) {
  constexpr size_t kMaxNodes = 1u << 22;
  IDictionary* root = catalog ? catalog->GetDictionary("Pages") : nullptr;
  if (!root) return;
  IObjectFactory* factory = root->GetObjectFactory();
  tq_set<IDictionary*> seen{root};
  tq_vector<IDictionary*> pending{root};
  while (!pending.empty() && seen.size() < kMaxNodes) {
    IDictionary* node = pending.back();
    pending.pop_back();
    IArray* kids = node->GetArray("Kids");
    if (!kids) continue;
    for (uint32_t i = 0; i < kids->GetCount(); ++i) {
      IObject* kid = kids->GetAt(i);
      if (kid->GetType() == ObjectDictionary) kids->SetAt(i, factory->CreateReference(kid));
      IDictionary* resolved = nullptr;
      try {
        resolved = kids->GetDictionaryAt(i);
      } catch (const IException& e) {
        if (!IsDamageError(e)) throw;  // a kid the file cannot give is written as the walk finds it
      }
      if (resolved && resolved->GetArray("Kids") && seen.insert(resolved).second) pending.push_back(resolved);
    }
  }
}

}  // namespace

bool CDom::HasPages() {
  // Reading the page tree repairs it (counts that contradict the kids, loops, a catalog without
  // one): a full save writes the tree the engine reads, and an update appends the repairs of a
  // tree read before it (reading one during an update could need the repair scan, after which
  // nothing can be appended).
  IDocCollections* collections = GetDocCollections();
  IPagesEx* pages = collections ? collections->GetPages() : nullptr;
  return pages && !pages->GetPageDictionaries().empty();
}

bool CDom::IsSourceStream(IStream* stream) {
  if (!stream || !m_source) return false;
  if (stream == m_source.Get()) return true;
  // Two streams over one file: writing through one of them changes what the other reads.
  auto* a = dynamic_cast<OS::CFile*>(stream);
  auto* b = dynamic_cast<OS::CFile*>(m_source.Get());
  if (!a || !b || a->GetPath().empty() || b->GetPath().empty()) return false;
  std::error_code error;
  const bool same = std::filesystem::equivalent(std::filesystem::path(WideToUtf8(a->GetPath()).c_str()),
                                                std::filesystem::path(WideToUtf8(b->GetPath()).c_str()), error);
  return !error && same;
}

void CDom::Save(ISmartPtr<IStream>& output, bool keepSource) {
  LogSave(4, "Save document.");
  if (!output) ThrowEngineError(ErrorInvalidParam);
  // The objects not loaded yet are read from the source while the new file is written: the
  // two must differ. Saving over the source file goes through a temporary file beside it.
  if (IsSourceStream(output.Get())) ThrowEngineError(ErrorInvalidUse);

  CDocProps* props = GetDocProps();
  // A file that claims PDF/A is never encrypted, and at part 1 keeps every object outside
  // object streams.
  const int32_t pdfaLevel = m_saveOptions.m_pdfaConformance;
  const bool claimsPDFA = pdfaLevel != 0 && pdfaLevel != 255;
  if (claimsPDFA && m_security.GetSecurityKind() != SecurityNone) ThrowEngineError(ErrorInvalidUse);
  props->PrepareSave(0);
  if (!m_fdf) HasPages();
  CPendingGuard guard(props);
  tq_vector<IDictionary*> signatures = TakePendingSignatures(props, guard);
  if (IDictionary* trailer = GetTrailer()) MakePageKidsIndirect(trailer->GetDictionary("Root"));

  bool linearize = m_saveOptions.m_linearize;
  if (linearize && (m_fdf || !signatures.empty() || !HasPages())) {
    // A linearized file is organised around its first page: without one the file is saved plainly.
    linearize = false;
  } else if (linearize) {
    LogSave(4, "Save as linearized.");
  }
  IDictionary* first = signatures.empty() ? nullptr : signatures[0];

  // Data still encrypted as read keeps the keys of the numbers it had in the file, which the
  // renumbering of a full save changes: they are recorded first.
  m_security.RecordStreamKeys(m_xref, *this);

  const bool compressed = !m_fdf && !m_saveOptions.m_classicXRef &&
                          !VersionBelow(m_saveOptions.m_version, "1.5") &&
                          !(claimsPDFA && (pdfaLevel >> 4) == 1);
  IDictionary* trailer = EnsureTrailer();
  XRefSaveResult result;
  {
    CPDFStreamWriter writer(output, first, true, nullptr);
    writer.SetSecurity(m_security.GetHandler(false));
    WriteHeader(writer, m_fdf, m_saveOptions.m_version);
    if (linearize) {
      CLinearizedSaver saver(&writer, compressed);
      try {
        saver.WriteLinearized(trailer);
        writer.Finish();
      } catch (...) {
        saver.Rollback();
        throw;
      }
      result = saver.GetResult();
    } else {
      CXRefWriter xrefWriter(&writer, CXRefWriter::TableState{});
      try {
        result = xrefWriter.Save(trailer, compressed, false, true, m_fdf);
        writer.Finish();
      } catch (...) {
        xrefWriter.Rollback();
        throw;
      }
    }
  }

  // The written file is the document's file from now on: every object is in memory, and the
  // table describes the new file.
  m_xref.ClearSections();
  m_security.CommitFullSave();
  m_saved = true;
  m_savedFormat = result.format;
  m_savedStartXref = result.startXref;
  m_savedNextObjNum = result.nextObjNum;
  DropReader();
  m_repaired = false;
  m_headerOffset = 0;
  m_source = output;
  m_fileSize = output->GetSize();

  for (size_t i = 1; i < signatures.size(); ++i) SaveRevision(output, false, signatures[i]);

  if (m_saveOptions.m_clearModifiedOnSave) m_saveOptions.m_modified = false;
  m_saveOptions.m_linearize = linearize;
  m_saveOptions.m_linearized = linearize;
  const auto further = static_cast<int32_t>(signatures.empty() ? 0 : signatures.size() - 1);
  m_saveOptions.m_currentRevision = further;
  m_saveOptions.m_revisionCount = further + 1;
  if (!keepSource) m_source.Reset();
}

void CDom::SaveFDF(ISmartPtr<IStream>& output) {
  if (!m_fdf) ThrowEngineError(ErrorInvalidUse);
  Save(output, false);
}

void CDom::SaveIncremental(ISmartPtr<IStream>& output) {
  if (!output) ThrowEngineError(ErrorInvalidParam);
  if (m_repaired || !m_source) ThrowEngineError(ErrorInvalidUse);
  // Preparing the save always dates the document: without a change of the caller's there is
  // nothing to append.
  if (!m_saveOptions.m_modified) {
    LogSave(3, "Nothing to save.");
    ThrowEngineError(ErrorInvalidUse);
  }
  CDocProps* props = GetDocProps();
  props->PrepareSave(1);
  // A catalog without a page tree gets an empty one here too; a tree the file has is appended as
  // it was read (see HasPages).
  if (IDictionary* catalog = props->GetCatalog(); !m_fdf && catalog && !catalog->Get("Pages")) HasPages();
  CPendingGuard guard(props);
  tq_vector<IDictionary*> signatures = TakePendingSignatures(props, guard);
  if (signatures.size() < 2) {
    SaveRevision(output, true, signatures.empty() ? nullptr : signatures[0]);
    return;
  }
  ISmartPtr<IStream> target = output;
  for (IDictionary* signature : signatures) {
    SaveRevision(target, false, signature);
    // The following revisions append to what the first one wrote.
    if (!IsSourceStream(target.Get())) {
      m_source = target;
      m_fileSize = target->GetSize();
    }
  }
}

void CDom::SaveRevision(ISmartPtr<IStream>& output, bool exportOnly, IDictionary* signature) {
  LogSave(4, exportOnly ? "Save document revision (export)" : "Save document revision (inc update)");
  if (!output) ThrowEngineError(ErrorInvalidParam);
  if (m_repaired || !m_source) ThrowEngineError(ErrorInvalidUse);
  // Every revision of an encrypted document is encrypted with the handler PrepareSave made;
  // none is ever written in clear meanwhile.
  ISecurityHandler* security = m_security.GetHandler(false);
  if (m_security.GetSecurityKind() != SecurityNone && !security) ThrowEngineError(ErrorDocSecurity);
  const int32_t pdfaLevel = m_saveOptions.m_pdfaConformance;
  if (pdfaLevel != 0 && pdfaLevel != 255 && m_security.GetSecurityKind() != SecurityNone)
    ThrowEngineError(ErrorInvalidUse);

  const bool appending = IsSourceStream(output.Get());
  const uint64_t originalSize = appending ? output->GetSize() : 0;
  if (appending) {
    output->Seek(0, SeekFromEnd);
  } else {
    // The new revision goes after a copy of the whole file, made without parsing anything.
    output->Rewind();
    output->SetSize(0);
    m_source->Rewind();
    const uint64_t size = m_source->GetSize();
    if (m_source->CopyTo(output.Get(), size) != size) ThrowEngineError(ErrorSystem);
  }

  CXRefWriter::TableState state = CXRefWriter::StateOf(m_xref);
  if (m_saved) state = CXRefWriter::TableState{m_savedFormat, m_savedStartXref, m_savedNextObjNum};
  state.origin = m_headerOffset;
  IDictionary* trailer = EnsureTrailer();
  XRefSaveResult result;
  try {
    CPDFStreamWriter writer(output, signature, !exportOnly, &m_xref);
    writer.SetSecurity(security);
    CXRefWriter xrefWriter(&writer, state);
    try {
      result = xrefWriter.Save(trailer, !VersionBelow(m_saveOptions.m_version, "1.5"), true, !exportOnly, false);
      writer.Finish();
    } catch (...) {
      xrefWriter.Rollback();
      throw;
    }
  } catch (...) {
    // Appended bytes of a failed revision would leave the file with a damaged tail.
    if (appending) TruncateQuietly(output.Get(), originalSize);
    throw;
  }
  LogSave(5, "End of revision");
  // The source grew: a later repair scan reads up to its new end.
  if (appending) m_fileSize = output->GetSize();

  if (!exportOnly) {
    m_saved = true;
    m_savedFormat = state.format;
    m_savedStartXref = result.startXref;
    m_savedNextObjNum = std::max(state.nextObjNum, result.nextObjNum);
  }
}

}  // namespace PDF
}  // namespace TQ
