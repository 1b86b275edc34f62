#pragma once
// Scheme objects: typed access to the properties of one XMP namespace of a packet. The
// document makes one per scheme id on demand and one custom scheme per namespace of a loaded
// packet that it does not know. CSchemeCore holds what every scheme does over the packet: the
// namespace test, its removal, and the text, date and array accessors built on the RDF layer.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/metadata/xmp/rdf_values.h"

namespace TQ {
namespace XML {
class Node;
}
namespace XMP {

class IScheme : public IRefObject {
 public:
  virtual int32_t GetSchemeId() = 0;
  // Whether the packet uses the namespace.
  virtual bool Exists() = 0;
  // Removes every property and declaration of the namespace.
  virtual void Remove() = 0;

 protected:
  ~IScheme() = default;
};

class ICustomScheme : public IScheme {
 public:
  virtual const char16_t* GetNamespaceURI() = 0;
  virtual const char16_t* GetPrefix() = 0;
  // Declares the namespace on the description that declares `neighbour`, or on a new one.
  virtual void Declare(const char16_t* prefix, const char16_t* neighbour) = 0;
  // The property operations raise ErrorInvalidUse while the prefix is empty.
  virtual const char16_t* GetProperty(const char16_t* name) = 0;
  virtual void SetProperty(const char16_t* name, const char16_t* value) = 0;
  virtual IRdfContainer* GetArray(const char16_t* name) = 0;
  virtual IRdfContainer* GetOrCreateArray(const char16_t* name, int32_t kind) = 0;

 protected:
  ~ICustomScheme() = default;
};

class CSchemeCore {
 public:
  CSchemeCore(XML::Node* rdf, const char16_t* uri, const char16_t* prefix);

  bool Exists();
  void Remove();
  CRdfContainer* LookupArray(const char16_t* name, int32_t valueKind);
  // Kinds 1 to 3 give the array emptied (renamed when its kind differs) or a new one; kind 0
  // removes it and gives null.
  CRdfContainer* CreateArray(const char16_t* name, int32_t kind, int32_t valueKind);
  const char16_t* GetText(const char16_t* name, int32_t valueKind);
  // `kind` 0 stores a simple property; 1 to 3 an array of that kind holding the one value.
  void SetText(const char16_t* name, const char16_t* value, int32_t kind, int32_t valueKind);
  DateRecord GetDate(const char16_t* name, int32_t valueKind);
  void SetDate(const char16_t* name, const DateRecord& date, int32_t kind, int32_t valueKind);
  // Properties that may only be removed: a value raises ErrorInvalidUse.
  void RemoveOnly(const char16_t* name, const char16_t* value, int32_t valueKind);
  IRdfContainer* ArrayAccessor(const char16_t* name, bool create, int32_t kind, int32_t valueKind) {
    return create ? CreateArray(name, kind, valueKind) : LookupArray(name, valueKind);
  }

  XML::Node* GetRdf() const { return m_rdf; }
  const WString& GetUri() const { return m_uri; }
  const WString& GetPrefix() const { return m_prefix; }
  void SetPrefix(const WString& prefix) { m_prefix = prefix; }
  void SetGuard(CTreeGuard guard) { m_guard = std::move(guard); }
  void CheckLive() const { m_guard.Check(); }

 private:
  XML::Node* m_rdf;
  WString m_uri;
  WString m_prefix;
  CTreeGuard m_guard;
  std::map<WString, std::unique_ptr<CRdfContainer>> m_arrays;
};

template <class I, int32_t Id>
class CScheme : public CRefCounter<I> {
 public:
  int32_t GetType() const override { return 1; }
  int32_t GetSchemeId() override { return Id; }
  bool Exists() override { return m_core.Exists(); }
  void Remove() override { m_core.Remove(); }
  // Ties the scheme to the liveness of its document's packet tree.
  void BindGuard(CTreeGuard guard) { m_core.SetGuard(std::move(guard)); }

 protected:
  CScheme(XML::Node* rdf, const char16_t* uri, const char16_t* prefix) : m_core(rdf, uri, prefix) {}

  CSchemeCore m_core;
};

class CCustomScheme final : public CScheme<ICustomScheme, 0> {
 public:
  CCustomScheme(XML::Node* rdf, const char16_t* uri) : CScheme(rdf, uri, u"") {}

  const char16_t* GetNamespaceURI() override { return m_core.GetUri().c_str(); }
  const char16_t* GetPrefix() override { return m_core.GetPrefix().c_str(); }
  void Declare(const char16_t* prefix, const char16_t* neighbour) override;
  const char16_t* GetProperty(const char16_t* name) override;
  void SetProperty(const char16_t* name, const char16_t* value) override;
  IRdfContainer* GetArray(const char16_t* name) override;
  IRdfContainer* GetOrCreateArray(const char16_t* name, int32_t kind) override;

 private:
  void RequirePrefix();
};

// Accessor rows of the scheme interfaces: each row gives its getter, its setter and, where it
// has one, its array accessor. DECLARE forms go into interfaces, IMPLEMENT forms into the
// classes, whose CSchemeCore is m_core and whose value kind is kValueKind.
#define TQ_XMP_DECLARE_TEXT(Name, property, kind) \
  virtual const char16_t* Get##Name() = 0;        \
  virtual void Set##Name(const char16_t* value) = 0;
#define TQ_XMP_DECLARE_DATE(Name, property, kind) \
  virtual DateRecord Get##Name() = 0;             \
  virtual void Set##Name(const DateRecord& date) = 0;
#define TQ_XMP_DECLARE_ARRAY(Name, property, kind, valueKind) \
  virtual IRdfContainer* Get##Name##Array(bool create) = 0;
#define TQ_XMP_DECLARE_REMOVAL(Name, property) TQ_XMP_DECLARE_TEXT(Name, property, 0)

#define TQ_XMP_IMPLEMENT_TEXT(Name, property, kind)                                         \
  const char16_t* Get##Name() override { return m_core.GetText(u"" property, kValueKind); } \
  void Set##Name(const char16_t* value) override { m_core.SetText(u"" property, value, kind, kValueKind); }
#define TQ_XMP_IMPLEMENT_DATE(Name, property, kind)                                    \
  DateRecord Get##Name() override { return m_core.GetDate(u"" property, kValueKind); } \
  void Set##Name(const DateRecord& date) override { m_core.SetDate(u"" property, date, kind, kValueKind); }
#define TQ_XMP_IMPLEMENT_ARRAY(Name, property, kind, valueKind)         \
  IRdfContainer* Get##Name##Array(bool create) override {               \
    return m_core.ArrayAccessor(u"" property, create, kind, valueKind); \
  }
#define TQ_XMP_IMPLEMENT_REMOVAL(Name, property)                                            \
  const char16_t* Get##Name() override { return m_core.GetText(u"" property, kValueKind); } \
  void Set##Name(const char16_t* value) override { m_core.RemoveOnly(u"" property, value, kValueKind); }

}  // namespace XMP
}  // namespace TQ
