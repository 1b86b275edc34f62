/*
 * Loading reads the archive's content types into two tables, by extension and by part name, and
 * those tables decide whether a part opens as XML or as plain bytes. Parts are then opened on
 * demand over archive entries, either one entry or a run of numbered pieces. An XML part that
 * changes is entered in m_dirty, which keeps it alive, makes later opens return that same object
 * and tells the next save what to write. Saving rebuilds the content types part from the tables,
 * writes the changed parts into their entries, and only then writes the archive. A new package
 * therefore needs a content type recorded before it is saved.
 */
#include "engine/documents/packages/opc_package.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/base_doc_events.h"

namespace TQ {
namespace OPC {

namespace {

constexpr char kPieceSuffix[] = ".piece";
constexpr char kLastPieceSuffix[] = ".last.piece";

// Names are given with or without their leading "/".
const char* Key(const char* name) { return name && *name == '/' ? name + 1 : name; }

// Expects a name already stripped by Key, so "//a" arrives as "/a" and is refused. The search for
// "./" also catches "../", which keeps both "a/../b" and "a./b" out of the archive; a name ending
// in "." or "/" is refused as well.
bool ValidPartName(const char* name) {
  if (!name || !*name || *name == '/') return false;
  const size_t n = std::strlen(name);
  if (name[n - 1] == '.' || name[n - 1] == '/') return false;
  return !std::strstr(name, "//") && !std::strstr(name, "./");
}

// The index stands in brackets after the part name: ("a.xml", 2, true) gives
// "a.xml/[2].last.piece".
AString PieceName(const char* name, uint32_t index, bool last) {
  AString piece(name);
  piece += "/[";
  piece += std::to_string(index).c_str();
  piece += last ? "].last.piece" : "].piece";
  return piece;
}

// The length of the part name a piece entry belongs to ("P/[n].piece", "P/[n].last.piece"), 0
// for any other name.
size_t PieceOwnerLength(const AString& name) {
  const size_t slash = name.rfind('/');
  // A slash at position 0 leaves no owner name in front of it, so "/[0].piece" is an ordinary name
  // here.
  if (slash == AString::npos || slash == 0 || name.size() < slash + 4 || name[slash + 1] != '[') return 0;
  size_t at = slash + 2;
  const size_t digits = at;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
  if (at == digits || at >= name.size() || name[at] != ']') return 0;
  const std::string_view tail(name.data() + at + 1, name.size() - at - 1);
  // The position of the slash is also the length of the owner's name: "a/b.xml/[12].piece" gives
  // 7, the length of "a/b.xml".
  return tail == kPieceSuffix || tail == kLastPieceSuffix ? slash : 0;
}

}  // namespace

AString OpcNarrow(const char16_t* text) {
  return text ? Utf16ToUtf8<AString>(std::u16string_view(text)) : AString();
}

WString OpcWide(const char* text) {
  if (!text || !*text) return WString();
  return OS::CSystemTools::Instance()->MultiByteToWide(text, -1, OS::CodePageUtf8);
}

// Joins the source's folder and the target, then rebuilds the path segment by segment. Source
// "word/document.xml" with target "../media/i.png" gives "word/../media/i.png"; "word" is added,
// ".." cuts it off again, and "media/i.png" remains.
AString OpcResolvePartName(const char* source, const char* target) {
  if (!target) return AString();
  AString path;
  if (*target != '/') {
    const char* from = Key(source);
    const char* slash = from ? std::strrchr(from, '/') : nullptr;
    if (slash) path.assign(from, slash + 1);
  }
  path += target;
  AString resolved;
  // `at` may equal the size, after a trailing "/" or for an empty path; that last segment is empty
  // and is skipped, and the next step ends the loop.
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == AString::npos) end = path.size();
    const std::string_view segment(path.data() + at, end - at);
    if (segment == "..") {
      // Above the root stays at the root.
      const size_t cut = resolved.rfind('/');
      resolved.resize(cut == AString::npos ? 0 : cut);
    } else if (!segment.empty() && segment != ".") {
      // The separator goes in only between segments, so the result never begins with "/" and can
      // be used as an archive key.
      if (!resolved.empty()) resolved += '/';
      resolved.append(segment.data(), segment.size());
    }
    at = end + 1;
  }
  return resolved;
}

// A null name counts as the empty one and gives the package's own relationships part.
AString Package::RelsPartNameFor(const char* partName) {
  const char* name = Key(partName);
  if (!name) name = "";
  const char* slash = std::strrchr(name, '/');
  AString rels = slash ? AString(name, slash + 1) : AString();
  rels += "_rels/";
  rels += slash ? slash + 1 : name;
  rels += ".rels";
  return rels;
}

Package::~Package() {
  // Parts point into the archive's entries: they go first.
  m_dirty.clear();
  m_contentTypes.Reset();
}

void Package::Load(IStream* stream) {
  // Parts and tables refer to the archive that was read, so a second load into the same object is
  // refused.
  if (m_contentTypes || m_modified) ThrowEngineError(ErrorInvalidUse);
  Archive::Load(stream);
  ReadContentTypes();
}

// Every element that is not named "Default" is read as an Override. One without its key or its
// ContentType makes the whole package invalid, while an Override with an empty PartName is passed
// over.
void Package::ReadContentTypes() {
  ZIP::ArchiveEntry* entry = LookupEntry(kContentTypesPartName);
  if (!entry) ThrowEngineError(ErrorInvalidFormat);
  auto part = MakeRef<XmlPart>(this, entry);
  XML::Node* root = nullptr;
  try {
    root = part->GetDocument()->GetRoot();
  } catch (const IException& e) {
    // Running out of memory says nothing about the file, so it goes on unchanged; other failures
    // to read the part become a format error.
    if (e.GetCode() == ErrorOutOfMemory) throw;
    ThrowEngineError(ErrorInvalidFormat);
  }
  if (!root) ThrowEngineError(ErrorInvalidFormat);
  // Filled aside and swapped in at the end, so an error half-way leaves the package's own tables
  // and m_contentTypes as they were. When a key occurs twice, the later entry wins.
  ContentTypeTable defaults, overrides;
  for (XML::Node* node = root->GetFirstChild(); node; node = node->GetNextSibling()) {
    if (node->GetType() != XML::XmlElement) continue;
    const char16_t* name = node->GetName();
    const bool isDefault = name && std::u16string_view(name) == u"Default";
    const char16_t* key = node->GetAttribute(isDefault ? u"Extension" : u"PartName");
    const char16_t* type = node->GetAttribute(u"ContentType");
    if (!key || !type) ThrowEngineError(ErrorInvalidFormat);
    if (isDefault) {
      defaults[OpcNarrow(key)] = OpcNarrow(type);
    } else if (*key) {
      // Drops the leading "/" so that the key matches archive names: "/a/b.xml" is kept as
      // "a/b.xml". FlushContentTypes puts it back.
      overrides[OpcNarrow(key + 1)] = OpcNarrow(type);
    }
  }
  m_defaults.swap(defaults);
  m_overrides.swap(overrides);
  m_contentTypes = part;
}

void Package::Save(ISmartPtr<IStream>& stream) {
  // Must come before the archive is written: until the flush, changed XML exists only in the
  // documents of the parts in m_dirty.
  if (m_modified) FlushContentTypes();
  ISmartPtr<IStream> written(CreateMemoryStream().Get());
  Archive::Save(written);
  m_modified = false;
  written->Rewind();
  if (!stream) {
    stream = written;
    return;
  }
  // The whole package replaces what the target held, which may be the stream it was read from:
  // the entries now read from the copy in memory.
  stream->Rewind();
  // Cutting the target to nothing first keeps old bytes from staying behind the new package when
  // that is shorter.
  stream->SetSize(0);
  if (written->CopyTo(stream.Get(), written->GetSize()) != written->GetSize())
    ThrowEngineError(ErrorOutOfSpace);
}

// The reference handed on is never null, so the other overload fills the caller's stream and does
// not swap in its own.
void Package::Save(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> target(stream);
  Save(target);
}

bool Package::HasPart(const char* name) {
  const char* key = Key(name);
  if (!key || !*key) return false;
  return LookupEntry(key) || LookupEntry(PieceName(key, 0, false).c_str());
}

ISmartPtr<Part> Package::OpenPart(const char* name) {
  const char* key = Key(name);
  if (!key || !*key) return nullptr;
  // A changed part has to come from the table, because its archive entry may still hold the old
  // bytes. An unchanged part gets a new object at each call.
  auto dirty = m_dirty.find(std::string_view(key));
  if (dirty != m_dirty.end()) return dirty->second;
  if (ZIP::ArchiveEntry* entry = LookupEntry(key)) {
    if (IsXmlPartName(key)) return MakeRef<XmlPart>(this, entry);
    return MakeRef<Part>(this, entry);
  }
  ZIP::ArchiveEntry* first = LookupEntry(PieceName(key, 0, false).c_str());
  if (!first) return nullptr;
  ISmartPtr<CompoundPart> compound;
  if (IsXmlPartName(key)) {
    compound = MakeRef<CompoundXmlPart>(this, key);
  } else {
    compound = MakeRef<CompoundPart>(this, key);
  }
  compound->AddPiece(first);
  uint32_t index = 1;
  // Runs until a number is missing. With "[0].piece", "[1].piece" and "[2].last.piece" it adds
  // piece 1, stops at 2, and the line after the loop looks for the last piece under 2. The test
  // against 0 ends the loop should the counter wrap round.
  for (; index != 0; ++index) {
    ZIP::ArchiveEntry* piece = LookupEntry(PieceName(key, index, false).c_str());
    if (!piece) break;
    compound->AddPiece(piece);
  }
  // AddPiece ignores null, so a part without a last piece still opens with the pieces found.
  compound->AddPiece(LookupEntry(PieceName(key, index, true).c_str()));
  return compound;
}

ISmartPtr<Part> Package::AddPart(const char* name, IStream* stream, bool compress) {
  const char* key = Key(name);
  // The name must be free, or the write below would go into another part's entry.
  if (!ValidPartName(key) || !stream || HasPart(key)) ThrowEngineError(ErrorInvalidParam);
  ZIP::ArchiveEntry* entry = FindEntry(key, true);
  WriteEntry(entry, stream, compress);
  auto part = MakeRef<Part>(this, entry);
  MarkModified();
  return part;
}

ISmartPtr<XmlPart> Package::CreateXmlPart(const char* name) {
  const char* key = Key(name);
  if (!ValidPartName(key) || HasPart(key)) ThrowEngineError(ErrorInvalidParam);
  // Without a type for "xml", IsXmlPartName would not recognise a new ".xml" part when it is
  // opened again. A type already recorded for the extension is left alone.
  if (m_defaults.find(AString("xml")) == m_defaults.end()) m_defaults[AString("xml")] = "application/xml";
  ZIP::ArchiveEntry* entry = FindEntry(key, true);
  auto part = MakeRef<XmlPart>(this, entry);
  // Entered at once, before any change, so that OpenPart returns this object and its document is
  // written at the next flush. If nobody asks for the document, the flush passes the part over.
  m_dirty[AString(key)] = part;
  MarkModified();
  return part;
}

// Takes one of three ways: a part in m_dirty removes itself, a part found only as pieces is opened
// to remove them, and a plain entry is removed here directly. The package is marked modified even
// when no part had the name.
void Package::DeletePart(const char* name) {
  const char* key = Key(name);
  if (!key || !*key) return;
  auto dirty = m_dirty.find(AString(key));
  if (dirty != m_dirty.end()) {
    // Holds the part while its table slot is erased, since the table may own the last reference.
    ISmartPtr<XmlPart> part = dirty->second;
    m_dirty.erase(dirty);
    part->Remove(true);
  } else if (!LookupEntry(key)) {
    if (ISmartPtr<Part> part = OpenPart(key)) part->Remove(true);
  } else {
    const AString rels = RelsPartNameFor(key);
    // A changed relationships part has to leave the table too, or the next flush would still find
    // it there after its entry is gone.
    DropDirtyPart(rels.c_str());
    if (LookupEntry(rels.c_str())) RemoveEntry(rels.c_str());
    RemoveEntry(key);
  }
  MarkModified();
}

void Package::SavePart(Part* part, bool force) {
  auto* xml = part && part->IsXml() ? dynamic_cast<XmlPart*>(part) : nullptr;
  if (!xml || !(force || xml->IsModified())) return;
  // DropDirtyPart below may release the table's reference, which can be the last one, so the part
  // is held until the end.
  ISmartPtr<XmlPart> hold(xml);
  xml->Save();
  if (const char* name = xml->GetName()) DropDirtyPart(name);
}

void Package::DropDirtyPart(const char* name) {
  auto dirty = m_dirty.find(std::string_view(Key(name)));
  if (dirty != m_dirty.end()) m_dirty.erase(dirty);
}

// An entry already recorded under the key is replaced. On a package without a content types part
// the first call creates that part, which FlushContentTypes depends on.
void Package::AddContentType(const char* key, const char* contentType, bool isDefault) {
  if (!key || !contentType) ThrowEngineError(ErrorInvalidParam);
  if (!m_contentTypes) {
    m_contentTypes = CreateXmlPart(kContentTypesPartName);
    m_contentTypes->GetDocument()->CreateRoot(u"Types")->SetAttribute(u"xmlns", kContentTypesNamespace);
  }
  (isDefault ? m_defaults : m_overrides)[AString(isDefault ? key : Key(key))] = contentType;
  MarkModified();
}

// For "xl/a.xml" an Override of that full name wins, then the Default of "xml". A name without a
// dot can only have an Override.
const AString* Package::FindContentType(const char* key) const {
  auto over = m_overrides.find(std::string_view(key));
  if (over != m_overrides.end()) return &over->second;
  const char* dot = std::strrchr(key, '.');
  if (!dot) return nullptr;
  auto byExtension = m_defaults.find(std::string_view(dot + 1));
  return byExtension != m_defaults.end() ? &byExtension->second : nullptr;
}

AString Package::GetContentType(const char* name) const {
  const char* key = Key(name);
  const AString* type = key ? FindContentType(key) : nullptr;
  return type ? *type : AString();
}

bool Package::IsXmlPartName(const char* name) const {
  const char* key = Key(name);
  if (!key) return false;
  const AString* type = FindContentType(key);
  // A part without a type counts as XML only if its name begins with "[" and is as long as
  // "[Content_Types].xml", 19 characters.
  if (!type || type->empty()) return key[0] == '[' && std::strlen(key) == sizeof(kContentTypesPartName) - 1;
  return type->size() >= 3 && type->compare(type->size() - 3, 3, "xml") == 0;
}

// The counter belongs to the package and runs on across patterns: in a new package "a/i#.png"
// gives "a/iX000.png", and the next call, for whatever pattern, starts at X001. The name is not
// reserved, and `name` stays untouched when false is returned.
bool Package::MakeUniquePartName(const char* pattern, AString& name) {
  const char* hash = pattern ? std::strchr(pattern, '#') : nullptr;
  if (!hash) return false;
  const AString head(pattern, hash), tail(hash + 1);
  for (;;) {
    char number[16];
    std::snprintf(number, sizeof number, "X%03u", m_uniqueCounter++);
    AString candidate = head + number + tail;
    if (!HasPart(candidate.c_str())) {
      name = std::move(candidate);
      return true;
    }
  }
}

// Relationship parts and the content types part are told as well. A part that the callback deletes
// may still be told afterwards, since the list is fixed beforehand.
void Package::EnumParts(IEnumParts* callback) {
  if (!callback) ThrowEngineError(ErrorInvalidParam);
  // Names are copied first: a callback may change the archive.
  tq_vector<AString> names;
  names.reserve(m_entries.size());
  tq_map<AString, bool, ZIP::CArchiveNameLess> told;
  for (auto& slot : m_entries) {
    const size_t owner = PieceOwnerLength(slot.first);
    if (!owner) {
      names.push_back(slot.first);
      continue;
    }
    // A part stored in pieces is told once, by its own name.
    AString part(slot.first, 0, owner);
    if (told.emplace(part, true).second) names.push_back(std::move(part));
  }
  for (const AString& name : names)
    if (!callback->OnPart(name.c_str())) return;
}

ISmartPtr<RelsPart> Package::OpenRelsPartFor(const char* partName, bool create) {
  return OpenRelsPart(RelsPartNameFor(partName).c_str(), create);
}

ISmartPtr<RelsPart> Package::OpenRelsPart(const char* relsName, bool create) {
  const char* key = Key(relsName);
  if (!key || !*key) return nullptr;
  ISmartPtr<XmlPart> xml;
  if (ISmartPtr<Part> part = OpenPart(key)) {
    if (part->IsXml()) xml = ISmartPtr<XmlPart>(dynamic_cast<XmlPart*>(part.Get()));
  } else if (create) {
    // The type is recorded before the part is made, so that "rels" parts are recognised as XML
    // when opened again.
    if (m_defaults.find(AString("rels")) == m_defaults.end())
      AddContentType("rels", kRelationshipsContentType, true);
    xml = CreateXmlPart(key);
  }
  return xml ? MakeRef<RelsPart>(xml.Get()) : nullptr;
}

void Package::FlushContentTypes() {
  if (!m_modified) return;
  if (!m_contentTypes) ThrowEngineError(ErrorInvalidFormat);
  XML::Document* document = m_contentTypes->GetDocument();
  XML::Node* root = document->GetRoot();
  if (!root) root = document->CreateRoot(u"Types");
  // The tables are the only source of what is written, so the old children go and the root keeps
  // its attributes.
  root->ClearChildren();
  for (auto& [extension, type] : m_defaults) {
    XML::Node* node = root->AppendChild(u"Default", XML::XmlElement);
    node->SetAttribute(u"Extension", OpcWide(extension.c_str()).c_str());
    node->SetAttribute(u"ContentType", OpcWide(type.c_str()).c_str());
  }
  for (auto& [name, type] : m_overrides) {
    XML::Node* node = root->AppendChild(u"Override", XML::XmlElement);
    node->SetAttribute(u"PartName", OpcWide(("/" + name).c_str()).c_str());
    node->SetAttribute(u"ContentType", OpcWide(type.c_str()).c_str());
  }
  m_contentTypes->Save();
  // Saving may enter no part, but a part's save may drop another's entry: walk a copy.
  tq_vector<ISmartPtr<XmlPart>> dirty;
  for (auto& slot : m_dirty) dirty.push_back(slot.second);
  for (auto& part : dirty) {
    // The content types were written above, and a part whose document was never asked for would
    // make Save raise.
    if (part == m_contentTypes || !part->HasDocument()) continue;
    // A part removed since it changed has nothing left to write into.
    auto* compound = dynamic_cast<CompoundPart*>(part.Get());
    if (!part->GetEntry() && !(compound && compound->GetPieceCount())) continue;
    part->Save();
  }
}

void Package::OnPartModified(XmlPart* part) {
  const char* name = part ? part->GetName() : nullptr;
  if (!name) return;
  // The first object to change under a name keeps the slot, and OpenPart returns it from then on.
  // A removed part has no name and is left out above.
  auto [slot, added] = m_dirty.emplace(AString(name), ISmartPtr<XmlPart>());
  if (added) slot->second = ISmartPtr<XmlPart>(part);
  // Saved parts stay in the table: a later change must still make the next save write it.
  MarkModified();
}

void Package::MarkModified() {
  // The listener hears only of the step from unmodified to modified, and again after a save has
  // cleared the flag. The flag is set before the event, so a listener that changes the package
  // does not set off a second one.
  const bool first = !m_modified;
  m_modified = true;
  if (first && m_listener) m_listener->FireEvent(IBaseDocEvents::EventModified, 0);
}

}  // namespace OPC
}  // namespace TQ
