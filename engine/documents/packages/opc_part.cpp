/*
 * Gives parts their behaviour over archive entries: a plain part reads its single entry, a
 * compound part joins its pieces, and an XML part keeps a document that is parsed on first use.
 * Changes to a document are reported to the package, which holds the part until a save writes its
 * text back into the entry. A removed part loses its entry and with it its name, so later reads
 * give nothing and saving raises an error. Relationships are edited through a wrapper around such
 * an XML part, whose Commit writes them into the archive at once.
 */
#include "engine/documents/packages/opc_part.h"

#include <cstring>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_copy.h"

namespace TQ {
namespace OPC {

namespace {

bool EndsWith(const char* text, const char* tail) {
  const size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::memcmp(text + n - m, tail, m) == 0;
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Null and the empty text are equal. Without `exact` only the letters A to Z are folded, so "RL1"
// equals "rl1" while other letters must match as they are.
bool SameText(const char16_t* a, const char16_t* b, bool exact) {
  if (!a || !b) return a == b || (!a && !*b) || (!b && !*a);
  for (; *a && *b; ++a, ++b)
    if (exact ? *a != *b : FoldAscii(*a) != FoldAscii(*b)) return false;
  // Both must end together: "ab" against "abc" leaves the loop with "c" still unread and is
  // unequal.
  return *a == *b;
}

void AppendWhole(IStream* from, IStream* to) {
  if (from) AppendWholeStream(from, to, ErrorOutOfSpace);
}

}  // namespace

// --- Part ---

const char* Part::GetName() const { return m_entry ? m_entry->Name : nullptr; }

// Whatever the caller's reference held is let go first, so a removed part gives null. With `copy`
// the bytes go into a memory stream of their own, apart from the one ReadEntry supplied.
void Part::GetStream(ISmartPtr<IStream>& stream, bool copy) {
  stream.Reset();
  if (!m_entry) return;
  m_package->ReadEntry(m_entry, stream);
  if (!stream) return;
  stream->Rewind();
  if (copy) {
    ISmartPtr<IStream> own(ZIP::Archive::CreateMemoryStream().Get());
    AppendWhole(stream.Get(), own.Get());
    own->Rewind();
    stream = own;
  }
}

void Part::Remove(bool withRelationships) {
  if (!m_entry) return;
  // Copied because the entry, and its Name with it, is gone after RemoveEntry.
  const AString name(m_entry->Name);
  // A relationships part has no relationships of its own to take along.
  if (withRelationships && !EndsWith(name.c_str(), ".rels")) {
    const AString rels = Package::RelsPartNameFor(name.c_str());
    // A changed relationships part goes with its source: its entry is no more.
    m_package->DropDirtyPart(rels.c_str());
    if (m_package->LookupEntry(rels.c_str())) m_package->RemoveEntry(rels.c_str());
  }
  m_package->RemoveEntry(name.c_str());
  m_entry = nullptr;
}

AString Part::GetContentType() const {
  const char* name = GetName();
  return name ? m_package->GetContentType(name) : AString();
}

// The slash is kept: "a/b.xml" gives "a/". A part at the root, like a removed one, gives "/".
AString Part::GetFolderName() const {
  const char* name = GetName();
  const char* slash = name ? std::strrchr(name, '/') : nullptr;
  return slash ? AString(name, slash + 1) : AString("/");
}

ISmartPtr<RelsPart> Part::GetRelsPart(bool create) {
  const char* name = GetName();
  if (!name || EndsWith(name, ".rels")) return nullptr;
  return m_package->OpenRelsPartFor(name, create);
}

// --- XmlPart ---

XmlPart::~XmlPart() = default;

bool XmlPart::IsModified() const { return m_document && m_document->IsModified(); }

// Only the change to modified is passed on; the package keeps saved parts in its table, so the way
// back needs no step.
void XmlPart::OnModified(bool modified) {
  if (modified) m_package->OnPartModified(this);
}

void XmlPart::ReadData(ISmartPtr<IStream>& stream) { Part::GetStream(stream, false); }

void XmlPart::AddDeclaration() {
  XML::Node* declaration = m_document->GetDeclaration()->AppendChild(u"xml", XML::XmlDeclaration);
  declaration->SetAttribute(u"version", u"1.0");
  declaration->SetAttribute(u"encoding", u"utf-8");
}

// Parsed once: `headerOnly` and `options` count only in the call that creates the document, and
// later calls return the same one. A part without data gets a new document with just a declaration
// and is reported as changed, so that the next save writes it.
XML::Document* XmlPart::GetDocument(bool headerOnly, uint8_t options) {
  if (m_document) return m_document.get();
  ISmartPtr<IStream> data;
  ReadData(data);
  auto document = std::make_unique<XML::Document>(this);
  document->SetOptions(options);
  if (data && data->GetSize()) {
    data->Rewind();
    // A text that does not parse leaves no half-read document behind.
    document->Load(data.Get(), headerOnly);
    m_document = std::move(document);
    return m_document.get();
  }
  // Must be in place before AddDeclaration, which works on m_document.
  m_document = std::move(document);
  AddDeclaration();
  m_package->OnPartModified(this);
  return m_document.get();
}

// Leaves a document with only the old root's name and attributes, and the old options. Every node
// pointer taken from the previous document is invalid afterwards.
void XmlPart::ResetDocument() {
  XML::Document* old = GetDocument();
  auto fresh = std::make_unique<XML::Document>(this);
  fresh->SetOptions(old->GetOptions());
  if (XML::Node* root = old->GetRoot()) {
    XML::Node* copy = fresh->CreateRoot(root->GetName());
    for (XML::Attribute* a = root->GetFirstAttribute(); a; a = a->GetNext())
      copy->SetAttribute(a->GetName(), a->GetValue());
  }
  m_document = std::move(fresh);
  AddDeclaration();
  m_package->OnPartModified(this);
}

void XmlPart::Save() {
  if (!m_entry || !m_document) ThrowEngineError(ErrorInvalidUse);
  // The text is made in memory first, so an error while it is written out leaves the entry's old
  // data alone.
  ISmartPtr<ISmartStream> text = ZIP::Archive::CreateMemoryStream();
  m_document->Save(text.Get(), !m_compact, false);
  text->Rewind();
  m_package->WriteEntry(m_entry, text.Get(), true);
}

// --- CompoundPart ---

void CompoundPart::AddPiece(ZIP::ArchiveEntry* entry) {
  if (entry) m_pieces.push_back(entry);
}

// Unlike the single-entry version, this appends to a stream the caller passes in and keeps what it
// already holds. Pieces follow in the order they were added, and `copy` changes nothing for them.
// Without pieces, as after a save has merged them, the part's one entry is read.
void CompoundPart::GetStream(ISmartPtr<IStream>& stream, bool copy) {
  if (m_pieces.empty()) {
    Part::GetStream(stream, copy);
    return;
  }
  if (!stream) stream = ISmartPtr<IStream>(ZIP::Archive::CreateMemoryStream().Get());
  stream->Seek(0, SeekFromEnd);
  for (ZIP::ArchiveEntry* piece : m_pieces) {
    ISmartPtr<IStream> data;
    m_package->ReadEntry(piece, data);
    AppendWhole(data.Get(), stream.Get());
  }
  stream->Rewind();
}

void CompoundPart::Remove(bool withRelationships) {
  if (m_pieces.empty()) {
    Part::Remove(withRelationships);
    return;
  }
  if (withRelationships) {
    const AString rels = Package::RelsPartNameFor(m_name.c_str());
    if (m_package->LookupEntry(rels.c_str())) m_package->RemoveEntry(rels.c_str());
  }
  // Removing an entry invalidates its pointer: names first.
  tq_vector<AString> names;
  for (ZIP::ArchiveEntry* piece : m_pieces) names.emplace_back(piece->Name);
  m_pieces.clear();
  for (const AString& name : names) m_package->RemoveEntry(name.c_str());
}

// Turns the pieces into one entry under the part's own name. The document must exist before the
// pieces go, since it is then the only holder of the content. Relationships stay, because the name
// does not change; from then on reading and removing use the entry.
void CompoundXmlPart::Save() {
  if (!m_document) ThrowEngineError(ErrorInvalidUse);
  if (!m_pieces.empty()) {
    CompoundPart::Remove(false);
    m_entry = m_package->FindEntry(m_name.c_str(), true);
  }
  XmlPart::Save();
}

// --- RelsPart ---

RelsPart::RelsPart(XmlPart* part) : m_part(part) {
  XML::Document* document = m_part->GetDocument();
  if (XML::Node* root = document->GetRoot()) {
    // Starting beyond the number of children only spares NewId some tries; it still tests each id.
    m_next += root->GetChildCount();
  } else {
    document->CreateRoot(u"Relationships")->SetAttribute(u"xmlns", kRelationshipsNamespace);
  }
}

XML::Node* RelsPart::Root() { return m_part->GetDocument()->GetRoot(); }

// Returns the first match in document order and skips nodes that are not elements or lack the
// attribute. Callers compare types exactly, but ids and targets without regard to ASCII case.
XML::Node* RelsPart::FindBy(const char16_t* attribute, const char16_t* value, bool exact) {
  XML::Node* root = Root();
  if (!root || !value) return nullptr;
  for (XML::Node* node = root->GetFirstChild(); node; node = node->GetNextSibling()) {
    if (node->GetType() != XML::XmlElement) continue;
    const char16_t* text = node->GetAttribute(attribute);
    if (text && SameText(text, value, exact)) return node;
  }
  return nullptr;
}

// The target comes back as written in the XML; OpcResolvePartName turns it into a part name.
WString RelsPart::GetTargetByType(const char16_t* type) {
  XML::Node* node = FindBy(u"Type", type, true);
  const char16_t* target = node ? node->GetAttribute(u"Target") : nullptr;
  return target ? WString(target) : WString();
}

WString RelsPart::GetTargetById(const char16_t* id) {
  XML::Node* node = FindBy(u"Id", id, false);
  const char16_t* target = node ? node->GetAttribute(u"Target") : nullptr;
  return target ? WString(target) : WString();
}

// Tries "RL" and the next number until no relationship has that id; as case is ignored, an
// existing "rl5" rules out "RL5".
WString RelsPart::NewId() {
  for (;;) {
    AString digits = std::to_string(m_next++).c_str();
    WString id = u"RL" + OpcWide(digits.c_str());
    if (!FindBy(u"Id", id.c_str(), false)) return id;
  }
}

XML::Node* RelsPart::AddRelationship(const char16_t* target, const char16_t* type) {
  if (!target || !type) ThrowEngineError(ErrorInvalidParam);
  // A target is linked once: its existing relationship comes back unchanged, with its own type
  // even where `type` differs.
  if (XML::Node* existing = FindBy(u"Target", target, false)) return existing;
  const WString id = NewId();
  XML::Node* node = Root()->AppendChild(u"Relationship", XML::XmlElement);
  node->SetAttribute(u"Id", id.c_str());
  node->SetAttribute(u"Type", type);
  node->SetAttribute(u"Target", target);
  return node;
}

void RelsPart::WriteRelationship(const char16_t* type, const char16_t* target) {
  if (!target || !type) ThrowEngineError(ErrorInvalidParam);
  // Keeps one relationship per type: the first one found gets the new target but keeps its id, so
  // whatever refers to that id now leads to the new target.
  if (XML::Node* existing = FindBy(u"Type", type, true)) {
    existing->SetAttribute(u"Target", target);
    return;
  }
  const WString id = NewId();
  XML::Node* node = Root()->AppendChild(u"Relationship", XML::XmlElement);
  node->SetAttribute(u"Id", id.c_str());
  node->SetAttribute(u"Type", type);
  node->SetAttribute(u"Target", target);
}

// Removes the first match only; further relationships to the same target stay.
void RelsPart::RemoveByTarget(const char16_t* target) {
  if (XML::Node* node = FindBy(u"Target", target, false)) Root()->RemoveChild(node);
}

void RelsPart::RemoveByType(const char16_t* type) {
  if (XML::Node* node = FindBy(u"Type", type, true)) Root()->RemoveChild(node);
}

// Changes every relationship of the old type, not just the first, and leaves ids and targets
// alone.
void RelsPart::ReplaceRelationshipType(const char16_t* oldType, const char16_t* newType) {
  XML::Node* root = Root();
  if (!root || !oldType || !newType) return;
  for (XML::Node* node = root->GetFirstChild(); node; node = node->GetNextSibling()) {
    const char16_t* type = node->GetType() == XML::XmlElement ? node->GetAttribute(u"Type") : nullptr;
    if (type && SameText(type, oldType, true)) node->SetAttribute(u"Type", newType);
  }
}

uint32_t RelsPart::GetCount() {
  XML::Node* root = Root();
  return root ? root->GetChildCount() : 0;
}

void RelsPart::Commit(bool compact) {
  m_part->SetCompact(compact);
  // Makes sure there is a document, without which saving raises. The package is then marked
  // modified, and the forced save writes the part even if its document reports no change and takes
  // it out of the changed parts.
  m_part->GetDocument();
  Package* package = m_part->GetPackage();
  package->OnPartModified(m_part.Get());
  package->SavePart(m_part.Get(), true);
}

}  // namespace OPC
}  // namespace TQ
