#pragma once
// Structure values: typed access to the fields of one item of an RDF array whose content is a
// set of fields of one namespace. The PDF/A extension-schema descriptions (pdfaSchema with its
// pdfaProperty and pdfaType sequences, each type with its pdfaField sequence) and the
// ResourceEvent of the media-management history are read and written through them.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/metadata/xmp/xmp_namespaces.h"
#include "engine/metadata/xmp/xmp_scheme.h"

namespace TQ::XMP {

// What every structure does over its item element: the namespace test, emptying, the fields and
// their arrays. Fields are the item's child elements (rdf:parseType "Resource") or those of an
// rdf:Description that is its first child; new structures take the first form.
class CStructureCore {
 public:
  CStructureCore(XML::Node* element, const char16_t* uri, const char16_t* prefix, CTreeGuard guard = {});

  bool Exists();
  void Remove();
  void Declare(const char16_t* prefix);
  const char16_t* GetField(const char16_t* name);
  void SetField(const char16_t* name, const char16_t* value);
  IRdfContainer* ArrayAccessor(const char16_t* name, bool create, int32_t kind, int32_t valueKind);
  const WString& GetUri() const { return m_uri; }
  const WString& GetPrefix() const { return m_prefix; }

 private:
  // The element whose children are the fields.
  XML::Node* FieldParent();
  // The RDF prefix in force at the item.
  WString RdfPrefix();
  void MarkNewStructure();

  XML::Node* m_element;
  WString m_uri;
  WString m_prefix;
  CTreeGuard m_guard;
  std::map<WString, std::unique_ptr<CRdfContainer>> m_arrays;
};

template <class I, int32_t Id>
class CSubScheme : public CRefCounter<I> {
 public:
  int32_t GetType() const override { return 1; }
  int32_t GetSchemeId() override { return Id; }
  bool Exists() override { return m_core.Exists(); }
  void Remove() override { m_core.Remove(); }

 protected:
  CSubScheme(XML::Node* element, const char16_t* uri, const char16_t* prefix, CTreeGuard guard)
      : m_core(element, uri, prefix, std::move(guard)) {}

  CStructureCore m_core;
};

#define TQ_XMP_DECLARE_FIELD(Name, field)  \
  virtual const char16_t* Get##Name() = 0; \
  virtual void Set##Name(const char16_t* value) = 0;
#define TQ_XMP_DECLARE_FIELD_ARRAY(Name, field, valueKind) \
  virtual IRdfContainer* Get##Name##Array(bool create) = 0;
#define TQ_XMP_IMPLEMENT_FIELD(Name, field)                                   \
  const char16_t* Get##Name() override { return m_core.GetField(u"" field); } \
  void Set##Name(const char16_t* value) override { m_core.SetField(u"" field, value); }
#define TQ_XMP_IMPLEMENT_FIELD_ARRAY(Name, field, valueKind)                 \
  IRdfContainer* Get##Name##Array(bool create) override {                    \
    return m_core.ArrayAccessor(u"" field, create, ContainerSeq, valueKind); \
  }

#define TQ_XMP_PDFA_PROPERTY_FIELDS(FIELD, ARRAY) \
  FIELD(Category, "category")                     \
  FIELD(Description, "description") FIELD(Name, "name") FIELD(ValueType, "valueType")
#define TQ_XMP_PDFA_SCHEMA_FIELDS(FIELD, ARRAY)                              \
  FIELD(NamespaceURI, "namespaceURI")                                        \
  FIELD(Prefix, "prefix")                                                    \
  FIELD(Schema, "schema") ARRAY(Property, "property", StructurePdfaProperty) \
      ARRAY(ValueType, "valueType", StructurePdfaType)
#define TQ_XMP_PDFA_TYPE_FIELDS(FIELD, ARRAY) \
  FIELD(Description, "description")           \
  FIELD(NamespaceURI, "namespaceURI")         \
  FIELD(Prefix, "prefix") FIELD(TypeName, "type") ARRAY(Field, "field", StructurePdfaField)
#define TQ_XMP_PDFA_FIELD_FIELDS(FIELD, ARRAY) \
  FIELD(Description, "description") FIELD(Name, "name") FIELD(ValueType, "valueType")
#define TQ_XMP_RESOURCE_EVENT_FIELDS(FIELD, ARRAY) \
  FIELD(Action, "action")                          \
  FIELD(InstanceID, "instanceID")                  \
  FIELD(Parameters, "parameters") FIELD(SoftwareAgent, "softwareAgent") FIELD(When, "when")

#define TQ_XMP_STRUCTURE(Interface, Class, Id, Uri, Prefix, FIELDS)           \
  class Interface : public IScheme {                                          \
   public:                                                                    \
    FIELDS(TQ_XMP_DECLARE_FIELD, TQ_XMP_DECLARE_FIELD_ARRAY)                  \
    virtual void Declare(const char16_t* prefix) = 0;                         \
                                                                              \
   protected:                                                                 \
    ~Interface() = default;                                                   \
  };                                                                          \
  class Class final : public CSubScheme<Interface, Id> {                      \
   public:                                                                    \
    Class(XML::Node* element, CTreeGuard guard)                               \
        : CSubScheme(element, Uri, Prefix, std::move(guard)) {}               \
    FIELDS(TQ_XMP_IMPLEMENT_FIELD, TQ_XMP_IMPLEMENT_FIELD_ARRAY)              \
    void Declare(const char16_t* prefix) override { m_core.Declare(prefix); } \
  };

TQ_XMP_STRUCTURE(IPDFAPropScheme, CPDFAPropScheme, StructurePdfaProperty, kPdfaPropertyNamespace,
                 u"pdfaProperty", TQ_XMP_PDFA_PROPERTY_FIELDS)
TQ_XMP_STRUCTURE(IPDFASchemaScheme, CPDFASchemaScheme, StructurePdfaSchema, kPdfaSchemaNamespace,
                 u"pdfaSchema", TQ_XMP_PDFA_SCHEMA_FIELDS)
TQ_XMP_STRUCTURE(IPDFAValTypeScheme, CPDFAValTypeScheme, StructurePdfaType, kPdfaTypeNamespace, u"pdfaType",
                 TQ_XMP_PDFA_TYPE_FIELDS)
TQ_XMP_STRUCTURE(IPDFAFieldScheme, CPDFAFieldScheme, StructurePdfaField, kPdfaFieldNamespace, u"pdfaField",
                 TQ_XMP_PDFA_FIELD_FIELDS)
TQ_XMP_STRUCTURE(IResEventScheme, CResEventScheme, StructureResourceEvent, kResourceEventNamespace, u"stEvt",
                 TQ_XMP_RESOURCE_EVENT_FIELDS)

// A structure of a custom scheme: it knows its namespace and prefix, and nothing of its fields.
class CCustomSubScheme final : public CSubScheme<ICustomScheme, StructureCustom> {
 public:
  CCustomSubScheme(XML::Node* element, const char16_t* uri, CTreeGuard guard)
      : CSubScheme(element, uri, u"", std::move(guard)) {}

  const char16_t* GetNamespaceURI() override { return m_core.GetUri().c_str(); }
  const char16_t* GetPrefix() override { return m_core.GetPrefix().c_str(); }
  void Declare(const char16_t*, const char16_t*) override {}
  const char16_t* GetProperty(const char16_t*) override { return nullptr; }
  void SetProperty(const char16_t*, const char16_t*) override {}
  IRdfContainer* GetArray(const char16_t*) override { return nullptr; }
  IRdfContainer* GetOrCreateArray(const char16_t*, int32_t) override { return nullptr; }
  void DeclarePrefix(const char16_t* prefix) { m_core.Declare(prefix); }
};

// The structure object of a value kind (100 to 105) over an item element, with one reference;
// null for other kinds. `uri` names a custom structure's namespace.
IScheme* CreateStructure(int32_t valueKind, XML::Node* element, const char16_t* uri, const CTreeGuard& guard);

}  // namespace TQ::XMP
