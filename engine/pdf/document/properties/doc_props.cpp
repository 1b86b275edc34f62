/*
 * Implements the object over a PDF's trailer through which document properties and collections are
 * read, edited and prepared for writing. Most methods start at GetCatalog, which finds or makes
 * the Root dictionary, refuses a document that is still locked, and caches what it found.
 * Collections such as the form, the outlines or the layers are built on first request by
 * GetSlotObject and kept in m_slots, where a set "holding" pointer means the collection is not
 * linked from the catalog yet. PrepareSave goes before writing: it flushes the collections, then
 * settles producer, identifiers, dates and metadata, and turns to encryption last. ResetCaches and
 * Detach drop cached pointers into the document.
 */
#include "engine/pdf/document/properties/doc_props.h"

#include "engine/security/signatures/signature.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/version.h"
#include "engine/content/model/rich_content.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/vector/emf/emf_import.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_reqs.h"
#include "engine/pdf/document/properties/doc_scripts.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/articles.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/optimize/optimizer.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/properties/piece_info.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/vector/svg/svg_fragment.h"
#include "engine/vector/svg/svg_importer.h"
#include "engine/pdf/objects/save/save_options.h"

namespace TQ {
namespace PDF {

namespace {

// Null becomes an empty string here, so a caller for whom null means something else has to test
// for it first, as SetVersion does.
WString ToWide(const char16_t* text) { return text ? WString(text) : WString(); }

ISmartPtr<IStr> TextOf(const WString& text) { return CRefString::CreateFromWide(text); }

// ASCII bytes as text (names of versions and other plain tokens).
WString AsciiToWide(const AString& bytes) { return WString(bytes.begin(), bytes.end()); }

AString ToUtf8(const char16_t* text) { return WideToUtf8(ToWide(text)); }

// A name in the system code page, as the engine writes developer-extension versions.
AString ToSystemCodePage(const char16_t* text) {
  return OS::CSystemTools::Instance()->WideToMultiByte(text, -1, 0);
}

// Gives -1 for a character that is no hexadecimal digit; 0 is a valid digit and could not serve as
// the failure value.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Strict on purpose of the identifier setters: null, an odd length or any character that is no
// digit throws, with no skipping of spaces. "4aF0" gives the two bytes 0x4A and 0xF0, and an empty
// text gives no bytes.
AString HexToBytes(const char16_t* hex) {
  if (!hex) ThrowEngineError(ErrorInvalidParam);
  const size_t length = std::char_traits<char16_t>::length(hex);
  if (length % 2) ThrowEngineError(ErrorInvalidParam);
  AString bytes;
  bytes.reserve(length / 2);
  for (size_t i = 0; i < length; i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) ThrowEngineError(ErrorInvalidParam);
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

WString BytesToHex(const AString& bytes) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  WString hex;
  hex.reserve(bytes.size() * 2);
  for (char byte : bytes) {
    // The cast matters because char may be signed: a byte of 0xF0 would otherwise be negative, and
    // the shift below would index before the digit table. Unsigned, it gives 15 and 0, written
    // "F0".
    const auto value = static_cast<uint8_t>(byte);
    hex.push_back(kDigits[value >> 4]);
    hex.push_back(kDigits[value & 15]);
  }
  return hex;
}

// "1.0" to "1.7" or "2.0".
bool IsKnownVersion(const WString& version) {
  // The length is tested first, so the three positions read below exist.
  if (version.size() != 3 || version[1] != u'.') return false;
  if (version[0] == u'1') return version[2] >= u'0' && version[2] <= u'7';
  return version[0] == u'2' && version[2] == u'0';
}

}  // namespace

// Each row holds two pointers, still null, then the key, the key of the parent dictionary (empty
// for the catalog itself) and a type name. The rows are found by SlotIndex, so their order must
// match that enumeration; a row out of place would make GetSlotObject build one collection over
// another's dictionary.
CDocProps::CDocProps(IDictionary* trailer, CCommonDocProps* saveOptions, CDocSecurity* security, bool fdf)
    : CDocObjectT(trailer),
      m_saveOptions(saveOptions),
      m_security(security),
      m_slots{{nullptr, nullptr, "PageLabels", "", ""},     {nullptr, nullptr, "Dests", "Names", ""},
              {nullptr, nullptr, "Outlines", "", ""},       {nullptr, nullptr, "AcroForm", "", ""},
              {nullptr, nullptr, "OCProperties", "", ""},   {nullptr, nullptr, "EmbeddedFiles", "Names", ""},
              {nullptr, nullptr, "JavaScript", "Names", ""}},
      m_fdf(fdf) {
  // The save options are used without a null test from here on, so they are required. The security
  // object may be null, and its users test for it.
  if (!m_saveOptions) ThrowEngineError(ErrorInvalidParam);
}

CDocProps::~CDocProps() = default;

IDictionary* CDocProps::GetCatalog() {
  if (m_catalog) return m_catalog;
  // An encrypted document keeps its catalog closed until a password or certificate opened it,
  // and never gets a new one either.
  if (m_security && !m_security->CanDecrypt()) ThrowEngineError(ErrorDocSecurity);
  IDictionary* trailer = GetTrailer();
  IObjectFactory* factory = trailer->GetObjectFactory();
  IDictionary* catalog = trailer->GetDictionary("Root");
  if (!catalog) {
    catalog = factory->CreateDictionary(nullptr, false);
    catalog->Set("Type", factory->CreateName("Catalog", true, false));
    catalog->Set("Version", factory->CreateName(m_saveOptions->m_version, true, false));
    trailer->Set("Root", factory->CreateReference(catalog));
    const AString now = FormatCurrentDate();
    // GetInfo works from the trailer alone, so it can be called here although m_catalog is not set
    // yet.
    GetInfo(true)->Set("CreationDate", factory->CreateString(now, true, false));
    m_catalog = catalog;
    return m_catalog;
  }
  // 255 is no level but a mark that the metadata still has to be read for one. GetSaveOptions,
  // PrepareSave and UpdateMetadata test for it and call DetectPDFALevel, so opening a document
  // does not parse its metadata.
  if (catalog->GetStream("Metadata")) m_saveOptions->m_pdfaConformance = 255;
  // This must be set before the embedded files are requested below: GetEmbeddedFiles goes through
  // GetSlotObject, which calls GetCatalog again, and without the cached pointer the two would call
  // each other without end.
  m_catalog = catalog;
  // Embedded streams are marked for the embedded-file crypt filter before anything reads them.
  if (IDictionary* names = catalog->GetDictionary("Names"); names && names->GetDictionary("EmbeddedFiles")) {
    // A damaged tree costs the attachments, not the document.
    try {
      GetEmbeddedFiles();
    } catch (const IException& e) {
      if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
        LogLine(log) << "TQ: Embedded files not read: " << e.GetCode() << "\n";
    }
  }
  return m_catalog;
}

IPagesEx* CDocProps::GetPages() { return GetPageTree(); }

// The root dictionary is looked up, or repaired into place, once and then kept in m_pagesRoot; the
// page tree object is asked of that dictionary on each call. ResetCaches and Detach clear the
// pointer, so the next call searches again.
CPages* CDocProps::GetPageTree() {
  IDictionary* catalog = GetCatalog();
  if (!m_pagesRoot) {
    IObjectFactory* factory = catalog->GetObjectFactory();
    IDictionary* root = nullptr;
    // Damage that the repair scan cannot mend ends here with its error.
    if (!ReadRepairing(catalog->GetDOM(), [&] { root = catalog->GetDictionary("Pages"); }))
      root = catalog->GetDictionary("Pages");
    if (!root) {
      // Also a repair of a loaded file: no edit of the document.
      root = factory->CreateDictionary(nullptr, false);
      // Written to the entries directly, and below with QuietSet, where other methods use Set:
      // merely asking for the pages must not count as an edit.
      root->GetEntries()->Set("Type", factory->CreateName("Pages", true, false));
      QuietSet(catalog, "Pages", factory->CreateReference(root));
    } else if (!root->GetArray("Kids") && HasName(root, "Type", "Page") && !root->GetDocObject()) {
      // A catalog whose Pages is the one page: a new root goes above it, so that everything
      // that refers to the page still finds a page.
      IDictionary* page = root;
      // The new root takes over the "Pages" key and lists the old dictionary as its one kid. The
      // page itself is neither copied nor replaced.
      root = factory->CreateDictionary(nullptr, false);
      IArray* kids = factory->CreateArray(false);
      kids->Add(factory->CreateReference(page));
      root->GetEntries()->Set("Type", factory->CreateName("Pages", true, false));
      root->GetEntries()->Set("Kids", kids);
      QuietSet(catalog, "Pages", factory->CreateReference(root));
      root->SetParent(nullptr);
    }
    m_pagesRoot = root;
  }
  return CPages::FromDictionary(m_pagesRoot);
}

// Readers pass false and get null when there is no dictionary, so that a query never adds an empty
// one to the trailer. Writers pass true and can rely on a result.
IDictionary* CDocProps::GetInfo(bool create) {
  IDictionary* trailer = GetTrailer();
  IDictionary* info = trailer->GetDictionary("Info");
  if (info || !create) return info;
  IObjectFactory* factory = trailer->GetObjectFactory();
  info = factory->CreateDictionary(nullptr, false);
  trailer->Set("Info", factory->CreateReference(info));
  return info;
}

uint32_t CDocProps::GetInfoCount() {
  IDictionary* info = GetInfo(false);
  return info ? info->GetCount() : 0;
}

// Without an information dictionary every index gives null; with one, an index at or past the
// count throws. Callers should therefore loop up to GetInfoCount, which is 0 in the first case.
ISmartPtr<IStr> CDocProps::GetInfoKey(uint32_t index) {
  IDictionary* info = GetInfo(false);
  if (!info) return nullptr;
  if (index >= info->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return TextOf(Utf8ToWide(info->GetEntryAt(index)->first));
}

ISmartPtr<IStr> CDocProps::GetInfoText(const char16_t* key) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  IDictionary* info = GetInfo(false);
  IString* value = info ? info->GetString(ToUtf8(key)) : nullptr;
  return value ? value->GetText() : nullptr;
}

void CDocProps::SetInfoText(const char16_t* key, const char16_t* value) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  const AString name = ToUtf8(key);
  // The producer entry belongs to the engine, which writes it at save.
  if (name == "Producer") ThrowEngineError(ErrorInvalidUse);
  IDictionary* info = GetInfo(true);
  if (!value) {
    info->Remove(name);
    return;
  }
  IString* current = info->GetString(name);
  // An equal text is left alone, so setting the same value twice does not replace the string
  // object.
  if (current && current->EqualsText(value)) return;
  info->Set(name, info->GetObjectFactory()->CreateTextString(value, false));
}

// A missing entry is parsed as an empty string, so callers get a record rather than an error and
// have to look at its fields to tell whether there was a date.
DateRecord CDocProps::GetInfoDate(const char* key) {
  IDictionary* info = GetInfo(false);
  IString* value = info ? info->GetString(key) : nullptr;
  return ParseDateString(value ? value->GetValue() : AString());
}

// Null covers each way the identifier can be absent: no array, an array too short for the index,
// or an element that is no string.
ISmartPtr<IStr> CDocProps::GetIDElement(uint32_t index) {
  IArray* ids = GetTrailer()->GetArray("ID");
  if (!ids || ids->GetCount() <= index) return nullptr;
  IString* id = ids->GetStringAt(index);
  return id ? TextOf(BytesToHex(id->GetValue())) : nullptr;
}

// A new array is put in the trailer while still empty. Each caller must add its elements before it
// returns.
IArray* CDocProps::GetOrCreateIDArray() {
  IDictionary* trailer = GetTrailer();
  if (IArray* ids = trailer->GetArray("ID")) return ids;
  IArray* ids = trailer->GetObjectFactory()->CreateArray(false);
  trailer->Set("ID", ids);
  return ids;
}

void CDocProps::SetPermanentID(const char16_t* hex) {
  // Converted before the array is requested, so that malformed hexadecimal throws without leaving
  // an empty "ID" in the trailer.
  const AString bytes = HexToBytes(hex);
  IObjectFactory* factory = GetTrailer()->GetObjectFactory();
  IArray* ids = GetOrCreateIDArray();
  IString* id = factory->CreateString(bytes, true, false);
  if (ids->GetCount() == 0) {
    ids->Insert(id, ids->GetCount());
  } else {
    ids->SetAt(0, id);
  }
}

// On an empty array the same bytes are stored as both halves, in two separate string objects. With
// one element the new value is appended; with two or more the second is replaced. A first half
// that is already there is not changed.
void CDocProps::SetChangingID(const char16_t* hex) {
  const AString bytes = HexToBytes(hex);
  IObjectFactory* factory = GetTrailer()->GetObjectFactory();
  IArray* ids = GetOrCreateIDArray();
  // An identifier pair always has both halves.
  if (ids->GetCount() == 0) ids->Insert(factory->CreateString(bytes, true, false), 0);
  IString* id = factory->CreateString(bytes, true, false);
  if (ids->GetCount() > 1) {
    ids->SetAt(1, id);
  } else {
    ids->Insert(id, ids->GetCount());
  }
}

ISmartPtr<IStr> CDocProps::GetVersion() {
  if (IName* version = GetCatalog()->GetName("Version")) return TextOf(AsciiToWide(version->GetValue()));
  return TextOf(AsciiToWide(m_saveOptions->m_version));
}

void CDocProps::SetVersion(const char16_t* version) {
  const WString text = ToWide(version);
  if (!version || !IsKnownVersion(text)) ThrowEngineError(ErrorInvalidParam);
  const AString bytes(text.begin(), text.end());

  // A level code is the part times 16 plus 10, 11 or 12 for the letters a, b and u, so 26 and 27
  // are PDF/A-1a and PDF/A-1b. Comparing the versions as text orders them correctly because
  // IsKnownVersion let only three-character forms through: "1.7" clears level 27 but keeps 43
  // (PDF/A-2b), while "2.0" clears both.
  int32_t& level = m_saveOptions->m_pdfaConformance;
  if (bytes == "2.0") {
    level = 0;
  } else if (bytes >= "1.5" && (level == 26 || level == 27)) {
    // PDF/A-1 rests on version 1.4.
    level = 0;
  }

  IDictionary* catalog = GetCatalog();
  IName* current = catalog->GetName("Version");
  if (!current || current->GetValue() != bytes) {
    catalog->Set("Version", catalog->GetObjectFactory()->CreateName(bytes, true, false));
  }
  m_saveOptions->m_version = bytes;
}

bool CDocProps::IsLinearized() { return m_saveOptions->m_linearized; }
int32_t CDocProps::GetRevisionCount() { return m_saveOptions->m_revisionCount; }
int32_t CDocProps::GetCurrentRevision() { return m_saveOptions->m_currentRevision; }
bool CDocProps::GetLoadState() { return m_saveOptions->m_modified; }
// The locked state is tested before GetCatalog, which would throw for it. The options thus stay
// reachable before a password has opened the document.
ISaveOptions* CDocProps::GetSaveOptions() {
  // The catalog tells whether there is a metadata stream whose level is still to be read.
  if (!m_catalog && (!m_security || m_security->CanDecrypt())) GetCatalog();
  if (m_saveOptions->m_pdfaConformance == 255) DetectPDFALevel();
  return m_saveOptions;
}

// Null stands for both a missing "Extensions" dictionary and a prefix not listed in it. The two
// readers below turn that into a null text and level 0.
IDictionary* CDocProps::GetExtension(const char16_t* prefix) {
  if (!prefix) ThrowEngineError(ErrorInvalidParam);
  IDictionary* extensions = GetCatalog()->GetDictionary("Extensions");
  return extensions ? extensions->GetDictionary(ToUtf8(prefix)) : nullptr;
}

ISmartPtr<IStr> CDocProps::GetExtensionBaseVersion(const char16_t* prefix) {
  IDictionary* extension = GetExtension(prefix);
  IName* base = extension ? extension->GetName("BaseVersion") : nullptr;
  return base ? TextOf(AsciiToWide(base->GetValue())) : nullptr;
}

uint32_t CDocProps::GetExtensionLevel(const char16_t* prefix) {
  IDictionary* extension = GetExtension(prefix);
  INumeric* level = extension ? extension->GetNumeric("ExtensionLevel") : nullptr;
  return level ? level->GetUInt() : 0;
}

void CDocProps::SetExtension(const char16_t* prefix, const char16_t* baseVersion, uint32_t level) {
  if (!prefix) ThrowEngineError(ErrorInvalidParam);
  IDictionary* catalog = GetCatalog();
  IObjectFactory* factory = catalog->GetObjectFactory();
  const AString key = ToUtf8(prefix);
  IDictionary* extensions = catalog->GetDictionary("Extensions");
  // Removing takes only this prefix out and leaves the "Extensions" dictionary in place, even if
  // it is empty afterwards. When there was none, none is made.
  if (!baseVersion) {
    if (extensions) extensions->Remove(key);
    return;
  }
  if (!extensions) {
    extensions = factory->CreateDictionary(nullptr, false);
    catalog->Set("Extensions", extensions);
  }
  IDictionary* extension = extensions->GetDictionary(key);
  if (!extension) {
    extension = factory->CreateDictionary(nullptr, false);
    extension->Set("Type", factory->CreateName("DeveloperExtensions", true, false));
    extensions->Set(key, extension);
  }
  const AString base = ToSystemCodePage(baseVersion);
  IName* currentBase = extension->GetName("BaseVersion");
  if (!currentBase || currentBase->GetValue() != base) {
    extension->Set("BaseVersion", factory->CreateName(base, true, false));
  }
  INumeric* currentLevel = extension->GetNumeric("ExtensionLevel");
  // Compared as real numbers, so that a stored 8.0 counts as equal to 8 and is not rewritten,
  // while a stored 8.5 is replaced instead of being cut down to a match.
  if (!currentLevel || currentLevel->GetReal() != static_cast<double>(level)) {
    extension->Set("ExtensionLevel", MakeNumber(factory, level));
  }
}

ISmartPtr<IStr> CDocProps::GetBaseURI() {
  IDictionary* uri = GetCatalog()->GetDictionary("URI");
  IString* base = uri ? uri->GetString("Base") : nullptr;
  return base ? base->GetText() : nullptr;
}

// Null and empty text both remove the whole "URI" dictionary, not just its "Base" entry.
void CDocProps::SetBaseURI(const char16_t* uri) {
  IDictionary* catalog = GetCatalog();
  if (!uri || !*uri) {
    catalog->Remove("URI");
    return;
  }
  IObjectFactory* factory = catalog->GetObjectFactory();
  IDictionary* dictionary = catalog->GetDictionary("URI");
  if (!dictionary) {
    dictionary = factory->CreateDictionary(nullptr, false);
    catalog->Set("URI", dictionary);
  }
  IString* current = dictionary->GetString("Base");
  if (current && current->EqualsText(uri)) return;
  dictionary->Set("Base", factory->CreateTextString(uri, false));
}

// State 2 needs all of it together: an XFA entry, "NeedsRendering" true and a page count of
// exactly 1. The same form with 3 pages gives 1. The "Pages" dictionary is read directly rather
// than through GetPageTree, which would create a missing one for a mere question.
int32_t CDocProps::GetXFAState() {
  IDictionary* catalog = GetCatalog();
  IDictionary* form = catalog->GetDictionary("AcroForm");
  if (!form || !form->GetResolved("XFA")) return 0;
  IBoolean* needsRendering = catalog->GetBoolean("NeedsRendering");
  IDictionary* pages = catalog->GetDictionary("Pages");
  INumeric* count = pages ? pages->GetNumeric("Count") : nullptr;
  return needsRendering && needsRendering->GetValue() && count && count->GetReal() == 1 ? 2 : 1;
}

bool CDocProps::IsPortfolio() { return GetCatalog()->GetDictionary("Collection") != nullptr; }

void CDocProps::ResetCaches() {
  for (CollectionSlot& slot : m_slots) {
    if (slot.object) {
      // The dictionary has its own link to the collection through GetDocObject. Clearing the slot
      // alone would leave the old collection reachable from there.
      if (IDictionary* dictionary = slot.object->GetDictionary()) dictionary->SetDocObject(nullptr);
    }
    slot.object = nullptr;
    slot.holding = nullptr;
  }
  // The tree of the old revision must not serve the new one, even over the same dictionary.
  if (m_pagesRoot) {
    // The link is cut only when the attached object is the page tree; an object of another kind
    // stays where it is.
    IRefObject* attached = m_pagesRoot->GetDocObject();
    if (attached && attached->GetType() == CPages::kKind) m_pagesRoot->SetDocObject(nullptr);
  }
  m_pagesRoot = nullptr;
  m_catalog = nullptr;
  m_logicalStructure.reset();
  m_articles.reset();
  m_docParts.reset();
  m_requirements.reset();
  m_associatedFiles.reset();
  // Images made for the old revision are not objects of the new one.
  m_imageCache.clear();
}

// Unlike ResetCaches, this only forgets pointers and does not reach into the dictionaries they
// lead to.
void CDocProps::Detach() {
  // The scratch content goes before its form, which it may still write back into.
  m_scratchView = nullptr;
  m_scratchContent = nullptr;
  m_scratchForm = nullptr;
  // Forget what points into the document.
  m_imageCache.clear();
  m_logicalStructure.reset();
  for (CollectionSlot& slot : m_slots) {
    slot.object = nullptr;
    slot.holding = nullptr;
  }
  m_pagesRoot = nullptr;
  m_catalog = nullptr;
}

// "OpenAction" may be an array, which is a destination, or a dictionary, which is an action. At
// most one of this method and GetOpenAction therefore finds something, and a caller that wants
// either has to ask both. The caller owns the returned reference.
CDest* CDocProps::GetOpenActionDest() {
  IArray* array = GetCatalog()->GetArray("OpenAction");
  return array ? MakeRef<CDest>(array, GetCatalog()->GetObjectFactory(), false).Detach() : nullptr;
}

IPDFAction* CDocProps::GetOpenAction() {
  IPDFAction* action = CreateActionObject(GetCatalog()->GetDictionary("OpenAction"), 0);
  SafeAddRef(action);
  return action;
}

// Kind 0 removes the entry, whichever form it has, and returns null. Another kind replaces it with
// a fresh action dictionary, so nothing of an earlier action or destination is carried over. The
// added reference belongs to the caller.
IPDFAction* CDocProps::SetOpenAction(int32_t kind) {
  IDictionary* catalog = GetCatalog();
  if (kind == 0) {
    if (catalog->Get("OpenAction")) catalog->Remove("OpenAction");
    return nullptr;
  }
  IObjectFactory* factory = catalog->GetObjectFactory();
  IDictionary* action = factory->CreateDictionary(nullptr, false);
  // An action is read by its "S": one without it would not be an action to any reader.
  if (const char* name = ActionTypeName(static_cast<uint32_t>(kind)))
    action->Set("S", factory->CreateName(name, false, false));
  catalog->Set("OpenAction", action);
  IPDFAction* object = CreateActionObject(action, static_cast<uint32_t>(kind));
  SafeAddRef(object);
  return object;
}

CActions* CDocProps::CreateActions(uint32_t trigger) {
  return CActions::ForDocument(GetCatalog(), trigger).Detach();
}
IRawProps* CDocProps::GetPieceInfo(const char16_t* application, bool create) {
  if (!application) ThrowEngineError(ErrorInvalidParam);
  return GetPieceInfoView(GetCatalog(), ToSystemCodePage(application), create);
}
// Made on first use and owned here: the caller gets a borrowed pointer that must not be used after
// ResetCaches or Detach, which both destroy the object.
CLogicalStructure* CDocProps::GetLogicalStructure() {
  if (!m_logicalStructure) m_logicalStructure = std::make_unique<CLogicalStructure>(GetCatalog());
  return m_logicalStructure.get();
}
CAssociatedFiles* CDocProps::GetAssociatedFiles() {
  if (!m_associatedFiles) m_associatedFiles = std::make_unique<CAssociatedFiles>(GetCatalog());
  return m_associatedFiles.get();
}
CDocReqs* CDocProps::GetRequirements() {
  if (!m_requirements) m_requirements = std::make_unique<CDocReqs>(GetCatalog());
  return m_requirements.get();
}
// The form object is itself the signature collection, so asking for signatures also loads the form
// and verifies them, as GetFormFields does.
ISignatures* CDocProps::GetSignatures() { return GetFormFields(); }
CSignature* CDocProps::GetPermsSignature(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  IDictionary* perms = GetCatalog()->GetDictionary("Perms");
  IDictionary* entry = perms ? perms->GetDictionary(ToUtf8(name)) : nullptr;
  CSignature* signature = CSignature::FromDictionary(entry, nullptr);
  // FromDictionary is called even when the entry is missing, hence the test. The reference added
  // here is the caller's to release.
  if (signature) signature->AddRef();
  return signature;
}
void CDocProps::SetPermsEntry(const char16_t* name, IDocObject* object) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  const AString key = ToUtf8(name);
  IDictionary* catalog = GetCatalog();
  IDictionary* perms = catalog->GetDictionary("Perms");
  if (!object) {
    if (perms && perms->Get(key)) perms->Remove(key);
    return;
  }
  IDictionary* dictionary = object->GetDictionary();
  // A shared object factory shows that the dictionary belongs to this document. One from another
  // document is refused, since the reference made below would have no matching object here.
  if (!dictionary || dictionary->GetObjectFactory() != catalog->GetObjectFactory())
    ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = catalog->GetObjectFactory();
  if (!perms) {
    perms = factory->CreateDictionary(nullptr, false);
    catalog->Set("Perms", factory->CreateReference(perms));
  }
  // The entry already refers to this dictionary, so nothing is replaced.
  if (perms->GetDictionary(key) == dictionary) return;
  perms->Set(key, factory->CreateReference(dictionary));
}
// Makes a new, still unsigned signature dictionary under the given "Perms" key. Both refusals come
// before the first change, so a call that throws there leaves the entries as they were. "Contents"
// is what marks a dictionary as signed.
CSignature* CDocProps::CreatePermsSignature(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  const AString key = ToUtf8(name);
  IDictionary* catalog = GetCatalog();
  IObjectFactory* factory = catalog->GetObjectFactory();
  IDictionary* perms = catalog->GetDictionary("Perms");
  // A signed dictionary is never dropped, and a certification comes before every other
  // signature of the document.
  if (IDictionary* existing = perms ? perms->GetDictionary(key) : nullptr; existing && existing->Get("Contents"))
    ThrowEngineError(ErrorInvalidUse);
  // Only the certification has this extra condition. The loop looks at the value of each signature
  // field: one field with "Contents" in its "V" is enough to refuse, while empty signature fields
  // do not stand in the way.
  if (key == "DocMDP") {
    if (CFormFields* form = GetFormFields()) {
      for (ISmartPtr<IFormField> field = form->GetFirstSignatureField(); field;
           field = form->GetNextSignatureField(field.Get())) {
        IDictionary* dictionary = FieldDictionaryOf(field.Get());
        IDictionary* value = dictionary ? dictionary->GetDictionary("V") : nullptr;
        if (value && value->Get("Contents")) ThrowEngineError(ErrorInvalidUse);
      }
    }
  }
  if (!perms) {
    perms = factory->CreateDictionary(nullptr, false);
    catalog->Set("Perms", factory->CreateReference(perms));
  }
  // What is dropped here can only be an entry without "Contents". Calling twice before signing is
  // therefore allowed, and the second call replaces the dictionary of the first.
  perms->Remove(key);
  IDictionary* signature = factory->CreateDictionary(nullptr, false);
  signature->Set("Type", factory->CreateName("Sig", false, false));
  perms->Set(key, factory->CreateReference(signature));
  CSignature* object = CSignature::FromDictionary(signature, nullptr);
  object->AddRef();
  return object;
}
IRawProps* CDocProps::GetLegal(bool create) {
  IDictionary* catalog = GetCatalog();
  IDictionary* legal = catalog->GetDictionary("Legal");
  if (!legal) {
    if (!create) return nullptr;
    legal = catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
    catalog->Set("Legal", legal);
  }
  // Each call makes a new wrapper over the same dictionary and none is kept here, so the caller
  // takes it over.
  return new CDictRawProps<IRawProps>(legal);
}
// A call that finds nothing and may not create caches nothing either, so a later call with
// `create` set still works.
CDocParts* CDocProps::GetDocParts(bool create) {
  if (m_docParts) return m_docParts.get();
  IDictionary* catalog = GetCatalog();
  IDictionary* root = catalog->GetDictionary("DPartRoot");
  if (!root) {
    if (!create) return nullptr;
    IObjectFactory* factory = catalog->GetObjectFactory();
    root = factory->CreateDictionary(nullptr, false);
    root->Set("Type", factory->CreateName("DPartRoot", true, false));
    catalog->Set("DPartRoot", factory->CreateReference(root));
  }
  m_docParts = std::make_unique<CDocParts>(root);
  return m_docParts.get();
}
IFormData* CDocProps::GetFormData() {
  CFormFields* form = GetFormFields();
  return form ? form->GetFormData() : nullptr;
}
// The cast here, and those of the other slot getters, rely on GetSlotObject building exactly this
// class for the slot. A change in its switch has to be matched in the getter.
CLayers* CDocProps::GetLayers() { return static_cast<CLayers*>(GetSlotObject(SlotOCProperties)); }
// The form is handed out loaded, its field list built and the tree repaired, and with its
// signatures verified.
CFormFields* CDocProps::GetFormFields() {
  auto* form = static_cast<CFormFields*>(GetSlotObject(SlotAcroForm));
  if (form) {
    form->Load(false);
    form->VerifySignatures();
  }
  return form;
}
CNamedDests* CDocProps::GetNamedDests() { return static_cast<CNamedDests*>(GetSlotObject(SlotDests)); }
COutlineItem* CDocProps::GetOutlines() { return static_cast<COutlineItem*>(GetSlotObject(SlotOutlines)); }
CLabelsTree* CDocProps::GetPageLabels() { return static_cast<CLabelsTree*>(GetSlotObject(SlotPageLabels)); }
CDocScripts* CDocProps::GetScripts() { return static_cast<CDocScripts*>(GetSlotObject(SlotJavaScript)); }

// Builds the collection of a slot once and returns the same object until the caches are dropped.
// GetSlotDictionary is needed for the name-tree slots too, though they ignore the dictionary it
// returns: it also sets "holding" when the catalog lacks the tree, which later makes
// FlushCollections link it.
IDocObject* CDocProps::GetSlotObject(SlotIndex index) {
  CollectionSlot& slot = m_slots[index];
  if (slot.object) return slot.object;
  IDictionary* catalog = GetCatalog();
  // The name-tree slots find their tree under "Names" themselves; the others get their
  // dictionary, or a new one that reaches the catalog at save.
  IDictionary* dictionary = GetSlotDictionary(slot);
  IDocObject* object = nullptr;
  switch (index) {
    case SlotPageLabels:
      object = CLabelsTree::FromDictionary(dictionary);
      break;
    case SlotDests: {
      CNamedDests* dests = CNamedDests::Create(catalog);
      // Replaces what GetSlotDictionary set: the destinations themselves know whether their tree
      // root is new and has to be linked.
      slot.holding = dests->HasNewRoot() ? catalog : nullptr;
      object = dests;
      break;
    }
    case SlotOutlines:
      object = COutlineItem::FindOutlineItem(dictionary);
      break;
    case SlotAcroForm:
      object = CFormFields::FromDictionary(dictionary);
      break;
    case SlotOCProperties:
      object = CLayers::FromDictionary(dictionary);
      break;
    case SlotJavaScript:
      object = CDocScripts::Create(catalog);
      break;
    case SlotEmbeddedFiles:
      object = CEmbeddedFiles::Create(catalog);
      break;
    default:
      ThrowEngineError(ErrorNotImplemented);
  }
  // Stored only once building has succeeded. If a factory call throws, the slot stays empty and
  // the next request tries again.
  slot.object = object;
  return object;
}

// Named destinations have two stores: the catalog's "Dests" dictionary, which their own flush
// writes, and the tree under "Names", which is linked here while it has names.
void CDocProps::FlushNamedDests(CollectionSlot& slot) {
  auto* dests = static_cast<CNamedDests*>(slot.object);
  IDictionary* catalog = GetCatalog();
  // GetMap(true) gives the names of the catalog's "Dests" dictionary, GetMap(false) those of the
  // tree. Each store is judged on its own, so one can be removed while the other stays.
  if (dests->GetMap(true).empty() && catalog->Get("Dests")) catalog->Remove("Dests");
  IDictionary* names = catalog->GetDictionary("Names");
  if (dests->GetMap(false).empty()) {
    // A tree that only lost names here goes; one read without names is left as it is.
    if (dests->IsModified() && names && names->Get("Dests")) names->Remove("Dests");
    // Marks the tree as not linked, so that names added after this save bring it back under
    // "Names" at the next one.
    slot.holding = catalog;
  } else if (slot.holding) {
    IObjectFactory* factory = catalog->GetObjectFactory();
    if (!names) {
      names = factory->CreateDictionary(nullptr, false);
      catalog->Set("Names", factory->CreateReference(names));
    }
    names->Set("Dests", factory->CreateReference(dests->GetDictionary()));
    slot.holding = nullptr;
  }
  if (dests->IsModified()) dests->Flush();
}

// Looks the slot's dictionary up in the catalog or in its parent, "Names". When it is missing the
// slot is marked through "holding". A name-tree slot then gets null, the others a new dictionary
// that nothing refers to yet, so a collection that was only looked at and stayed empty leaves no
// trace in the file.
IDictionary* CDocProps::GetSlotDictionary(CollectionSlot& slot) {
  IDictionary* catalog = GetCatalog();
  IDictionary* container = *slot.parentKey ? catalog->GetDictionary(slot.parentKey) : catalog;
  IDictionary* dictionary = container ? container->GetDictionary(slot.key) : nullptr;
  if (dictionary) return dictionary;
  slot.holding = catalog;
  if (*slot.parentKey) return nullptr;
  IObjectFactory* factory = catalog->GetObjectFactory();
  dictionary = factory->CreateDictionary(nullptr, false);
  if (*slot.typeName) dictionary->GetEntries()->Set("Type", factory->CreateName(slot.typeName, true, false));
  return dictionary;
}

// The slot must be filled, because its object is used without a test; FlushCollections skips empty
// slots before it asks. Named destinations have no case here since their two stores are handled by
// FlushNamedDests, and asking for them would throw.
bool CDocProps::IsSlotEmpty(SlotIndex index) {
  switch (index) {
    case SlotPageLabels:
      return static_cast<CLabelsTree*>(m_slots[index].object)->IsEmpty();
    case SlotOutlines:
      return static_cast<COutlineItem*>(m_slots[index].object)->IsEmpty();
    case SlotOCProperties:
      return static_cast<CLayers*>(m_slots[index].object)->GetCount() == 0;
    case SlotJavaScript:
      return static_cast<CDocScripts*>(m_slots[index].object)->IsEmpty();
    case SlotAcroForm:
      return static_cast<CFormFields*>(m_slots[index].object)->IsEmpty();
    case SlotEmbeddedFiles:
      return static_cast<CEmbeddedFiles*>(m_slots[index].object)->IsEmpty();
    default:
      // Collections that are not built yet never fill their slot.
      ThrowEngineError(ErrorNotImplemented);
  }
}
CEmbeddedFiles* CDocProps::GetEmbeddedFiles() {
  return static_cast<CEmbeddedFiles*>(GetSlotObject(SlotEmbeddedFiles));
}
CPortfolio* CDocProps::GetPortfolio(bool create) {
  IDictionary* catalog = GetCatalog();
  IDictionary* collection = catalog->GetDictionary("Collection");
  if (!collection) {
    if (!create) return nullptr;
    collection = catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
    catalog->Set("Collection", collection);
    // Embedded files carry folder prefixes only in a portfolio, so this switch changes together
    // with the "Collection" entry; RemovePortfolio turns it back. An existing collection is
    // returned without touching it.
    GetEmbeddedFiles()->SetFolderPrefixes(true);
  }
  return DocObjectFromDictionary<CPortfolio>(collection);
}
void CDocProps::RemovePortfolio() {
  IDictionary* catalog = GetCatalog();
  if (!catalog->Get("Collection")) return;
  catalog->Remove("Collection");
  GetEmbeddedFiles()->SetFolderPrefixes(false);
}
CArticles* CDocProps::GetArticles() {
  if (!m_articles) m_articles = std::make_unique<CArticles>(GetCatalog());
  return m_articles.get();
}
// Works on the whole object model rather than on the catalog, so a dictionary without a DOM
// service cannot have an optimizer and the call throws.
COptimizer* CDocProps::GetOptimizer() {
  if (!m_optimizer) {
    IDOMService* dom = GetDictionary()->GetDOM();
    if (!dom) ThrowEngineError(ErrorInvalidUse);
    m_optimizer = std::make_unique<COptimizer>(dom);
  }
  return m_optimizer.get();
}
::TQ::Content::IRichContent* CDocProps::GetScratchRichContent() {
  if (!m_scratchView) {
    ISmartPtr<IRefObject> form = CreateForm(10, 10);
    auto* composite = dynamic_cast<ICompositeImage*>(form.Get());
    if (!composite) ThrowEngineError(ErrorInvalidUse);
    ::TQ::Content::IRichContent* content = composite->GetRichContent(0);
    m_scratchContent = ISmartPtr<IRefObject>(content);
    m_scratchForm = form;
    // The raw pointer tested at the top is set last. If a step before it throws, the next call
    // starts over instead of handing out half-built content.
    m_scratchView = content;
  }
  return m_scratchView;
}
IRefObject* CDocProps::GetLayer(IDictionary* optionalContent) {
  if (!optionalContent) return nullptr;
  // A layer that is already attached is returned at once, without building the layer collection
  // for it.
  if (IRefObject* attached = optionalContent->GetDocObject()) return attached;
  return GetLayers()->GetLayer(optionalContent);
}
void CDocProps::ConvertToPDFA(int32_t level, int32_t reserved, IStatusPDFA* status) {
  CConvert2PDFAContext::ConvertDocument(this, level, reserved, status);
}
IRefObject* CDocProps::ImportEMF(IStream* stream, double resolution, uint32_t flags) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // No drawing fits in 100 bytes after the header position.
  const uint64_t size = stream->GetSize();
  const uint64_t position = stream->GetPosition();
  // The drawing starts at the stream's current position, not at its beginning. In a stream of 500
  // bytes, position 400 leaves 100 and is refused, while 399 leaves 101 and passes. Testing the
  // position against the size first keeps the unsigned subtraction from wrapping.
  if (position >= size || size - position <= 100) ThrowEngineError(ErrorInvalidUse);
  // Holds a reference for the length of the import, so the stream outlives the reading even if the
  // importer releases its own.
  ISmartPtr<IStream> held(stream);
  IDictionary* trailer = GetTrailer();
  IStreamObject* form = RunEMFImport(trailer->GetObjectFactory(), trailer->GetDOM(), stream, position, resolution,
                                     flags, 0);
  if (!form) ThrowEngineError(ErrorInvalidFormat);
  return GetXObject(form);
}
IRefObject* CDocProps::ImportSVG(IStream* stream, uint32_t options, const tq_rect* viewport) {
  // Lengths in points, with no loader: nothing outside the drawing is read.
  return ImportSVG(stream, 72, options, viewport ? viewport->width : 0, viewport ? viewport->height : 0, nullptr);
}

IRefObject* CDocProps::ImportSVG(IStream* stream, uint32_t resolution, uint32_t flags, double width,
                                 double height, IDocLoader* loader) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> held(stream);
  // The fragment owns the parsed tree whose root is passed on below, so it has to live until
  // ImportSVGElement has returned.
  ISmartPtr<SVG::CFragment> fragment = MakeRef<SVG::CFragment>();
  fragment->Load(stream);
  return ImportSVGElement(fragment->GetRoot(), resolution, flags, width, height, loader);
}

// The common end of the SVG imports; it takes a parsed element, so a caller with a tree of its own
// can start here. No form from the importer is reported as a format error, never as a null result.
IRefObject* CDocProps::ImportSVGElement(XML::Node* root, uint32_t resolution, uint32_t flags, double width,
                                        double height, IDocLoader* loader) {
  if (!root) ThrowEngineError(ErrorInvalidParam);
  IDictionary* trailer = GetTrailer();
  IStreamObject* form =
      RunSVGImport(trailer->GetObjectFactory(), trailer->GetDOM(), root, resolution, flags, width, height, loader);
  if (!form) ThrowEngineError(ErrorInvalidFormat);
  return GetXObject(form);
}

// Brings the document into the state to be written; mode 0 is a full save, any other value an
// incremental one. The order counts: later steps read what earlier ones wrote.
void CDocProps::PrepareSave(uint32_t mode) {
  const bool incremental = mode != 0;
  IDictionary* trailer = GetTrailer();
  IObjectFactory* factory = trailer->GetObjectFactory();
  // Called for its effects: it makes the catalog of a new document, may mark the PDF/A level as
  // unread, and throws for a locked document before anything below has changed it.
  GetCatalog();

  FlushCollections();

  IDictionary* info = GetInfo(true);
  IString* producer = info->GetString("Producer");
  if (!producer || producer->GetValue() != kProductVersionA)
    info->Set("Producer", factory->CreateString(kProductVersionA, true, false));

  if (m_saveOptions->m_saveSwitch1) {
    // One random value serves both halves. A document without identifiers gets it twice, a full
    // save renews both halves with it, and an incremental save changes only the second.
    const AString bytes = OS::CSystemTools::Instance()->GetRandomBytes(16);
    // Each element gets its own object: a direct value has one place in the document.
    auto makeId = [&]() {
      IString* id = factory->CreateString(bytes, false, false);
      // Marks the string to be written in hexadecimal, which suits random bytes that are mostly
      // not printable.
      id->SetFlags(static_cast<uint8_t>(id->GetFlags() | FlagHexString));
      return id;
    };
    IArray* ids = GetOrCreateIDArray();
    if (ids->GetCount() == 0) {
      ids->Insert(makeId(), ids->GetCount());
      ids->Insert(makeId(), ids->GetCount());
    } else {
      // The first half is the document's permanent identifier: only a full save renews it.
      if (!incremental) ids->SetAt(0, makeId());
      if (ids->GetCount() > 1) {
        ids->SetAt(1, makeId());
      } else {
        ids->Insert(makeId(), ids->GetCount());
      }
    }
  }

  // Must come before UpdateMetadata, which copies the modification date into the metadata; in the
  // other order the two would differ.
  if (m_saveOptions->m_saveSwitch2) info->Set("ModDate", factory->CreateString(FormatCurrentDate(), true, false));

  if (m_saveOptions->m_pdfaConformance == 255) DetectPDFALevel();
  // A PDF/A level forces the update even when the switch for it is off, because the metadata
  // carries the level's identification and has to agree with the information dictionary.
  if (m_saveOptions->m_saveSwitch3 || m_saveOptions->m_pdfaConformance != 0) UpdateMetadata();

  // The handler for writing puts its Encrypt dictionary here and raises the version or the ADBE
  // extension level when its method needs them; without one the file is written in clear.
  if (m_security) {
    // Comes after the identifiers are settled, since PDF's password encryption can mix the first
    // one into its key.
    m_security->PrepareSave(trailer, GetCatalog(), m_saveOptions->m_version, m_saveOptions->m_saveSwitch4,
                            incremental);
  } else {
    trailer->Remove("Encrypt");
  }
}
// Writes the collections that were requested back to the catalog. A slot without an object was
// never asked for, so its part of the file stays as it was read.
void CDocProps::FlushCollections() {
  static constexpr SlotIndex kOrder[] = {SlotOCProperties, SlotAcroForm,      SlotDests,     SlotOutlines,
                                         SlotPageLabels,   SlotEmbeddedFiles, SlotJavaScript};
  IDictionary* catalog = GetCatalog();
  IObjectFactory* factory = catalog->GetObjectFactory();
  for (SlotIndex index : kOrder) {
    CollectionSlot& slot = m_slots[index];
    if (!slot.object) continue;
    if (index == SlotDests) {
      FlushNamedDests(slot);
      continue;
    }
    // Looked up anew for each slot, because an earlier one may have just created "Names": when the
    // destinations add it, the embedded files find it here and share it.
    IDictionary* parent = *slot.parentKey ? catalog->GetDictionary(slot.parentKey) : catalog;
    if (IsSlotEmpty(index)) {
      if (parent && parent->Get(slot.key)) parent->Remove(slot.key);
      // An empty collection leaves the file but its object stays usable. Marking it as unlinked
      // lets the next save put it back if it has been filled by then.
      slot.holding = catalog;
      continue;
    }
    // A collection over a dictionary of its own reaches the catalog now, whether or not it
    // was edited since.
    if (slot.holding) {
      if (!parent) {
        // Only a name-tree slot can get here, as the others have the catalog itself for a parent.
        parent = factory->CreateDictionary(nullptr, false);
        slot.holding->Set(slot.parentKey, factory->CreateReference(parent));
      }
      parent->Set(slot.key, factory->CreateReference(slot.object->GetDictionary()));
      slot.holding = nullptr;
    }
    // The form prepares its signature fields and XFA packets at every save.
    if (slot.object->IsModified() || index == SlotAcroForm) {
      // The mark is cleared only after the flush: if that throws, the collection still counts as
      // modified and a repeated save writes it.
      slot.object->Flush();
      slot.object->SetModified(false);
    }
  }
  // Done after the loop, when each tree has been linked or removed, so that a "Names" dictionary
  // emptied on the way does not stay behind.
  IDictionary* names = catalog->GetDictionary("Names");
  if (names && names->GetCount() == 0) catalog->Remove("Names");
}

}  // namespace PDF
}  // namespace TQ
