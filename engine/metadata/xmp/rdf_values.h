#pragma once
// The layer between the XMP schemes and the packet's XML tree: simple properties (an element
// holding text, or an attribute of an rdf:Description) and RDF arrays (rdf:Bag, rdf:Seq,
// rdf:Alt) with their items. Every object here points into the packet tree of one document and
// is valid only while that tree is the document's current one.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace XML {
class Attribute;
class Node;
}  // namespace XML

namespace XMP {

class IScheme;
class ICustomScheme;

// Whether the packet tree an object points into is still its document's: the document clears
// the flag when it replaces or drops the tree, and every operation of a scheme, structure,
// array or item checks it first and raises ErrorInvalidUse once it is cleared. Objects made
// outside a document carry no flag and are always live.
class CTreeGuard {
 public:
  CTreeGuard() = default;
  explicit CTreeGuard(std::shared_ptr<const bool> live) : m_live(std::move(live)) {}
  void Check() const;

 private:
  std::shared_ptr<const bool> m_live;
};

class IRdfProperty {
 public:
  // Text items only: the text found along the first children of the item.
  virtual const char16_t* GetValue() = 0;
  virtual void SetValue(const char16_t* text) = 0;
  virtual const char16_t* GetLang() = 0;
  // Null removes "xml:lang".
  virtual void SetLang(const char16_t* language) = 0;
  // Custom-structure items only; the first call fixes the namespace. Borrowed.
  virtual ICustomScheme* GetCustomStructure(const char16_t* uri) = 0;
  // Items of the PDF/A and ResourceEvent structure kinds only. Borrowed.
  virtual IScheme* GetStructure() = 0;

 protected:
  ~IRdfProperty() = default;
};

class IRdfContainer {
 public:
  virtual int32_t GetKind() = 0;
  // Every child node counts.
  virtual int32_t GetCount() = 0;
  // Null out of range.
  virtual IRdfProperty* GetItem(int32_t index) = 0;
  virtual IRdfProperty* AddItem() = 0;
  virtual void MoveItem(int32_t from, int32_t to) = 0;
  // Out of range does nothing.
  virtual void RemoveItem(int32_t index) = 0;

 protected:
  ~IRdfContainer() = default;
};

class CRdfProperty final : public IRdfProperty {
 public:
  CRdfProperty(XML::Node* element, int32_t valueKind, CTreeGuard guard = {});
  ~CRdfProperty();

  const char16_t* GetValue() override;
  void SetValue(const char16_t* text) override;
  const char16_t* GetLang() override;
  void SetLang(const char16_t* language) override;
  ICustomScheme* GetCustomStructure(const char16_t* uri) override;
  IScheme* GetStructure() override;

 private:
  XML::Node* m_element;
  int32_t m_valueKind;
  CTreeGuard m_guard;
  ISmartPtr<IScheme> m_structure;
};

class CRdfContainer final : public IRdfContainer {
 public:
  CRdfContainer(XML::Node* element, int32_t valueKind, CTreeGuard guard = {});

  int32_t GetKind() override {
    m_guard.Check();
    return m_kind;
  }
  int32_t GetCount() override;
  IRdfProperty* GetItem(int32_t index) override;
  IRdfProperty* AddItem() override;
  void MoveItem(int32_t from, int32_t to) override;
  void RemoveItem(int32_t index) override;

  // Renames the array to the kind (1 to 3) when it differs, and empties it in every case.
  void ChangeKind(int32_t kind);
  XML::Node* GetElement() const { return m_element; }
  int32_t GetValueKind() const { return m_valueKind; }

 private:
  XML::Node* m_element;
  int32_t m_kind;
  WString m_itemName;
  int32_t m_valueKind;
  CTreeGuard m_guard;
  std::map<XML::Node*, std::unique_ptr<CRdfProperty>> m_items;
};

// The container kind of an element's local name ("Bag", "Seq", "Alt"; anything else 0).
int32_t ContainerKindOf(const XML::Node* element);
// "Bag", "Seq" or "Alt" for kinds 1 to 3, else null.
const char16_t* ContainerName(int32_t kind);
// The element's prefix followed by ":" and the local name, or the local name alone when the
// element has no prefix.
WString QualifiedLike(const XML::Node* element, const char16_t* local);

// A text or CDATA node.
bool IsTextNode(const XML::Node* node);

// Whether an attribute of `element` is named `local` (any name when null) in `uri` (any
// namespace when null): its prefix, or else the element's, resolves on the element; without
// either the default namespace applies.
bool XmlNodeHasName(const XML::Node* element, const XML::Attribute* attribute, const char16_t* local,
                    const char16_t* uri);

// The text of the simple property `name` of `uri`: an element holding text, else an attribute
// of a description; null when there is none.
const char16_t* FindSimpleValue(XML::Node* rdf, const char16_t* uri, const char16_t* name);
// Writes, empties or (with `remove`) removes the simple property; the property element, or
// null when the property is an attribute or was removed.
XML::Node* SetSimpleValue(XML::Node* rdf, const char16_t* uri, const WString& prefix, const char16_t* name,
                          const char16_t* value, bool remove);

}  // namespace XMP
}  // namespace TQ
