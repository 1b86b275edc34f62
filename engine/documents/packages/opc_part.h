#pragma once
// The parts of an OPC package: plain parts over one archive entry, XML parts whose document is
// parsed on first use, compound parts stored as interleaved pieces, and the relationships part
// wrapper. Parts hold their package without a reference and must not outlive it.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_document.h"

namespace TQ {
class IStream;
namespace ZIP {
struct ArchiveEntry;
}

namespace OPC {

class Package;
class RelsPart;

class Part : public CRefCounter<IRefObject> {
 public:
  Part(Package* package, ZIP::ArchiveEntry* entry) : m_entry(entry), m_package(package) {}

  // The entry's name; null without an entry.
  virtual const char* GetName() const;
  virtual bool IsXml() const { return false; }
  virtual bool IsModified() const { return false; }
  // The part's data, rewound; with `copy` a private in-memory copy. A part without data gives
  // an empty reference.
  virtual void GetStream(ISmartPtr<IStream>& stream, bool copy);
  // Removes the entry (and, when asked, the relationships part) from the archive.
  virtual void Remove(bool withRelationships);

  // The content type the package records for the part, empty when none.
  AString GetContentType() const;
  // The name up to and including its last "/", or "/" when it has none.
  AString GetFolderName() const;
  // Null for a part that is itself a relationships part.
  ISmartPtr<RelsPart> GetRelsPart(bool create);
  ZIP::ArchiveEntry* GetEntry() const { return m_entry; }
  Package* GetPackage() const { return m_package; }

 protected:
  ~Part() override = default;

  ZIP::ArchiveEntry* m_entry;
  Package* m_package;
};

class XmlPart : public XML::INotifyMod, public virtual Part {
 public:
  XmlPart(Package* package, ZIP::ArchiveEntry* entry) : Part(package, entry) {}

  bool IsXml() const override { return true; }
  bool IsModified() const override;
  // The first change of the document enters the part among the package's changed parts.
  void OnModified(bool modified) override;
  // Parsed from the data on first use through the engine's reader (which loads nothing from
  // outside the text); a part without data gets a document holding only the declaration and is
  // reported changed. `headerOnly` and `options` go to the document.
  virtual XML::Document* GetDocument(bool headerOnly = false, uint8_t options = 0);
  // A new document with the declaration and an empty copy of the root element.
  virtual void ResetDocument();
  // Writes the document into the entry, deflated; without entry or document ErrorInvalidUse.
  virtual void Save();

  void SetCompact(bool compact) { m_compact = compact; }
  bool HasDocument() const { return m_document != nullptr; }

 protected:
  ~XmlPart() override;
  // The data the document is parsed from.
  virtual void ReadData(ISmartPtr<IStream>& stream);
  void AddDeclaration();

  std::unique_ptr<XML::Document> m_document;
  bool m_compact = false;
};

class CompoundPart : public virtual Part {
 public:
  CompoundPart(Package* package, const char* name) : Part(package, nullptr), m_name(name) {}

  const char* GetName() const override { return m_name.c_str(); }
  void GetStream(ISmartPtr<IStream>& stream, bool copy) override;
  void Remove(bool withRelationships) override;
  virtual void AddPiece(ZIP::ArchiveEntry* entry);

  uint32_t GetPieceCount() const { return static_cast<uint32_t>(m_pieces.size()); }

 protected:
  ~CompoundPart() override = default;

  AString m_name;
  tq_vector<ZIP::ArchiveEntry*> m_pieces;
};

class CompoundXmlPart final : public CompoundPart, public XmlPart {
 public:
  CompoundXmlPart(Package* package, const char* name)
      : Part(package, nullptr), CompoundPart(package, name), XmlPart(package, nullptr) {}

  const char* GetName() const override { return CompoundPart::GetName(); }
  bool IsXml() const override { return true; }
  void GetStream(ISmartPtr<IStream>& stream, bool copy) override { CompoundPart::GetStream(stream, copy); }
  void Remove(bool withRelationships) override { CompoundPart::Remove(withRelationships); }
  // The pieces become one entry of the part's own name first.
  void Save() override;

 protected:
  ~CompoundXmlPart() override = default;
  void ReadData(ISmartPtr<IStream>& stream) override { CompoundPart::GetStream(stream, false); }
};

// The relationships of one part (or of the package) over their XML part.
class RelsPart final : public CRefCounter<IRefObject> {
 public:
  explicit RelsPart(XmlPart* part);

  // The "Target" of the first relationship of that "Type" (compared exactly) or "Id"
  // (compared without case); empty when none.
  WString GetTargetByType(const char16_t* type);
  WString GetTargetById(const char16_t* id);
  // An existing relationship of that target (compared without case), else a new one.
  XML::Node* AddRelationship(const char16_t* target, const char16_t* type);
  // The first relationship of that type gets the target; without one, one is added.
  void WriteRelationship(const char16_t* type, const char16_t* target);
  void RemoveByTarget(const char16_t* target);
  void RemoveByType(const char16_t* type);
  void ReplaceRelationshipType(const char16_t* oldType, const char16_t* newType);
  // Child nodes of the root element.
  uint32_t GetCount();
  const char* GetName() const { return m_part->GetName(); }
  XML::Document* GetDocument() { return m_part->GetDocument(); }
  void ResetDocument() { m_part->ResetDocument(); }
  // Writes the part now, compact or indented, and drops it from the changed parts.
  void Commit(bool compact);

 private:
  ~RelsPart() override = default;
  XML::Node* Root();
  XML::Node* FindBy(const char16_t* attribute, const char16_t* value, bool exact);
  WString NewId();

  ISmartPtr<XmlPart> m_part;
  uint32_t m_next = 1;
};

}  // namespace OPC
}  // namespace TQ
