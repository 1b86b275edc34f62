#pragma once
// TQ.UWP.XMP: the XMP document, its schemes, custom schemes, RDF containers and their items over
// the engine's XMP model. The document wrapper holds the engine document; a scheme wrapper holds
// its engine scheme (counted), and the engine makes every property call fail with
// ErrorInvalidUse once the packet it points into has been replaced or dropped.
//
// Containers, items and structures are kept by their engine scheme without counting. Their
// wrappers are anchored on the top-level engine scheme they were reached from: every call made
// through these classes that may take elements or item objects away (removing or re-tagging a
// container property, Remove, RemoveItem) bumps that scheme's generation, and the wrappers made
// before it raise ErrorInvalidUse instead of reaching a part that may be gone.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/xmp/adobe_pdf_scheme.h"
#include "tq/uwp/xmp/custom_scheme.h"
#include "tq/uwp/xmp/document.h"
#include "tq/uwp/xmp/dublin_core_scheme.h"
#include "tq/uwp/xmp/factur_x_scheme.h"
#include "tq/uwp/xmp/pdf_ext_scheme.h"
#include "tq/uwp/xmp/pdfa_ext_scheme.h"
#include "tq/uwp/xmp/pdfa_field_scheme.h"
#include "tq/uwp/xmp/pdfa_ident_scheme.h"
#include "tq/uwp/xmp/pdfa_prop_scheme.h"
#include "tq/uwp/xmp/pdfa_schema_scheme.h"
#include "tq/uwp/xmp/pdfa_val_type_scheme.h"
#include "tq/uwp/xmp/photoshop_scheme.h"
#include "tq/uwp/xmp/rdf_container.h"
#include "tq/uwp/xmp/rdf_property.h"
#include "tq/uwp/xmp/res_event_scheme.h"
#include "tq/uwp/xmp/scheme.h"
#include "tq/uwp/xmp/xmp_basic_scheme.h"
#include "tq/uwp/xmp/xmpmm_scheme.h"
#include "tq/uwp/xmp/xmprm_scheme.h"
#include "tq/uwp/xmp/zug_fe_rd2_scheme.h"
#include "tq/uwp/xmp/zug_fe_rd_scheme.h"

namespace TQ {
namespace XMP {
class IDocument;
class IScheme;
class ICustomScheme;
class IRdfContainer;
class IRdfProperty;
class IDublinCoreScheme;
class IXMPBasicScheme;
class IXMPMMScheme;
class IAdobePDFScheme;
class IPDFExtScheme;
class IPDFAIdentScheme;
class IPDFAExtScheme;
class IZUGFeRDScheme;
class IPDFASchemaScheme;
class IPDFAPropScheme;
class IPDFAValTypeScheme;
class IPDFAFieldScheme;
class IResEventScheme;
}  // namespace XMP
namespace UWP {
class SequentialStream;
}
}  // namespace TQ

namespace TQ::UWP::XMP::Impl {

// Where a part was reached from: the top-level engine scheme that keeps it, at its generation,
// and the engine document whose packet it is in (held, so that a scheme or part outlives the
// Document wrapper it came from).
class CPartAnchor {
 public:
  CPartAnchor() = default;
  CPartAnchor(IRefObject* owner, ISmartPtr<IRefObject> document)
      : m_anchor(owner), m_document(std::move(document)) {}

  const CAnchor& Get() const noexcept { return m_anchor; }
  IRefObject* GetOwner() const noexcept { return m_anchor.GetOwner(); }
  // After a call that may have taken parts away: the parts reached before go stale, and this
  // one, which is still sound, moves to the new generation.
  void Changed();
  const ISmartPtr<IRefObject>& GetDocument() const noexcept { return m_document; }

 private:
  CAnchor m_anchor;
  ISmartPtr<IRefObject> m_document;
};

// Where a scheme comes from: the document that handed it out (a top-level scheme, checked by
// the engine alone), or the anchor of the item or scheme it was reached from (a structure, also
// checked by that anchor).
struct CSchemeOrigin {
  ISmartPtr<IRefObject> document;
  const CPartAnchor* anchor = nullptr;
};

// The members of IScheme, over one engine scheme.
class CSchemeImpl {
 public:
  CSchemeImpl(ISmartPtr<::TQ::XMP::IScheme> scheme, const CSchemeOrigin& origin);
  ~CSchemeImpl();

  int32_t GetSchemeId();
  bool GetIsPresent();
  void Remove();

  // For anchored rows (structures).
  const CAnchor& GetAnchor() const noexcept { return m_anchor.Get(); }
  // Raises ErrorInvalidUse for a structure whose anchor went stale.
  void Enter() const;
  // After a call that may have taken parts of the scheme away.
  void Changed() { m_anchor.Changed(); }
  // The anchor the scheme's containers get.
  const CPartAnchor& PartAnchor() const noexcept { return m_anchor; }
  ::TQ::XMP::IScheme* Engine() const noexcept { return m_scheme.Get(); }

 private:
  ISmartPtr<::TQ::XMP::IScheme> m_scheme;
  CPartAnchor m_anchor;
  bool m_structure;
};

// The base object of a scheme class with its engine interface.
template <class I>
class CTypedScheme {
 public:
  CTypedScheme(ISmartPtr<::TQ::XMP::IScheme> scheme, const CSchemeOrigin& origin)
      : m_base(std::move(scheme), origin), m_engine(static_cast<I*>(m_base.Engine())) {}

  int32_t GetSchemeId() { return m_base.GetSchemeId(); }
  bool GetIsPresent() { return m_base.GetIsPresent(); }
  void Remove() { m_base.Remove(); }
  const CAnchor& GetAnchor() const noexcept { return m_base.GetAnchor(); }
  I* Engine() const noexcept { return m_engine; }

 protected:
  CSchemeImpl m_base;
  I* m_engine;
};

// Accessor shapes of the scheme classes.
#define TQ_UWP_XMP_TEXT(Name)    \
  Platform::HString Get##Name(); \
  void Put##Name(const Platform::HString& value);
#define TQ_UWP_XMP_DATE(Name)     \
  Platform::DateTime Get##Name(); \
  void Put##Name(const Platform::DateTime& value);
#define TQ_UWP_XMP_CONTAINER(Name) Platform::CRuntimePtr<RdfContainer> Get##Name##Container(bool create);
#define TQ_UWP_XMP_NULL_CONTAINER(Member) \
  Platform::CRuntimePtr<RdfContainer> Member(bool) { return nullptr; }
#define TQ_UWP_XMP_NULL_OBJECT(Member) \
  Platform::CRuntimePtr<Platform::IRuntimeObject> Get##Member() { return nullptr; }

class CDublinCoreSchemeImpl : public CTypedScheme<::TQ::XMP::IDublinCoreScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(Contributor)
  TQ_UWP_XMP_CONTAINER(Contributor)
  TQ_UWP_XMP_TEXT(Coverage)
  TQ_UWP_XMP_TEXT(Creator)
  TQ_UWP_XMP_CONTAINER(Creator)
  TQ_UWP_XMP_DATE(Date)
  TQ_UWP_XMP_TEXT(Description)
  TQ_UWP_XMP_CONTAINER(Description)
  TQ_UWP_XMP_TEXT(Format)
  TQ_UWP_XMP_TEXT(Identifier)
  TQ_UWP_XMP_TEXT(Language)
  TQ_UWP_XMP_CONTAINER(Language)
  TQ_UWP_XMP_TEXT(Publisher)
  TQ_UWP_XMP_CONTAINER(Publisher)
  TQ_UWP_XMP_TEXT(Relation)
  TQ_UWP_XMP_CONTAINER(Relation)
  TQ_UWP_XMP_TEXT(Rights)
  TQ_UWP_XMP_CONTAINER(Rights)
  TQ_UWP_XMP_TEXT(Source)
  TQ_UWP_XMP_TEXT(Subject)
  TQ_UWP_XMP_CONTAINER(Subject)
  TQ_UWP_XMP_TEXT(Title)
  TQ_UWP_XMP_CONTAINER(Title)
  TQ_UWP_XMP_TEXT(Type)
  TQ_UWP_XMP_CONTAINER(Type)
};

class CXMPBasicSchemeImpl : public CTypedScheme<::TQ::XMP::IXMPBasicScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(Advisory)
  TQ_UWP_XMP_TEXT(BaseURL)
  TQ_UWP_XMP_DATE(CreateDate)
  TQ_UWP_XMP_TEXT(CreatorTool)
  TQ_UWP_XMP_TEXT(Description)
  TQ_UWP_XMP_TEXT(Identifier)
  TQ_UWP_XMP_NULL_CONTAINER(GetContainer1)
  TQ_UWP_XMP_TEXT(Label)
  TQ_UWP_XMP_DATE(MetadataDate)
  TQ_UWP_XMP_DATE(ModifyDate)
  TQ_UWP_XMP_TEXT(Nickname)
  TQ_UWP_XMP_TEXT(Rating)
  TQ_UWP_XMP_NULL_CONTAINER(GetContainer2)
  TQ_UWP_XMP_TEXT(Title)
};

class CXMPMMSchemeImpl : public CTypedScheme<::TQ::XMP::IXMPMMScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_NULL_OBJECT(Structure1)
  TQ_UWP_XMP_TEXT(DocumentID)
  TQ_UWP_XMP_CONTAINER(History)
  TQ_UWP_XMP_NULL_CONTAINER(GetContainer1)
  TQ_UWP_XMP_TEXT(InstanceID)
  TQ_UWP_XMP_TEXT(LastURL)
  TQ_UWP_XMP_NULL_OBJECT(Structure2)
  TQ_UWP_XMP_TEXT(Manager)
  TQ_UWP_XMP_TEXT(ManageTo)
  TQ_UWP_XMP_TEXT(ManageUI)
  TQ_UWP_XMP_TEXT(ManagerVariant)
  TQ_UWP_XMP_TEXT(Manifest)
  TQ_UWP_XMP_TEXT(OriginalDocumentID)
  TQ_UWP_XMP_NULL_CONTAINER(GetContainer2)
  TQ_UWP_XMP_TEXT(RenditionClass)
  TQ_UWP_XMP_TEXT(RenditionOf)
  TQ_UWP_XMP_TEXT(RenditionParams)
  TQ_UWP_XMP_TEXT(SaveID)
  TQ_UWP_XMP_TEXT(VersionID)
  TQ_UWP_XMP_NULL_CONTAINER(GetContainer3)
};

class CAdobePDFSchemeImpl : public CTypedScheme<::TQ::XMP::IAdobePDFScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(Keywords)
  TQ_UWP_XMP_TEXT(PDFVersion)
  TQ_UWP_XMP_TEXT(Producer)
  TQ_UWP_XMP_TEXT(Trapped)
};

// The three invoice schemes share their engine interface and their four properties.
class CInvoiceSchemeImpl : public CTypedScheme<::TQ::XMP::IZUGFeRDScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(DocumentType)
  TQ_UWP_XMP_TEXT(DocumentFileName)
  TQ_UWP_XMP_TEXT(Version)
  TQ_UWP_XMP_TEXT(ConformanceLevel)
};
class CZUGFeRDSchemeImpl final : public CInvoiceSchemeImpl {
 public:
  using CInvoiceSchemeImpl::CInvoiceSchemeImpl;
};
class CZUGFeRD2SchemeImpl final : public CInvoiceSchemeImpl {
 public:
  using CInvoiceSchemeImpl::CInvoiceSchemeImpl;
};
class CFacturXSchemeImpl final : public CInvoiceSchemeImpl {
 public:
  using CInvoiceSchemeImpl::CInvoiceSchemeImpl;
};

class CPDFAIdentSchemeImpl : public CTypedScheme<::TQ::XMP::IPDFAIdentScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(Amd)
  TQ_UWP_XMP_TEXT(Conformance)
  int32_t GetPart();
  void PutPart(int32_t value);
};

class CPDFExtSchemeImpl : public CTypedScheme<::TQ::XMP::IPDFExtScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  Platform::HString GetText(const Platform::HString& name);
  void SetText(const Platform::HString& name, const Platform::HString& value);
};

class CPDFAExtSchemeImpl : public CTypedScheme<::TQ::XMP::IPDFAExtScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  Platform::CRuntimePtr<RdfContainer> GetSchemasContainer(bool create);
  Platform::CRuntimePtr<Platform::IRuntimeObject> FindSchema(const Platform::HString& namespaceUri);
  TQ_UWP_XMP_NULL_OBJECT(PDFASchemaScheme)
};

// Structure schemes: the fields of one structured item.
class CPDFASchemaSchemeImpl : public CTypedScheme<::TQ::XMP::IPDFASchemaScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(NamespaceURI)
  TQ_UWP_XMP_TEXT(Prefix)
  TQ_UWP_XMP_TEXT(Schema)
  TQ_UWP_XMP_CONTAINER(Property)
  TQ_UWP_XMP_CONTAINER(ValueType)
};

class CPDFAPropSchemeImpl : public CTypedScheme<::TQ::XMP::IPDFAPropScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(Category)
  TQ_UWP_XMP_TEXT(Description)
  TQ_UWP_XMP_TEXT(Name)
  TQ_UWP_XMP_TEXT(ValueType)
};

class CPDFAValTypeSchemeImpl : public CTypedScheme<::TQ::XMP::IPDFAValTypeScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(Description)
  TQ_UWP_XMP_TEXT(NamespaceURI)
  TQ_UWP_XMP_TEXT(Prefix)
  TQ_UWP_XMP_TEXT(Type)
  TQ_UWP_XMP_CONTAINER(Field)
};

class CPDFAFieldSchemeImpl : public CTypedScheme<::TQ::XMP::IPDFAFieldScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(Description)
  TQ_UWP_XMP_TEXT(Name)
  TQ_UWP_XMP_TEXT(ValueType)
};

class CResEventSchemeImpl : public CTypedScheme<::TQ::XMP::IResEventScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  TQ_UWP_XMP_TEXT(Action)
  TQ_UWP_XMP_TEXT(InstanceID)
  TQ_UWP_XMP_TEXT(Parameters)
  TQ_UWP_XMP_TEXT(SoftwareAgent)
  TQ_UWP_XMP_TEXT(When)
};

// Properties of any other namespace, by name; also the custom structure of an item.
class CCustomSchemeImpl : public CTypedScheme<::TQ::XMP::ICustomScheme> {
 public:
  using CTypedScheme::CTypedScheme;
  Platform::HString GetNamespaceUri();
  Platform::HString GetPrefix();
  void Declare(const Platform::HString& prefix, const Platform::HString& about);
  Platform::HString GetText(const Platform::HString& name);
  void SetText(const Platform::HString& name, const Platform::HString& value);
  Platform::CRuntimePtr<RdfContainer> GetContainer(const Platform::HString& name);
  Platform::CRuntimePtr<RdfContainer> CreateContainer(const Platform::HString& name, int32_t kind);
};

// The classes of namespaces the engine has no scheme for: the document never hands them out;
// every getter gives null (or 0, false), and a setter of a value raises ErrorInvalidUse.
class CNoEngineSchemeImpl {
 public:
  int32_t GetSchemeId() { return m_id; }
  bool GetIsPresent() { return false; }
  void Remove() {}

 protected:
  explicit CNoEngineSchemeImpl(int32_t id) : m_id(id) {}
  static void Refuse(bool hasValue);

 private:
  int32_t m_id;
};

#define TQ_UWP_XMP_NO_TEXT(Name)               \
  Platform::HString Get##Name() { return {}; } \
  void Put##Name(const Platform::HString& value) { Refuse(!value.IsEmpty()); }
#define TQ_UWP_XMP_NO_DATE(Name)                \
  Platform::DateTime Get##Name() { return {}; } \
  void Put##Name(const Platform::DateTime&) { Refuse(true); }
#define TQ_UWP_XMP_NO_VALUE(Name, Type) \
  Type Get##Name() { return {}; }       \
  void Put##Name(Type value) { Refuse(value != Type{}); }

class CPhotoshopSchemeImpl : public CNoEngineSchemeImpl {
 public:
  CPhotoshopSchemeImpl() : CNoEngineSchemeImpl(11) {}
  TQ_UWP_XMP_NO_TEXT(AuthorsPosition)
  TQ_UWP_XMP_NO_TEXT(CaptionWriter)
  TQ_UWP_XMP_NO_TEXT(Category)
  TQ_UWP_XMP_NO_TEXT(City)
  TQ_UWP_XMP_NO_VALUE(ColorMode, int32_t)
  TQ_UWP_XMP_NO_TEXT(Country)
  TQ_UWP_XMP_NO_TEXT(Credit)
  TQ_UWP_XMP_NO_DATE(DateCreated)
  TQ_UWP_XMP_NULL_CONTAINER(GetDocumentAncestorsContainer)
  TQ_UWP_XMP_NO_TEXT(Headline)
  TQ_UWP_XMP_NO_TEXT(History)
  TQ_UWP_XMP_NO_TEXT(ICCProfile)
  TQ_UWP_XMP_NO_TEXT(Instructions)
  TQ_UWP_XMP_NO_TEXT(Source)
  TQ_UWP_XMP_NO_TEXT(State)
  TQ_UWP_XMP_NULL_CONTAINER(GetSupplementalCategoriesContainer)
  TQ_UWP_XMP_NO_TEXT(TransmissionReference)
  TQ_UWP_XMP_NO_TEXT(TextLayerName)
  TQ_UWP_XMP_NO_VALUE(Urgency, int32_t)
};

class CXMPRMSchemeImpl : public CNoEngineSchemeImpl {
 public:
  CXMPRMSchemeImpl() : CNoEngineSchemeImpl(4) {}
  TQ_UWP_XMP_NO_TEXT(Certificate)
  TQ_UWP_XMP_NO_TEXT(Copyright)
  TQ_UWP_XMP_NO_VALUE(Marked, bool)
  TQ_UWP_XMP_NO_TEXT(Owner)
  TQ_UWP_XMP_NULL_CONTAINER(GetOwnerContainer)
  TQ_UWP_XMP_NO_TEXT(UsageTerms)
  TQ_UWP_XMP_NULL_CONTAINER(GetUsageTermsContainer)
  TQ_UWP_XMP_NO_TEXT(WebStatement)
};

class CRdfContainerImpl {
 public:
  CRdfContainerImpl(::TQ::XMP::IRdfContainer* container, const CPartAnchor& anchor);

  int32_t GetKind();
  uint32_t GetCount();
  Platform::CRuntimePtr<RdfProperty> GetItem(uint32_t index);
  Platform::CRuntimePtr<RdfProperty> AddItem();
  void MoveItem(uint32_t from, uint32_t to);
  void RemoveItem(uint32_t index);

  const CAnchor& GetAnchor() const noexcept { return m_anchor.Get(); }

 private:
  ::TQ::XMP::IRdfContainer* m_container;
  CPartAnchor m_anchor;
};

class CRdfPropertyImpl {
 public:
  CRdfPropertyImpl(::TQ::XMP::IRdfProperty* item, const CPartAnchor& anchor);

  Platform::HString GetValue();
  Platform::HString GetLanguage();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetStructure();
  Platform::CRuntimePtr<CustomScheme> GetCustomStructure(const Platform::HString& namespaceUri);

  const CAnchor& GetAnchor() const noexcept { return m_anchor.Get(); }

 private:
  ::TQ::XMP::IRdfProperty* m_item;
  CPartAnchor m_anchor;
};

class CDocumentImpl {
 public:
  // Takes over a non-null engine document.
  explicit CDocumentImpl(ISmartPtr<::TQ::XMP::IDocument> document);
  ~CDocumentImpl();

  int32_t Load(SequentialStream* stream, int32_t validation);
  int32_t LoadString(const Platform::HString& text, int32_t validation);
  int32_t Save(SequentialStream* stream);
  Platform::HString SaveString();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetScheme(int32_t id);
  Platform::CRuntimePtr<CustomScheme> GetCustomScheme(const Platform::HString& namespaceUri);
  Platform::CRuntimePtr<CustomScheme> GetNextCustomScheme(CustomScheme* after);
  void New();

  ::TQ::XMP::IDocument* GetEngine() const noexcept { return m_document.Get(); }

 private:
  CSchemeOrigin Origin() const;

  ISmartPtr<::TQ::XMP::IDocument> m_document;
};

// The runtime scheme of an engine scheme, by its identifier; any other identifier gives a plain
// Scheme. Null for null.
Platform::CRuntimePtr<Platform::IRuntimeObject> WrapScheme(ISmartPtr<::TQ::XMP::IScheme> scheme,
                                                           const CSchemeOrigin& origin);
Platform::CRuntimePtr<Document> WrapDocument(ISmartPtr<::TQ::XMP::IDocument> document);

// For the boundary sweep: objects of a small packet.
Platform::CRuntimePtr<Document> SampleDocument();
Platform::CRuntimePtr<Scheme> SampleScheme();
Platform::CRuntimePtr<CustomScheme> SampleCustomScheme();
Platform::CRuntimePtr<DublinCoreScheme> SampleDublinCoreScheme();
Platform::CRuntimePtr<XMPBasicScheme> SampleXMPBasicScheme();
Platform::CRuntimePtr<XMPMMScheme> SampleXMPMMScheme();
Platform::CRuntimePtr<AdobePDFScheme> SampleAdobePDFScheme();
Platform::CRuntimePtr<PDFExtScheme> SamplePDFExtScheme();
Platform::CRuntimePtr<PDFAIdentScheme> SamplePDFAIdentScheme();
Platform::CRuntimePtr<PDFAExtScheme> SamplePDFAExtScheme();
Platform::CRuntimePtr<ZUGFeRDScheme> SampleZUGFeRDScheme();
Platform::CRuntimePtr<ZUGFeRD2Scheme> SampleZUGFeRD2Scheme();
Platform::CRuntimePtr<FacturXScheme> SampleFacturXScheme();
Platform::CRuntimePtr<PDFASchemaScheme> SamplePDFASchemaScheme();
Platform::CRuntimePtr<PDFAPropScheme> SamplePDFAPropScheme();
Platform::CRuntimePtr<PDFAValTypeScheme> SamplePDFAValTypeScheme();
Platform::CRuntimePtr<PDFAFieldScheme> SamplePDFAFieldScheme();
Platform::CRuntimePtr<ResEventScheme> SampleResEventScheme();
Platform::CRuntimePtr<PhotoshopScheme> SamplePhotoshopScheme();
Platform::CRuntimePtr<XMPRMScheme> SampleXMPRMScheme();
Platform::CRuntimePtr<RdfContainer> SampleRdfContainer();
Platform::CRuntimePtr<RdfProperty> SampleRdfProperty();

}  // namespace TQ::UWP::XMP::Impl
