/*
 * XMP metadata of the engine is offered here as runtime objects: a document loads or saves a
 * packet and hands out schemes, schemes give text, dates and RDF containers, and container items
 * can lead on to further structures. WrapScheme picks the public class from the engine's scheme
 * id, and macros produce the many accessors that share a shape. A top-level scheme gets an anchor
 * of its own on the scheme and its document, while a structure copies the anchor of the part it
 * was reached through, and Enter checks that copy before the engine is used. Code that removes or
 * replaces a container calls Changed afterwards, so that the anchor moves on with the engine's
 * tree.
 */
#include "engine/winrt/xmp/xmp_impl.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "engine/os/system_time.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"

namespace TQ::UWP::XMP::Impl {

namespace E = ::TQ::XMP;

namespace {

// The two conversions below copy raw bytes, so unequal sizes would read past one record or leave
// part of the other unset. Only the size is checked: fields put in another order in either type
// would still compile and mix up the parts of a date.
static_assert(sizeof(DateRecord) == sizeof(OS::SystemTime));

// A property the engine reports as null reads as an empty string, so callers cannot tell the two
// apart.
Platform::HString Text(const char16_t* text) { return text ? Platform::HString(text) : Platform::HString(); }

const char16_t* In(const Platform::HString& text) { return Helpers::TextOrNull(text); }

// XMP dates are local times of the engine; the platform's are UTC.
Platform::DateTime FromRecord(const DateRecord& date) {
  OS::SystemTime time;
  // The bytes are copied instead of casting the pointer, because reading one struct type through a
  // pointer to an unrelated one is undefined in C++.
  std::memcpy(&time, &date, sizeof time);
  return Helpers::DateTimeFromSystemTime(time);
}

DateRecord ToRecord(const Platform::DateTime& time) {
  const OS::SystemTime system = Helpers::SystemTimeFromDateTime(time);
  DateRecord date;
  std::memcpy(&date, &system, sizeof date);
  return date;
}

// Turns the public stream into the engine's or raises ErrorInvalidParam. The tests run from left
// to right, so a null wrapper is never asked whether it is usable. The returned pointer is
// borrowed from the wrapper, which must stay alive during the call it is used for.
IStream* UsableStream(SequentialStream* stream) {
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  return stream->GetEngineStream();
}

// The caller's anchor is passed on with the container, and from there to its items and their
// structures, so that parts reached from one scheme refer to the same owner.
Platform::CRuntimePtr<RdfContainer> WrapContainer(E::IRdfContainer* container, const CPartAnchor& anchor) {
  if (!container) return nullptr;
  return RdfContainer::FromImpl(std::make_unique<CRdfContainerImpl>(container, anchor));
}

Platform::CRuntimePtr<RdfProperty> WrapItem(E::IRdfProperty* item, const CPartAnchor& anchor) {
  if (!item) return nullptr;
  return RdfProperty::FromImpl(std::make_unique<CRdfPropertyImpl>(item, anchor));
}

// A container accessor: the existing container, or with `create` a new one when there is none
// (the engine's creating accessor empties one that exists, which a getter must not do).
template <class F>
Platform::CRuntimePtr<RdfContainer> Container(CSchemeImpl& base, bool create, F&& accessor) {
  base.Enter();
  E::IRdfContainer* found = accessor(false);
  // Creation is asked for only after the first lookup found nothing. With `create` true and a
  // title that already has two items, the caller gets that container with both items; with
  // `create` false and no title the result is null. No existing container is replaced on either
  // path, so Changed is not needed.
  if (!found && create) found = accessor(true);
  return WrapContainer(found, base.PartAnchor());
}

// The engine's setter makes the property a container of `kind` holding the one value; here a
// value is appended to the container there is, one of another kind is re-tagged with its text
// items kept, and a null value removes the property with its container.
template <class A, class S>
void PutListText(CSchemeImpl& base, const Platform::HString& value, int32_t kind, A&& array, S&& set) {
  base.Enter();
  if (value.IsEmpty()) {
    // Whether there was a container must be read before the null is set, since afterwards it is
    // gone. Without one, no wrapper can refer to its items and the anchor may stay as it is.
    const bool had = array(false) != nullptr;
    set(nullptr);
    if (had) base.Changed();
    return;
  }
  E::IRdfContainer* found = array(false);
  if (!found) {
    set(value.Data());
    return;
  }
  if (found->GetKind() == kind) {
    // The container is extended in place and its earlier items remain, so this path leaves the
    // anchor alone. Putting "B" into a list that holds "A" gives A, B.
    found->AddItem()->SetValue(value.Data());
    return;
  }
  // Texts and languages are copied into strings of our own because the setter below replaces the
  // container, and the pointers obtained from its items would not outlive it.
  std::vector<std::pair<WString, WString>> kept;
  // Records whether an item had a language at all, so that SetLang is later called only for those
  // that did.
  std::vector<bool> hasLanguage;
  for (int32_t i = 0; i < found->GetCount(); ++i) {
    E::IRdfProperty* item = found->GetItem(i);
    const char16_t* text = item ? item->GetValue() : nullptr;
    // An item without text, such as a structure, is not carried over to the new container.
    if (!text) continue;
    const char16_t* language = item->GetLang();
    kept.emplace_back(text, language ? language : u"");
    hasLanguage.push_back(language != nullptr);
  }
  // The new value is added last, which keeps the order of the items and also guarantees that the
  // list has a first element for the setter below, even if no old item had text.
  kept.emplace_back(value.Data(), u"");
  hasLanguage.push_back(false);
  set(kept.front().first.c_str());
  // The container is fetched again because `found` belongs to the state before the setter ran.
  E::IRdfContainer* retagged = array(false);
  // Called before the null test, since the old container has been replaced whether or not a new
  // one can be found.
  base.Changed();
  if (!retagged) return;
  for (size_t i = 0; i < kept.size(); ++i) {
    // The setter has already created item 0 with its text, so only the later ones are added.
    // Turning a Bag of a, b into a Seq while putting c means: the setter writes a, then the loop
    // adds b and c.
    E::IRdfProperty* item = i == 0 ? retagged->GetItem(0) : retagged->AddItem();
    if (!item) continue;
    if (i) item->SetValue(kept[i].first.c_str());
    if (hasLanguage[i]) item->SetLang(kept[i].second.c_str());
  }
}

template <class T>
Platform::CRuntimePtr<T> Make(ISmartPtr<E::IScheme> scheme, const CSchemeOrigin& origin) {
  // Each public class names its implementation type, which lets one template build any of them.
  // The implementation's constructor refuses a null scheme.
  return T::FromImpl(std::make_unique<typename T::Implementation>(std::move(scheme), origin));
}

template <class T>
ISmartPtr<E::IScheme> Counted(T* scheme) {
  // Converts to the common scheme interface and takes a reference for the wrapper, as the callers
  // hold only a plain pointer.
  return ISmartPtr<E::IScheme>(static_cast<E::IScheme*>(scheme));
}

Platform::CRuntimePtr<CustomScheme> WrapCustom(E::ICustomScheme* scheme, const CSchemeOrigin& origin) {
  if (!scheme) return nullptr;
  return Make<CustomScheme>(Counted(scheme), origin);
}

// The origin merely points at the anchor, so it must be used while that anchor is alive;
// CSchemeImpl copies the anchor in its constructor. The non-null pointer is also what marks the
// new scheme as a structure.
CSchemeOrigin FromPart(const CPartAnchor& anchor) { return CSchemeOrigin{anchor.GetDocument(), &anchor}; }

template <class T>
Platform::CRuntimePtr<T> As(Platform::CRuntimePtr<Platform::IRuntimeObject> object) {
  // A wrapper of another class gives null. The parameter is held by value, so the object stays
  // alive until the result has its own reference.
  return Platform::CRuntimePtr<T>(dynamic_cast<T*>(object.Get()));
}

}  // namespace

// Tells the owner that its parts have changed. Bump has to come first: the anchor taken after it
// belongs to the new state, while copies handed out earlier still belong to the old one. Without
// an owner there is nothing to mark.
void CPartAnchor::Changed() {
  IRefObject* owner = m_anchor.GetOwner();
  if (!owner) return;
  CAnchor::Bump(owner);
  m_anchor = CAnchor(owner);
}

CSchemeImpl::CSchemeImpl(ISmartPtr<E::IScheme> scheme, const CSchemeOrigin& origin)
    : m_scheme(std::move(scheme)), m_structure(origin.anchor != nullptr) {
  // Must precede the next statement, which may build an anchor from the scheme pointer.
  if (!m_scheme) ThrowEngineError(ErrorInvalidParam);
  // A structure takes over the anchor of the part it was found in, whereas a top-level scheme is
  // anchored on itself together with the document.
  m_anchor = origin.anchor ? *origin.anchor : CPartAnchor(m_scheme.Get(), origin.document);
}

CSchemeImpl::~CSchemeImpl() = default;

void CSchemeImpl::Enter() const {
  // Only a structure can vanish along with the container around it, so only a structure is
  // checked. Accessors call this before they use the engine object.
  if (m_structure) m_anchor.Get().Check();
}

int32_t CSchemeImpl::GetSchemeId() {
  Enter();
  return m_scheme->GetSchemeId();
}

bool CSchemeImpl::GetIsPresent() {
  Enter();
  return m_scheme->Exists();
}

void CSchemeImpl::Remove() {
  Enter();
  m_scheme->Remove();
  // The anchor is renewed only once the engine has removed the scheme; if the removal throws, it
  // stays unchanged.
  Changed();
}

// ---- accessor shapes ----

#define TQ_UWP_XMP_TEXT_BODY(Class, Name, Engine)         \
  Platform::HString Class::Get##Name() {                  \
    m_base.Enter();                                       \
    return Text(m_engine->Get##Engine());                 \
  }                                                       \
  void Class::Put##Name(const Platform::HString& value) { \
    m_base.Enter();                                       \
    m_engine->Set##Engine(In(value));                     \
  }
// A text property written as a container of `kind`: a value is appended as a new item.
#define TQ_UWP_XMP_LIST_BODY(Class, Name, Engine, kind)                               \
  Platform::HString Class::Get##Name() {                                              \
    m_base.Enter();                                                                   \
    return Text(m_engine->Get##Engine());                                             \
  }                                                                                   \
  void Class::Put##Name(const Platform::HString& value) {                             \
    PutListText(                                                                      \
        m_base, value, kind, [&](bool c) { return m_engine->Get##Engine##Array(c); }, \
        [&](const char16_t* v) { m_engine->Set##Engine(v); });                        \
  }
// Date properties have the same name on both sides, so this shape needs no separate engine name.
// The value is converted before the engine's setter runs.
#define TQ_UWP_XMP_DATE_BODY(Class, Name)                  \
  Platform::DateTime Class::Get##Name() {                  \
    m_base.Enter();                                        \
    return FromRecord(m_engine->Get##Name());              \
  }                                                        \
  void Class::Put##Name(const Platform::DateTime& value) { \
    m_base.Enter();                                        \
    const DateRecord date = ToRecord(value);               \
    m_engine->Set##Name(date);                             \
  }
// Two flags meet here: `create` is the caller's wish, and `c` is what Container passes to the
// engine's accessor, false first and true only if nothing was found.
#define TQ_UWP_XMP_CONTAINER_BODY(Class, Name, Engine)                                         \
  Platform::CRuntimePtr<RdfContainer> Class::Get##Name##Container(bool create) {               \
    return Container(m_base, create, [&](bool c) { return m_engine->Get##Engine##Array(c); }); \
  }

// The third argument is the engine's name, which can differ from the public one, as with Type and
// DcType. The kind in a list line decides when a put rebuilds the container: a Creator stored as a
// Bag becomes a Seq on the next put, while one that is already a Seq is just extended. The list
// and container lines of a property reach the same engine array.
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Contributor, Contributor, E::ContainerBag)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Contributor, Contributor)
TQ_UWP_XMP_TEXT_BODY(CDublinCoreSchemeImpl, Coverage, Coverage)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Creator, Creator, E::ContainerSeq)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Creator, Creator)
TQ_UWP_XMP_DATE_BODY(CDublinCoreSchemeImpl, Date)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Description, Description, E::ContainerAlt)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Description, Description)
TQ_UWP_XMP_TEXT_BODY(CDublinCoreSchemeImpl, Format, Format)
TQ_UWP_XMP_TEXT_BODY(CDublinCoreSchemeImpl, Identifier, Identifier)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Language, Language, E::ContainerBag)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Language, Language)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Publisher, Publisher, E::ContainerBag)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Publisher, Publisher)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Relation, Relation, E::ContainerBag)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Relation, Relation)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Rights, Rights, E::ContainerAlt)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Rights, Rights)
TQ_UWP_XMP_TEXT_BODY(CDublinCoreSchemeImpl, Source, Source)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Subject, Subject, E::ContainerBag)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Subject, Subject)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Title, Title, E::ContainerAlt)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Title, Title)
TQ_UWP_XMP_LIST_BODY(CDublinCoreSchemeImpl, Type, DcType, E::ContainerBag)
TQ_UWP_XMP_CONTAINER_BODY(CDublinCoreSchemeImpl, Type, DcType)

TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, Advisory, Advisory)
TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, BaseURL, BaseURL)
TQ_UWP_XMP_DATE_BODY(CXMPBasicSchemeImpl, CreateDate)
TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, CreatorTool, CreatorTool)
TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, Description, Description)
TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, Identifier, Identifier)
TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, Label, Label)
TQ_UWP_XMP_DATE_BODY(CXMPBasicSchemeImpl, MetadataDate)
TQ_UWP_XMP_DATE_BODY(CXMPBasicSchemeImpl, ModifyDate)
TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, Nickname, Nickname)
TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, Rating, Rating)
TQ_UWP_XMP_TEXT_BODY(CXMPBasicSchemeImpl, Title, Title)

TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, DocumentID, DocumentID)
TQ_UWP_XMP_CONTAINER_BODY(CXMPMMSchemeImpl, History, History)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, InstanceID, InstanceID)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, LastURL, LastURL)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, Manager, Manager)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, ManageTo, ManageTo)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, ManageUI, ManageUI)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, ManagerVariant, ManagerVariant)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, Manifest, Manifest)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, OriginalDocumentID, OriginalDocumentID)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, RenditionClass, RenditionClass)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, RenditionOf, RenditionOf)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, RenditionParams, RenditionParams)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, SaveID, SaveID)
TQ_UWP_XMP_TEXT_BODY(CXMPMMSchemeImpl, VersionID, VersionID)

TQ_UWP_XMP_TEXT_BODY(CAdobePDFSchemeImpl, Keywords, Keywords)
TQ_UWP_XMP_TEXT_BODY(CAdobePDFSchemeImpl, PDFVersion, PDFVersion)
TQ_UWP_XMP_TEXT_BODY(CAdobePDFSchemeImpl, Producer, Producer)
TQ_UWP_XMP_TEXT_BODY(CAdobePDFSchemeImpl, Trapped, Trapped)

TQ_UWP_XMP_TEXT_BODY(CInvoiceSchemeImpl, DocumentType, DocumentType)
TQ_UWP_XMP_TEXT_BODY(CInvoiceSchemeImpl, DocumentFileName, DocumentFileName)
TQ_UWP_XMP_TEXT_BODY(CInvoiceSchemeImpl, Version, Version)
TQ_UWP_XMP_TEXT_BODY(CInvoiceSchemeImpl, ConformanceLevel, ConformanceLevel)

TQ_UWP_XMP_TEXT_BODY(CPDFAIdentSchemeImpl, Amd, Amd)
TQ_UWP_XMP_TEXT_BODY(CPDFAIdentSchemeImpl, Conformance, Conformance)

int32_t CPDFAIdentSchemeImpl::GetPart() {
  // The part is a number, so the text shape does not fit, but the structure check is still the
  // first step.
  m_base.Enter();
  return m_engine->GetPart();
}

void CPDFAIdentSchemeImpl::PutPart(int32_t value) {
  m_base.Enter();
  m_engine->SetPart(value);
}

Platform::HString CPDFExtSchemeImpl::GetText(const Platform::HString& name) {
  m_base.Enter();
  // A property cannot be looked up without a name. The test follows Enter, so a structure that is
  // gone is reported before a bad argument.
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return Text(m_engine->GetProperty(name.Data()));
}

void CPDFExtSchemeImpl::SetText(const Platform::HString& name, const Platform::HString& value) {
  m_base.Enter();
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_engine->SetProperty(name.Data(), In(value));
}

Platform::CRuntimePtr<RdfContainer> CPDFAExtSchemeImpl::GetSchemasContainer(bool create) {
  return Container(m_base, create, [&](bool c) { return m_engine->GetSchemas(c); });
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CPDFAExtSchemeImpl::FindSchema(
    const Platform::HString& namespaceUri) {
  m_base.Enter();
  // An empty namespace counts as not found and gives null, unlike the text accessors, where an
  // empty name raises.
  if (namespaceUri.IsEmpty()) return nullptr;
  E::IPDFASchemaScheme* schema = m_engine->FindSchema(namespaceUri.Data());
  if (!schema) return nullptr;
  // The schema found is an item of the schemas container, so it is wrapped as a structure under
  // this scheme's anchor and checked on later calls.
  return WrapScheme(Counted(schema), FromPart(m_base.PartAnchor()));
}

// The same name can have different shapes in these classes: ValueType is a container in a schema
// but plain text in a property or a field. The value type's public Type is the engine's TypeName,
// and the When of a resource event is passed as text without conversion to a platform date.
TQ_UWP_XMP_TEXT_BODY(CPDFASchemaSchemeImpl, NamespaceURI, NamespaceURI)
TQ_UWP_XMP_TEXT_BODY(CPDFASchemaSchemeImpl, Prefix, Prefix)
TQ_UWP_XMP_TEXT_BODY(CPDFASchemaSchemeImpl, Schema, Schema)
TQ_UWP_XMP_CONTAINER_BODY(CPDFASchemaSchemeImpl, Property, Property)
TQ_UWP_XMP_CONTAINER_BODY(CPDFASchemaSchemeImpl, ValueType, ValueType)

TQ_UWP_XMP_TEXT_BODY(CPDFAPropSchemeImpl, Category, Category)
TQ_UWP_XMP_TEXT_BODY(CPDFAPropSchemeImpl, Description, Description)
TQ_UWP_XMP_TEXT_BODY(CPDFAPropSchemeImpl, Name, Name)
TQ_UWP_XMP_TEXT_BODY(CPDFAPropSchemeImpl, ValueType, ValueType)

TQ_UWP_XMP_TEXT_BODY(CPDFAValTypeSchemeImpl, Description, Description)
TQ_UWP_XMP_TEXT_BODY(CPDFAValTypeSchemeImpl, NamespaceURI, NamespaceURI)
TQ_UWP_XMP_TEXT_BODY(CPDFAValTypeSchemeImpl, Prefix, Prefix)
TQ_UWP_XMP_TEXT_BODY(CPDFAValTypeSchemeImpl, Type, TypeName)
TQ_UWP_XMP_CONTAINER_BODY(CPDFAValTypeSchemeImpl, Field, Field)

TQ_UWP_XMP_TEXT_BODY(CPDFAFieldSchemeImpl, Description, Description)
TQ_UWP_XMP_TEXT_BODY(CPDFAFieldSchemeImpl, Name, Name)
TQ_UWP_XMP_TEXT_BODY(CPDFAFieldSchemeImpl, ValueType, ValueType)

TQ_UWP_XMP_TEXT_BODY(CResEventSchemeImpl, Action, Action)
TQ_UWP_XMP_TEXT_BODY(CResEventSchemeImpl, InstanceID, InstanceID)
TQ_UWP_XMP_TEXT_BODY(CResEventSchemeImpl, Parameters, Parameters)
TQ_UWP_XMP_TEXT_BODY(CResEventSchemeImpl, SoftwareAgent, SoftwareAgent)
TQ_UWP_XMP_TEXT_BODY(CResEventSchemeImpl, When, When)

// ---- custom schemes ----

Platform::HString CCustomSchemeImpl::GetNamespaceUri() {
  m_base.Enter();
  return Text(m_engine->GetNamespaceURI());
}

Platform::HString CCustomSchemeImpl::GetPrefix() {
  m_base.Enter();
  return Text(m_engine->GetPrefix());
}

void CCustomSchemeImpl::Declare(const Platform::HString& prefix, const Platform::HString& about) {
  m_base.Enter();
  m_engine->Declare(In(prefix), In(about));
}

Platform::HString CCustomSchemeImpl::GetText(const Platform::HString& name) {
  m_base.Enter();
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return Text(m_engine->GetProperty(name.Data()));
}

void CCustomSchemeImpl::SetText(const Platform::HString& name, const Platform::HString& value) {
  m_base.Enter();
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // Looked up before the write, because afterwards the container can no longer be seen. Text
  // written over a container leaves wrappers of its items without their engine objects, so the
  // anchor is renewed; replacing plain text does not need that.
  const bool hadContainer = m_engine->GetArray(name.Data()) != nullptr;
  m_engine->SetProperty(name.Data(), In(value));
  if (hadContainer) m_base.Changed();
}

Platform::CRuntimePtr<RdfContainer> CCustomSchemeImpl::GetContainer(const Platform::HString& name) {
  m_base.Enter();
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // Gives null when the engine has no container under this name, and creates nothing.
  return WrapContainer(m_engine->GetArray(name.Data()), m_base.PartAnchor());
}

Platform::CRuntimePtr<RdfContainer> CCustomSchemeImpl::CreateContainer(const Platform::HString& name,
                                                                       int32_t kind) {
  m_base.Enter();
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // Kind 0 would have the engine remove the property.
  if (kind < E::ContainerBag || kind > E::ContainerAlt) ThrowEngineError(ErrorInvalidParam);
  // An existing container is returned with the kind it has. Asking for a Seq where a Bag is stored
  // gives the Bag, so a caller that depends on the kind should read GetKind.
  E::IRdfContainer* found = m_engine->GetArray(name.Data());
  if (!found) found = m_engine->GetOrCreateArray(name.Data(), kind);
  return WrapContainer(found, m_base.PartAnchor());
}

// Clearing a property is accepted quietly, as there is nothing to clear; only an attempt to store
// a value raises.
void CNoEngineSchemeImpl::Refuse(bool hasValue) {
  if (hasValue) ThrowEngineError(ErrorInvalidUse);
}

// ---- containers and items ----

CRdfContainerImpl::CRdfContainerImpl(E::IRdfContainer* container, const CPartAnchor& anchor)
    : m_container(container), m_anchor(anchor) {
  if (!m_container) ThrowEngineError(ErrorInvalidParam);
}

int32_t CRdfContainerImpl::GetKind() { return m_container->GetKind(); }

uint32_t CRdfContainerImpl::GetCount() { return static_cast<uint32_t>(m_container->GetCount()); }

Platform::CRuntimePtr<RdfProperty> CRdfContainerImpl::GetItem(uint32_t index) {
  // A larger index would turn negative in the cast to the engine's signed type: 2147483648 would
  // become -2147483648. Such an index can match no item, so the answer is null.
  if (index > static_cast<uint32_t>(INT32_MAX)) return nullptr;
  return WrapItem(m_container->GetItem(static_cast<int32_t>(index)), m_anchor);
}

Platform::CRuntimePtr<RdfProperty> CRdfContainerImpl::AddItem() {
  return WrapItem(m_container->AddItem(), m_anchor);
}

void CRdfContainerImpl::MoveItem(uint32_t from, uint32_t to) {
  // Unlike reading or removing, a move with an index beyond the signed range raises, and it does
  // so before the engine is called.
  if (from > static_cast<uint32_t>(INT32_MAX) || to > static_cast<uint32_t>(INT32_MAX))
    ThrowEngineError(ErrorInvalidParam);
  m_container->MoveItem(static_cast<int32_t>(from), static_cast<int32_t>(to));
}

void CRdfContainerImpl::RemoveItem(uint32_t index) {
  // An index no container can reach is ignored, and the anchor stays as it is.
  if (index > static_cast<uint32_t>(INT32_MAX)) return;
  m_container->RemoveItem(static_cast<int32_t>(index));
  // Wrappers of the removed item may still be around, so the anchor moves on. This container keeps
  // the renewed one and gives it to items it hands out from now on.
  m_anchor.Changed();
}

CRdfPropertyImpl::CRdfPropertyImpl(E::IRdfProperty* item, const CPartAnchor& anchor)
    : m_item(item), m_anchor(anchor) {
  if (!m_item) ThrowEngineError(ErrorInvalidParam);
}

Platform::HString CRdfPropertyImpl::GetValue() { return Text(m_item->GetValue()); }

Platform::HString CRdfPropertyImpl::GetLanguage() { return Text(m_item->GetLang()); }

Platform::CRuntimePtr<Platform::IRuntimeObject> CRdfPropertyImpl::GetStructure() {
  // The language read first raises for an item of a packet that is gone; after it, the engine
  // refuses only items that are no structures, which give null here.
  (void)m_item->GetLang();
  E::IScheme* structure = nullptr;
  try {
    structure = m_item->GetStructure();
  } catch (const CException& e) {
    // Only this one code means that the item is no structure. Anything else is rethrown with a
    // bare throw, which keeps the original exception object.
    if (e.GetCode() != ErrorInvalidUse) throw;
    return nullptr;
  }
  if (!structure) return nullptr;
  // The item's anchor goes along, so the structure is checked against the same owner as the item
  // itself.
  return WrapScheme(Counted(structure), FromPart(m_anchor));
}

Platform::CRuntimePtr<CustomScheme> CRdfPropertyImpl::GetCustomStructure(
    const Platform::HString& namespaceUri) {
  // No exception is caught here, so in contrast to GetStructure a refusal by the engine reaches
  // the caller. A null structure simply gives null.
  return WrapCustom(m_item->GetCustomStructure(In(namespaceUri)), FromPart(m_anchor));
}

// ---- the document ----

CDocumentImpl::CDocumentImpl(ISmartPtr<E::IDocument> document) : m_document(std::move(document)) {
  if (!m_document) ThrowEngineError(ErrorInvalidParam);
}

CDocumentImpl::~CDocumentImpl() = default;

namespace {

// Text the XML reader cannot make a tree of is text without a root: a result, as the other
// structure failures are, not an error. The engine keeps no packet after it.
template <class F>
int32_t LoadResult(F&& load) {
  try {
    return load();
  } catch (const CException& e) {
    // Other errors, a failing stream for instance, are not load results and go on to the caller. A
    // code returned by `load` itself is passed through unchanged.
    if (e.GetCode() != ErrorInvalidFormat) throw;
    return E::LoadNoRoot;
  }
}

}  // namespace

int32_t CDocumentImpl::Load(SequentialStream* stream, int32_t validation) {
  // The stream is checked first, so a bad argument is refused before the document is asked to load
  // anything.
  IStream* engine = UsableStream(stream);
  return LoadResult([&] { return m_document->Load(engine, validation); });
}

int32_t CDocumentImpl::LoadString(const Platform::HString& text, int32_t validation) {
  // Empty text is a wrong argument and raises, whereas text that is present but cannot be parsed
  // comes back as LoadNoRoot.
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return LoadResult([&] { return m_document->LoadString(text.Data(), validation); });
}

int32_t CDocumentImpl::Save(SequentialStream* stream) {
  const uint64_t written = m_document->Save(UsableStream(stream));
  // The engine counts in 64 bits and the public result has 32, so the number is capped: 3000000000
  // bytes written are reported as 2147483647. Only the reported number is limited, not the data.
  return written > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(written);
}

Platform::HString CDocumentImpl::SaveString() {
  return Helpers::PlatformStringFromStr(m_document->SaveString());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDocumentImpl::GetScheme(int32_t id) {
  // The class of the result follows from the id the scheme itself reports, not from the argument.
  return WrapScheme(m_document->GetScheme(id), Origin());
}

Platform::CRuntimePtr<CustomScheme> CDocumentImpl::GetCustomScheme(const Platform::HString& namespaceUri) {
  return WrapCustom(m_document->GetCustomScheme(In(namespaceUri)), Origin());
}

Platform::CRuntimePtr<CustomScheme> CDocumentImpl::GetNextCustomScheme(CustomScheme* after) {
  if (!after) ThrowEngineError(ErrorInvalidParam);
  // The previous scheme serves as the cursor of the walk, so the first one has to be obtained in
  // another way, for example with GetCustomScheme. When the engine has no further scheme to give,
  // the result is null.
  E::ICustomScheme* previous = after->GetImplementation()->Engine();
  return WrapCustom(m_document->NextCustomScheme(previous), Origin());
}

void CDocumentImpl::New() { m_document->CreateNew(); }

CSchemeOrigin CDocumentImpl::Origin() const {
  // The null anchor makes CSchemeImpl treat the scheme as top-level. The document travels as a
  // counted reference, so a scheme does not depend on the document's public wrapper staying alive.
  return CSchemeOrigin{ISmartPtr<IRefObject>(m_document.Get()), nullptr};
}

// ---- wrapping ----

Platform::CRuntimePtr<Platform::IRuntimeObject> WrapScheme(ISmartPtr<E::IScheme> scheme,
                                                           const CSchemeOrigin& origin) {
  if (!scheme) return nullptr;
  Platform::CRuntimePtr<Platform::IRuntimeObject> result;
  // Make returns a different pointer type for each class, so a generic lambda brings them to the
  // common runtime interface.
  auto put = [&](auto object) { result = Platform::CRuntimePtr<Platform::IRuntimeObject>(object.Get()); };
  // The id is read before a case is entered, and a single case then moves the scheme away;
  // `scheme` must not be used after the switch.
  switch (scheme->GetSchemeId()) {
    // A custom scheme and a custom structure share one public class. The origin, not the id,
    // decides whether Enter checks the anchor.
    case E::SchemeCustom:
    case E::StructureCustom:
      put(Make<CustomScheme>(std::move(scheme), origin));
      break;
    case E::SchemeDublinCore:
      put(Make<DublinCoreScheme>(std::move(scheme), origin));
      break;
    case E::SchemeXmpBasic:
      put(Make<XMPBasicScheme>(std::move(scheme), origin));
      break;
    case E::SchemeXmpMM:
      put(Make<XMPMMScheme>(std::move(scheme), origin));
      break;
    case E::SchemeAdobePdf:
      put(Make<AdobePDFScheme>(std::move(scheme), origin));
      break;
    case E::SchemePdfExt:
      put(Make<PDFExtScheme>(std::move(scheme), origin));
      break;
    case E::SchemePdfaId:
      put(Make<PDFAIdentScheme>(std::move(scheme), origin));
      break;
    case E::SchemePdfaExtension:
      put(Make<PDFAExtScheme>(std::move(scheme), origin));
      break;
    case E::SchemeZugferd:
      put(Make<ZUGFeRDScheme>(std::move(scheme), origin));
      break;
    case E::SchemeZugferd2:
      put(Make<ZUGFeRD2Scheme>(std::move(scheme), origin));
      break;
    case E::SchemeFacturX:
      put(Make<FacturXScheme>(std::move(scheme), origin));
      break;
    case E::StructurePdfaProperty:
      put(Make<PDFAPropScheme>(std::move(scheme), origin));
      break;
    case E::StructurePdfaSchema:
      put(Make<PDFASchemaScheme>(std::move(scheme), origin));
      break;
    case E::StructurePdfaType:
      put(Make<PDFAValTypeScheme>(std::move(scheme), origin));
      break;
    case E::StructurePdfaField:
      put(Make<PDFAFieldScheme>(std::move(scheme), origin));
      break;
    case E::StructureResourceEvent:
      put(Make<ResEventScheme>(std::move(scheme), origin));
      break;
    default:
      // An id without a class of its own still gets a usable wrapper with the members common to
      // schemes. A new engine scheme that needs more must be given a case above.
      put(Make<Scheme>(std::move(scheme), origin));
      break;
  }
  return result;
}

Platform::CRuntimePtr<Document> WrapDocument(ISmartPtr<E::IDocument> document) {
  if (!document) return nullptr;
  return Document::FromImpl(std::make_unique<CDocumentImpl>(std::move(document)));
}

// ---- samples ----

namespace {

// The packet holds what the samples below look up: a title with one item, a custom note, a history
// event, and an extension schema with a property and a value type that has a field. The lookups
// take item 0 of each container, so those first items must remain, and the custom namespace must
// match the schema's namespaceURI, because both are searched by the same text.
constexpr char16_t kSamplePacket[] =
    u"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    u"<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
    u" xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' "
    u"xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'"
    u" xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/' "
    u"xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
    u" xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#' "
    u"xmlns:pdfaType='http://www.aiim.org/pdfa/ns/type#'"
    u" xmlns:pdfaField='http://www.aiim.org/pdfa/ns/field#' xmlns:my='urn:sample:'>"
    u"<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Sample</rdf:li></rdf:Alt></dc:title>"
    u"<my:note>n</my:note>"
    u"<xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'><stEvt:action>created</stEvt:action></rdf:li>"
    u"</rdf:Seq></xmpMM:History>"
    u"<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
    u"<pdfaSchema:namespaceURI>urn:sample:</pdfaSchema:namespaceURI>"
    u"<pdfaSchema:property><rdf:Seq><rdf:li "
    u"rdf:parseType='Resource'><pdfaProperty:name>note</pdfaProperty:name>"
    u"</rdf:li></rdf:Seq></pdfaSchema:property>"
    u"<pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType='Resource'><pdfaType:type>T</pdfaType:type>"
    u"<pdfaType:field><rdf:Seq><rdf:li rdf:parseType='Resource'><pdfaField:name>f</pdfaField:name></rdf:li>"
    u"</rdf:Seq></pdfaType:field></rdf:li></rdf:Seq></pdfaSchema:valueType>"
    u"</rdf:li></rdf:Bag></pdfaExtension:schemas>"
    u"</rdf:Description></rdf:RDF></x:xmpmeta>";

Platform::CRuntimePtr<Document> LoadedSample() {
  auto document = WrapDocument(MakeRef<E::CDocument>());
  // Loading goes through the same path as a public call, so the samples work on a tree the engine
  // has parsed itself.
  document->GetImplementation()->LoadString(Platform::HString(kSamplePacket), 1);
  return document;
}

template <class T>
Platform::CRuntimePtr<T> SampleTop(int32_t id) {
  // The document wrapper is a temporary that ends with this statement; the scheme keeps what it
  // needs through its origin. `T` must be the class WrapScheme picks for `id`, otherwise the
  // result is null.
  return As<T>(LoadedSample()->GetImplementation()->GetScheme(id));
}

Platform::CRuntimePtr<PDFASchemaScheme> SampleSchema() {
  auto ext = SampleTop<PDFAExtScheme>(E::SchemePdfaExtension);
  return As<PDFASchemaScheme>(ext->GetImplementation()->FindSchema(Platform::HString(u"urn:sample:")));
}

template <class T>
Platform::CRuntimePtr<T> FirstStructure(const Platform::CRuntimePtr<RdfContainer>& container) {
  // Nothing is tested for null on the way, so the container must exist and its first item must be
  // a structure. The sample packet provides for that.
  return As<T>(container->GetImplementation()->GetItem(0)->GetImplementation()->GetStructure());
}

}  // namespace

// Every call parses the packet again, so changes made to one sample are not seen in the next.
Platform::CRuntimePtr<Document> SampleDocument() { return LoadedSample(); }
Platform::CRuntimePtr<Scheme> SampleScheme() {
  auto document = LoadedSample();
  E::IDocument* engine = document->GetImplementation()->GetEngine();
  // Make is called directly because WrapScheme would return a DublinCoreScheme for this id, and
  // here the common Scheme class is wanted. The origin is the one CDocumentImpl builds for
  // top-level schemes.
  return Make<Scheme>(engine->GetScheme(E::SchemeDublinCore),
                      CSchemeOrigin{ISmartPtr<IRefObject>(engine), nullptr});
}
Platform::CRuntimePtr<CustomScheme> SampleCustomScheme() {
  return LoadedSample()->GetImplementation()->GetCustomScheme(Platform::HString(u"urn:sample:"));
}
Platform::CRuntimePtr<DublinCoreScheme> SampleDublinCoreScheme() {
  return SampleTop<DublinCoreScheme>(E::SchemeDublinCore);
}
Platform::CRuntimePtr<XMPBasicScheme> SampleXMPBasicScheme() {
  return SampleTop<XMPBasicScheme>(E::SchemeXmpBasic);
}
Platform::CRuntimePtr<XMPMMScheme> SampleXMPMMScheme() { return SampleTop<XMPMMScheme>(E::SchemeXmpMM); }
Platform::CRuntimePtr<AdobePDFScheme> SampleAdobePDFScheme() {
  return SampleTop<AdobePDFScheme>(E::SchemeAdobePdf);
}
Platform::CRuntimePtr<PDFExtScheme> SamplePDFExtScheme() { return SampleTop<PDFExtScheme>(E::SchemePdfExt); }
Platform::CRuntimePtr<PDFAIdentScheme> SamplePDFAIdentScheme() {
  return SampleTop<PDFAIdentScheme>(E::SchemePdfaId);
}
Platform::CRuntimePtr<PDFAExtScheme> SamplePDFAExtScheme() {
  return SampleTop<PDFAExtScheme>(E::SchemePdfaExtension);
}
Platform::CRuntimePtr<ZUGFeRDScheme> SampleZUGFeRDScheme() {
  return SampleTop<ZUGFeRDScheme>(E::SchemeZugferd);
}
Platform::CRuntimePtr<ZUGFeRD2Scheme> SampleZUGFeRD2Scheme() {
  return SampleTop<ZUGFeRD2Scheme>(E::SchemeZugferd2);
}
Platform::CRuntimePtr<FacturXScheme> SampleFacturXScheme() {
  return SampleTop<FacturXScheme>(E::SchemeFacturX);
}
Platform::CRuntimePtr<PDFASchemaScheme> SamplePDFASchemaScheme() { return SampleSchema(); }
Platform::CRuntimePtr<PDFAPropScheme> SamplePDFAPropScheme() {
  // False asks only for the container the packet already has; a newly created one would have no
  // item 0 to read.
  return FirstStructure<PDFAPropScheme>(SampleSchema()->GetImplementation()->GetPropertyContainer(false));
}
Platform::CRuntimePtr<PDFAValTypeScheme> SamplePDFAValTypeScheme() {
  return FirstStructure<PDFAValTypeScheme>(SampleSchema()->GetImplementation()->GetValueTypeContainer(false));
}
Platform::CRuntimePtr<PDFAFieldScheme> SamplePDFAFieldScheme() {
  // The field lies three levels down: the schema's first value type is opened as a structure, and
  // its field container supplies the first item.
  return FirstStructure<PDFAFieldScheme>(
      SamplePDFAValTypeScheme()->GetImplementation()->GetFieldContainer(false));
}
Platform::CRuntimePtr<ResEventScheme> SampleResEventScheme() {
  return FirstStructure<ResEventScheme>(SampleXMPMMScheme()->GetImplementation()->GetHistoryContainer(false));
}
Platform::CRuntimePtr<PhotoshopScheme> SamplePhotoshopScheme() {
  // WrapScheme has no case for this class or the next one, so both are built without an engine
  // scheme and need no document.
  return PhotoshopScheme::FromImpl(std::make_unique<CPhotoshopSchemeImpl>());
}
Platform::CRuntimePtr<XMPRMScheme> SampleXMPRMScheme() {
  return XMPRMScheme::FromImpl(std::make_unique<CXMPRMSchemeImpl>());
}
Platform::CRuntimePtr<RdfContainer> SampleRdfContainer() {
  return SampleDublinCoreScheme()->GetImplementation()->GetTitleContainer(false);
}
Platform::CRuntimePtr<RdfProperty> SampleRdfProperty() {
  // This is the first entry of the packet's title list, with the value Sample and the language
  // x-default, so both getters of the item have something to return.
  return SampleRdfContainer()->GetImplementation()->GetItem(0);
}

}  // namespace TQ::UWP::XMP::Impl
