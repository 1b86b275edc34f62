#pragma once
// The base of every document-structure object (page tree, page, catalog object ...): a counted
// object bound to exactly one dictionary of the document. The dictionary holds the object's
// first reference, so the object lives as long as its dictionary; the object holds the
// dictionary by a plain pointer, because dictionaries live in the document's object storage.

#include <cstdint>
#include <typeinfo>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

// Kind numbers (GetType) of the document objects of this folder.
enum DocObjectKind : int32_t {
  DocObjectPage = 12,
  DocObjectCatalog = 0x1000,
  DocObjectPageTree = 0x1001,
  // Kinds known only to GetAttachedObject: these classes leave their public kind unimplemented.
  DocObjectPageLabels = 0x1101,
  DocObjectLabelsTree = 0x1102,
  DocObjectNamedDests = 0x1103,
  DocObjectOutlineItem = 0x1104,
  DocObjectArticle = 0x1105,
  DocObjectArticleBead = 0x1106,
  DocObjectRequirement = 0x1107,
  DocObjectScripts = 0x1108,
  DocObjectEmbRelationship = 0x1109,
  // File specifications and actions.
  DocObjectFileRef = 0x1110,
  DocObjectAction = 0x1111,
  // Document parts, portfolios and their navigators.
  DocObjectDocPart = 0x1112,
  DocObjectPortfolio = 0x1113,
  DocObjectPortfolioColors = 0x1114,
  DocObjectFileFields = 0x1115,
  DocObjectPortfolioFolder = 0x1116,
  DocObjectNavField = 0x1117,
  DocObjectNavLocale = 0x1118,
  // Measurement and geospatial data.
  DocObjectMeasureViewport = 0x1120,
  DocObjectMeasureRectilinear = 0x1121,
  DocObjectMeasureGeospatial = 0x1122,
  DocObjectMeasureUnit = 0x1123,
  DocObjectGeoCoordSystem = 0x1124,
  DocObjectMapFrame = 0x1125,
  DocObjectCoordRefSystem = 0x1126,
  DocObjectGeodeticDatum = 0x1127,
  DocObjectEllipsoid = 0x1128,
  DocObjectWGS84Shift = 0x1129,
};

// The kind an attached object is found again as. Unlike GetType, which some classes leave
// unimplemented in their public interface, every attached class answers it.
class IDocObjectKind {
 public:
  virtual int32_t GetKindTag() const = 0;

 protected:
  ~IDocObjectKind() = default;
};

template <class I>
class CDocObjectT : public CRefCounter<I>, public IDocObject, public IDocObjectKind {
 public:
  CDocObjectT(const CDocObjectT&) = delete;
  CDocObjectT& operator=(const CDocObjectT&) = delete;

  // A class that does not name its kind cannot be told apart from others.
  int32_t GetType() const override { ThrowEngineError(ErrorNotImplemented); }
  // A class whose GetType answers is tagged with that kind; the others override this.
  int32_t GetKindTag() const override { return this->GetType(); }
  int32_t AddRef() override { return CRefCounter<I>::AddRef(); }
  int32_t Release() override { return CRefCounter<I>::Release(); }

  // Null once the storage let go of the dictionary (OnDetached).
  IDictionary* GetDictionary() const override { return m_dictionary; }
  bool IsModified() override { return m_modified; }
  void SetModified(bool modified) override { m_modified = modified; }
  void Flush() override {}
  void Compact(uint32_t) override {}
  void OnDetached() override { m_dictionary = nullptr; }

  // The counted interface under which the object is attached to its dictionary.
  IRefObject* AsRefObject() { return static_cast<I*>(static_cast<CRefCounter<I>*>(this)); }

 protected:
  // Attaches the new object to `dictionary`, which takes over the first reference.
  explicit CDocObjectT(IDictionary* dictionary) : m_dictionary(RequireDictionary(dictionary)) {
    m_dictionary->SetDocObject(AsRefObject());
  }
  ~CDocObjectT() override {
    // Only when a derived constructor threw does the dictionary still hold this object: take
    // it back, with a reference of our own so that the dictionary's release cannot start a
    // second destruction.
    if (m_dictionary && m_dictionary->GetDocObject() == AsRefObject()) {
      AsRefObject()->AddRef();
      m_dictionary->SetDocObject(nullptr);
    }
  }

  // Moves the object to another dictionary: detached from the old one, attached to
  // `dictionary`, which takes over the old one's reference.
  void Reattach(IDictionary* dictionary) {
    RequireDictionary(dictionary);
    // Held across the swap, so that the old dictionary's release cannot end the object.
    AsRefObject()->AddRef();
    m_dictionary->SetDocObject(nullptr);
    m_dictionary = dictionary;
    m_dictionary->SetDocObject(AsRefObject());
  }

 private:
  static IDictionary* RequireDictionary(IDictionary* dictionary) {
    if (!dictionary) ThrowEngineError(ErrorInvalidUse);
    return dictionary;
  }

  IDictionary* m_dictionary;
  bool m_modified = false;
};

// The object of class T attached to `dictionary`, or null when none is attached. An object of
// another kind (a dictionary reached in two roles by a damaged file) is never used as a T: it
// raises ErrorInvalidFormat. The kind is read from the internal tag, so that classes whose
// public GetType is not implemented are told apart as well.
template <class T>
T* GetAttachedObject(IDictionary* dictionary) {
  if (!dictionary) return nullptr;
  IRefObject* attached = dictionary->GetDocObject();
  if (!attached) return nullptr;
  // Nearly every lookup meets an object of exactly the class asked for. Its type record says so
  // and its complete object is then the T, without the base-class searches of the casts below,
  // which walks of fields and every call of a runtime class would otherwise pay.
  if (typeid(*attached) == typeid(T)) {
    T* object = static_cast<T*>(dynamic_cast<void*>(attached));
    if (static_cast<const IDocObjectKind*>(object)->GetKindTag() == T::kKind) return object;
    ThrowEngineError(ErrorInvalidFormat);
  }
  auto* tagged = dynamic_cast<IDocObjectKind*>(attached);
  if (tagged && tagged->GetKindTag() == T::kKind) {
    if (T* object = dynamic_cast<T*>(attached)) return object;
  }
  ThrowEngineError(ErrorInvalidFormat);
}

// Get-or-create without a reference for the caller: the dictionary keeps the object alive.
// Null for a null dictionary.
template <class T>
T* DocObjectFromDictionary(IDictionary* dictionary) {
  if (!dictionary) return nullptr;
  if (T* object = GetAttachedObject<T>(dictionary)) return object;
  return new T(dictionary);
}

// Get-or-create with one reference added for the caller.
template <class T>
ISmartPtr<T> GetOrCreateDocObject(IDictionary* dictionary) {
  return ISmartPtr<T>(DocObjectFromDictionary<T>(dictionary));
}

}  // namespace PDF
}  // namespace TQ
