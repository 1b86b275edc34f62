#pragma once
// An Open Packaging Conventions package: a ZIP archive whose parts carry content types from
// "[Content_Types].xml", whose relationships live in "_rels" parts and whose large parts may be
// stored as interleaved pieces ("P/[0].piece" … "P/[k].last.piece"). It hands out part objects,
// creates and deletes parts, keeps the content types, tracks changed XML parts and writes
// everything back on save.
//
// Part names are archive keys and nothing else: no file is ever opened under one, and a
// relationship target resolves to a part name inside the package ("../" above the root stays at
// the root). Every XML part is read through the engine's reader, which resolves no external
// entity or DTD. Content types and relationships the package does not know are kept as read.
// Names are narrow UTF-8 text; wide text from the XML converts to and from it losslessly.

#include <cstdint>

#include "engine/documents/packages/opc_part.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IBaseDocEvents;

namespace OPC {

inline constexpr char kContentTypesPartName[] = "[Content_Types].xml";
inline constexpr char16_t kContentTypesNamespace[] =
    u"http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr char16_t kRelationshipsNamespace[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr char kRelationshipsContentType[] =
    "application/vnd.openxmlformats-package.relationships+xml";

class IEnumParts {
 public:
  // False stops the enumeration.
  virtual bool OnPart(const char* name) = 0;

 protected:
  ~IEnumParts() = default;
};

class Package : public ZIP::Archive {
 public:
  using ContentTypeTable = tq_map<AString, AString, ZIP::CArchiveNameLess>;

  Package() = default;
  ~Package() override;

  // Reads the archive and its content types; a package already loaded or changed raises
  // ErrorInvalidUse, a missing or unreadable content types part ErrorInvalidFormat.
  void Load(IStream* stream) override;
  // Flushes the content types and changed parts, writes the archive into memory and copies it
  // into `stream` (a null reference gets the memory stream), so a package may be saved over the
  // stream it was read from.
  void Save(ISmartPtr<IStream>& stream) override;
  void Save(IStream* stream);

  // True for an entry of that name or of that name + "/[0].piece".
  bool HasPart(const char* name);
  // Null when the part does not exist.
  ISmartPtr<Part> OpenPart(const char* name);
  // A plain part made from `stream`; an invalid or taken name raises ErrorInvalidParam. No
  // content type is recorded.
  ISmartPtr<Part> AddPart(const char* name, IStream* stream, bool compress);
  ISmartPtr<XmlPart> CreateXmlPart(const char* name);
  // Removes the part with its relationships; its content type stays.
  void DeletePart(const char* name);
  // Writes one XML part now when it changed (or `force`).
  void SavePart(Part* part, bool force);
  // Records a Default (key = extension) or an Override (key = part name) entry.
  void AddContentType(const char* key, const char* contentType, bool isDefault);
  // Empty when the part has none.
  AString GetContentType(const char* name) const;
  bool IsXmlPartName(const char* name) const;
  // The pattern with its first "#" replaced by "X" and a counter of at least three digits, the
  // first such name no part has; false for a pattern without "#".
  bool MakeUniquePartName(const char* pattern, AString& name);
  // Every part once: pieces are told as the part they make up.
  void EnumParts(IEnumParts* callback);
  ISmartPtr<RelsPart> OpenRelsPartFor(const char* partName, bool create);
  ISmartPtr<RelsPart> OpenRelsPart(const char* relsName, bool create);
  // Writes "[Content_Types].xml" and every changed part into the archive.
  void FlushContentTypes();

  const ContentTypeTable& GetDefaults() const { return m_defaults; }
  const ContentTypeTable& GetOverrides() const { return m_overrides; }
  bool IsPackageModified() const { return m_modified; }
  void SetChangeListener(IBaseDocEvents* listener) { m_listener = listener; }

  // The part's first change: it joins the changed parts and the package is marked modified.
  void OnPartModified(XmlPart* part);
  void DropDirtyPart(const char* name);
  void MarkModified();

  // The relationships part name of a part: "a/b.xml" gives "a/_rels/b.xml.rels", the package
  // itself (empty name) "_rels/.rels".
  static AString RelsPartNameFor(const char* partName);

 private:
  void ReadContentTypes();
  // The Override of the part name, else the Default of its extension; null for neither.
  const AString* FindContentType(const char* key) const;

  ISmartPtr<XmlPart> m_contentTypes;
  ContentTypeTable m_defaults;
  ContentTypeTable m_overrides;
  tq_map<AString, ISmartPtr<XmlPart>, ZIP::CArchiveNameLess> m_dirty;
  bool m_modified = false;
  uint32_t m_uniqueCounter = 0;
  IBaseDocEvents* m_listener = nullptr;
};

// A relationship target as a part name: resolved against the folder of `source` (the package
// root for an empty source), "." and ".." steps removed (".." above the root stays at the root),
// without a leading "/". A target beginning with "/" is taken from the root.
AString OpcResolvePartName(const char* source, const char* target);

// Narrow (UTF-8) names and wide XML text.
AString OpcNarrow(const char16_t* text);
WString OpcWide(const char* text);

}  // namespace OPC
}  // namespace TQ
