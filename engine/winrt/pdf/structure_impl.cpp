// The logical structure tree, its attributes, maps, parent-tree entries and finder, and the
// marked-content information of rich objects.

#include "engine/winrt/pdf/structure_impl.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/structure/log_node.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/pdf/layers_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/pdf/properties_impl.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

// GetKind hands the engine's number to apps as it is, without a translation table, so renumbering
// an engine kind has to stop the build here rather than change what apps read.
static_assert(Engine::LogElement == 1 && Engine::LogChildren == 2 && Engine::LogMarkedContentRef == 3 &&
                  Engine::LogObjectRef == 4 && Engine::LogMarkedContentId == 5,
              "the public kinds are the engine's");

namespace {

// A platform string as the engine takes it: zero-terminated, null for the empty (null) string.
class CText {
 public:
  // Copies the text, because the engine reads up to a terminating zero and the buffer must be the
  // object's own. The pointers given out live only as long as this object: a temporary CText in a
  // call's argument list lasts until that call has returned, no longer.
  explicit CText(const Platform::HString& text) : m_text(text.View()), m_null(text.IsEmpty()) {}
  // Two readings of an empty string: Get gives null, OrEmpty gives a pointer to a zero-length
  // text. For "P" both give the same pointer. Which one a member uses decides whether the engine
  // sees "no value" or "an empty value".
  const char16_t* Get() const { return m_null ? nullptr : m_text.c_str(); }
  // Null passed as the empty text, as the attribute and role members take names.
  const char16_t* OrEmpty() const { return m_text.c_str(); }

 private:
  std::u16string m_text;
  bool m_null;
};

Platform::HString FromStr(ISmartPtr<IStr> text) { return Helpers::PlatformStringFromStr(std::move(text)); }

// Indexes of the public surface are int32; a negative one is outside every list.
uint32_t Index(int32_t index) {
  // Without this test -1 would be cast to 4294967295 and reach the engine as a huge index. Only
  // the sign is checked here; the upper bound is left to the engine's list.
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  return static_cast<uint32_t>(index);
}

// Null when the object's handle is not a log object's, which UnwrapLogObject turns into
// ErrorInvalidParam.
Impl::CLogObject* LogObjectOf(Platform::IRuntimeObject* object) {
  return dynamic_cast<Impl::CLogObject*>(EngineHandleOf(object, EngineFamily::LogObject));
}

// T is the public class and T::Implementation the class behind it. The implementations cast their
// engine object statically, so T must match the object's kind; nothing in here checks it, the
// switch in WrapLogObject does the choosing.
template <class T>
Platform::CRuntimePtr<ILogObject> Make(ISmartPtr<Engine::ILogObject> object, Engine::CDoc* doc) {
  return Platform::CRuntimePtr<ILogObject>(
      T::FromImpl(std::make_unique<typename T::Implementation>(std::move(object), doc)).Get());
}

// Anything but an element comes out as null, and so does null itself. GetParent, GetOwner and
// FindByMCID rely on this to pass "none" through without a test of their own.
Platform::CRuntimePtr<LogNode> AsLogNode(Platform::CRuntimePtr<ILogObject> object) {
  return Platform::CRuntimePtr<LogNode>(dynamic_cast<LogNode*>(object.Get()));
}

// The engine element behind a LogNode argument; null for null.
Engine::CLogNode* NodeArgument(LogNode* node) {
  // The cast picks the overload that takes a runtime object, which also does the null, family and
  // staleness checks.
  Engine::ILogObject* object = UnwrapLogObject(static_cast<Platform::IRuntimeObject*>(node));
  // The downcast goes through ILogNode and is not checked. It holds because a LogNode is only made
  // over an object of kind LogElement.
  return object ? static_cast<Engine::CLogNode*>(static_cast<Engine::ILogNode*>(object)) : nullptr;
}

// The result is borrowed from the document, not counted, so callers use it at once and ask again
// the next time.
Engine::CDocProps* PropsOf(Engine::CDoc* doc) {
  auto* props = static_cast<Engine::CDocProps*>(doc->GetDocProperties());
  if (!props) ThrowEngineError(ErrorInvalidUse);
  return props;
}

}  // namespace

Platform::CRuntimePtr<LogicalStructure> MakeLogicalStructure(Engine::CDoc* doc) {
  if (!doc) ThrowEngineError(ErrorInvalidParam);
  return LogicalStructure::FromImpl(std::make_unique<Impl::CLogicalStructure>(doc));
}

// Null in gives null out, so engine results can be passed here untested.
Platform::CRuntimePtr<ILogObject> WrapLogObject(ISmartPtr<Engine::ILogObject> object, Engine::CDoc* doc) {
  if (!object) return nullptr;
  // The kind alone picks the public class. A new engine kind needs a case here as well as a number
  // in the assertion above, or its objects reach apps as null.
  switch (object->GetLogType()) {
    case Engine::LogElement:
      return Make<LogNode>(std::move(object), doc);
    case Engine::LogChildren:
      return Make<LogNodes>(std::move(object), doc);
    case Engine::LogMarkedContentRef:
      return Make<LogReference>(std::move(object), doc);
    case Engine::LogObjectRef:
      return Make<LogObjReference>(std::move(object), doc);
    case Engine::LogMarkedContentId:
      return Make<LogMCID>(std::move(object), doc);
    default:
      return nullptr;
  }
}

// Null stays null and each caller decides whether that is allowed: SetAt of a relation takes it,
// Add refuses it. An object of another family raises ErrorInvalidParam.
Engine::ILogObject* UnwrapLogObject(Platform::IRuntimeObject* object) {
  if (!object) return nullptr;
  Impl::CLogObject* handle = LogObjectOf(object);
  if (!handle) ThrowEngineError(ErrorInvalidParam);
  // The anchor is checked before the engine pointer leaves the wrapper, so a stale wrapper is
  // caught here and not inside the engine call that follows.
  handle->GetAnchor().Check();
  // A borrowed pointer: it is good while the wrapper holds its object, so the wrapper must outlive
  // the use.
  return handle->GetObject();
}

Engine::ILogObject* UnwrapLogObject(ILogObject* object) {
  if (!object) return nullptr;
  // The interface says nothing about the object behind it, so this is a cross-cast that can fail.
  // An implementation that is no runtime object is a wrong argument.
  auto* runtime = dynamic_cast<Platform::IRuntimeObject*>(object);
  if (!runtime) ThrowEngineError(ErrorInvalidParam);
  return UnwrapLogObject(runtime);
}

Platform::CRuntimePtr<MarkInfo> MakeMarkInfo(::TQ::Content::IMarkInfoEx* info, IRefObject* content,
                                             Engine::CDoc* doc) {
  // No mark information is a normal answer and gives null; the constructor would raise
  // ErrorInvalidParam for it.
  if (!info) return nullptr;
  return MarkInfo::FromImpl(std::make_unique<Impl::CMarkInfo>(info, content, doc));
}

namespace Impl {

// ---------------------------------------------------------------------------------------------
// Shared

CStructPart::CStructPart(Engine::CDoc* doc) : m_anchor(doc), m_doc(doc) {
  // The derived constructors test only their own engine object and leave the document to this
  // check.
  if (!doc) ThrowEngineError(ErrorInvalidParam);
}

CStructPart::~CStructPart() = default;

// Looked up on each call and never kept, so wrappers that carry only the document, such as the
// role and class maps, work on the structure the document has now.
Engine::CLogicalStructure* CStructPart::Structure() const { return PropsOf(m_doc)->GetLogicalStructure(); }

Platform::CRuntimePtr<ILogObject> CStructPart::Wrap(ISmartPtr<Engine::ILogObject> object) const {
  return WrapLogObject(std::move(object), m_doc);
}

// ---------------------------------------------------------------------------------------------
// LogicalStructure

bool CLogicalStructure::GetMarked() { return Structure()->IsMarked(); }
void CLogicalStructure::PutMarked(bool value) { Structure()->SetMarked(value); }
Platform::CRuntimePtr<ILogObject> CLogicalStructure::GetKids() { return Wrap(Structure()->GetKids()); }

Platform::CRuntimePtr<LogRoles> CLogicalStructure::GetRoleMap() {
  // The map is only tested for here, not stored. LogRoles holds the document and fetches the map
  // again in each call, so a map that disappears later raises ErrorInvalidUse there instead of
  // leaving a dangling pointer.
  if (!Structure()->GetRoles()) return nullptr;
  return LogRoles::FromImpl(std::make_unique<CLogRoles>(Doc()));
}

Platform::CRuntimePtr<LogClasses> CLogicalStructure::GetClassMap() {
  // Same scheme as the role map: tested now, fetched again by each call of LogClasses.
  if (!Structure()->GetClasses()) return nullptr;
  return LogClasses::FromImpl(std::make_unique<CLogClasses>(Doc()));
}

Platform::CRuntimePtr<LogRelation> CLogicalStructure::GetRelation(int32_t key) {
  // Unlike the two maps, a relation is held by its wrapper as a counted engine object. A key
  // without a relation gives null.
  ISmartPtr<Engine::CLogRelation> relation = Structure()->GetRelation(key);
  if (!relation) return nullptr;
  return LogRelation::FromImpl(std::make_unique<CLogRelation>(std::move(relation), Doc()));
}

int32_t CLogicalStructure::NewParentTreeKey() { return Structure()->CreateParentKey(); }

void CLogicalStructure::CreateTree(const Platform::HString& rootType, bool remove) {
  // The null type gives an empty kids array; an empty text is the same null string here.
  Structure()->CreateTree(CText(rootType).Get(), remove);
}

void CLogicalStructure::SetKidsArray(bool toArray, uint32_t index) {
  Structure()->ReshapeKids(toArray, index);
}

Platform::CRuntimePtr<ObjectFinder> CLogicalStructure::CreateFinder() {
  // Each call makes a new finder, so the search position and filters of one are not shared with
  // another.
  return ObjectFinder::FromImpl(std::make_unique<CObjectFinder>(Structure()->CreateObjectFinder(), Doc()));
}

// ---------------------------------------------------------------------------------------------
// Kids

CLogObject::CLogObject(ISmartPtr<Engine::ILogObject> object, Engine::CDoc* doc)
    : CStructPart(doc), m_object(std::move(object)) {
  // The member is tested and not the parameter, which has been moved from by now. The other
  // constructors that take over an engine object do the same.
  if (!m_object) ThrowEngineError(ErrorInvalidParam);
}

CLogObject::~CLogObject() = default;

const void* CLogObject::GetEngineIdentity() const noexcept {
  // A dynamic cast to void gives the address of the complete object. With several base classes,
  // pointers to the same element through different interfaces can differ; this address does not,
  // so two wrappers of one element compare equal.
  return dynamic_cast<const void*>(m_object.Get());
}

int32_t CLogObject::GetKind() { return m_object->GetLogType(); }

Platform::CRuntimePtr<Page> CLogObject::WrapPage(Engine::IPageEx* page) const {
  if (!page) return nullptr;
  // The new smart pointer takes a reference of its own, since the getters that call this drop
  // theirs on return.
  return MakePage(Doc(), ISmartPtr<Engine::IPageEx>(page), nullptr);
}

namespace {

// Unchecked, like NodesOf below: right only for an object of kind LogElement. The wrappers get
// that from WrapLogObject, the samples from the way they build their tree.
Engine::CLogNode* NodeOf(Engine::ILogObject* object) {
  return static_cast<Engine::CLogNode*>(static_cast<Engine::ILogNode*>(object));
}

Engine::CLogNodes* NodesOf(Engine::ILogObject* object) { return static_cast<Engine::CLogNodes*>(object); }

// A page is required. The page setters therefore cannot be used with null to clear a page; that
// raises ErrorInvalidParam.
Engine::IPageEx* PageArgument(Page* page) {
  Engine::IPageEx* engine = EnginePageOf(page);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

}  // namespace

Platform::HString CLogNode::GetType() { return FromStr(NodeOf(GetObject())->GetType()); }

Platform::CRuntimePtr<LogNode> CLogNode::GetParent() {
  ISmartPtr<Engine::ILogNode> parent = NodeOf(GetObject())->GetParent();
  // The second smart pointer only changes the interface from node to log object, as Wrap expects.
  // An element without a parent passes null through Wrap and AsLogNode and comes out as null.
  return AsLogNode(Wrap(ISmartPtr<Engine::ILogObject>(parent.Get())));
}

Platform::CRuntimePtr<ILogObject> CLogNode::GetKids() { return Wrap(NodeOf(GetObject())->GetKids()); }
int32_t CLogNode::GetMCID() { return NodeOf(GetObject())->GetMCID(); }
void CLogNode::PutMCID(int32_t value) { NodeOf(GetObject())->SetMCID(value); }

Platform::CRuntimePtr<Page> CLogNode::GetPage() {
  ISmartPtr<Engine::CPage> page = NodeOf(GetObject())->GetPage();
  return WrapPage(page.Get());
}

void CLogNode::PutPage(Page* value) { NodeOf(GetObject())->SetPage(PageArgument(value)); }
Platform::HString CLogNode::GetTitle() { return FromStr(NodeOf(GetObject())->GetTitle()); }
// An empty title reaches the engine as null, as do an empty Alt and Lang. The attribute setters
// further down pass an empty text instead.
void CLogNode::PutTitle(const Platform::HString& value) { NodeOf(GetObject())->SetTitle(CText(value).Get()); }
Platform::HString CLogNode::GetAlt() { return FromStr(NodeOf(GetObject())->GetAlt()); }
void CLogNode::PutAlt(const Platform::HString& value) { NodeOf(GetObject())->SetAlt(CText(value).Get()); }
Platform::HString CLogNode::GetLang() { return FromStr(NodeOf(GetObject())->GetLang()); }
void CLogNode::PutLang(const Platform::HString& value) { NodeOf(GetObject())->SetLang(CText(value).Get()); }

Platform::CRuntimePtr<LogAttributes> CLogNode::GetAttributes() {
  // The attributes' constructor refuses null, so this gives an object or raises and never returns
  // null.
  return LogAttributes::FromImpl(
      std::make_unique<CLogAttributes>(NodeOf(GetObject())->GetAttributes(), Doc()));
}

Platform::CRuntimePtr<AssociatedFiles> CLogNode::GetAssociatedFiles() {
  Engine::CLogNode* node = NodeOf(GetObject());
  return MakeAssociatedFiles(node->GetAssociatedFiles(), static_cast<Engine::ILogNode*>(node), Doc());
}

Platform::CRuntimePtr<ILogObject> CLogNode::CreateKids(const Platform::HString& type, bool asArray) {
  // The engine takes the two arguments in the opposite order, array flag first. An empty type goes
  // as null, which together with the array flag asks for an array without a first element.
  return Wrap(NodeOf(GetObject())->CreateKids(asArray, CText(type).Get()));
}

Platform::CRuntimePtr<ILogObject> CLogNode::CreateReferenceKid(bool objectReference) {
  // The flag chooses between an object reference and a marked-content reference. Wrap then goes by
  // the kind the engine reports, not by the flag.
  return Wrap(NodeOf(GetObject())->CreateReference(objectReference));
}

void CLogNode::RemoveKids() { NodeOf(GetObject())->RemoveKids(); }

Platform::CRuntimePtr<ILogObject> CLogNode::SelectKid(int32_t index) {
  return Wrap(NodeOf(GetObject())->KeepKid(Index(index)));
}

int32_t CLogNode::GetClassCount() { return static_cast<int32_t>(NodeOf(GetObject())->GetClassCount()); }
Platform::HString CLogNode::GetClass(int32_t index) {
  return FromStr(NodeOf(GetObject())->GetClass(Index(index)));
}
void CLogNode::AddClass(const Platform::HString& name) { NodeOf(GetObject())->AddClass(CText(name).Get()); }
void CLogNode::RemoveClass(int32_t index) { NodeOf(GetObject())->RemoveClass(Index(index)); }

int32_t CLogNodes::GetCount() { return static_cast<int32_t>(NodesOf(GetObject())->GetCount()); }

Platform::CRuntimePtr<LogNode> CLogNodes::GetOwner() {
  ISmartPtr<Engine::ILogNode> owner = NodesOf(GetObject())->GetOwner();
  return AsLogNode(Wrap(ISmartPtr<Engine::ILogObject>(owner.Get())));
}

Platform::CRuntimePtr<ILogObject> CLogNodes::GetAt(int32_t index) {
  return Wrap(NodesOf(GetObject())->GetAt(Index(index)));
}

Platform::CRuntimePtr<ILogObject> CLogNodes::Add(const Platform::HString& type) {
  // An empty type is handed on as null here, whereas Insert refuses it before calling the engine.
  ISmartPtr<Engine::ILogNode> node = NodesOf(GetObject())->AppendElement(CText(type).Get());
  return Wrap(ISmartPtr<Engine::ILogObject>(node.Get()));
}

Platform::CRuntimePtr<ILogObject> CLogNodes::Insert(int32_t index, const Platform::HString& type) {
  CText text(type);
  // Tested before the index, so Insert(-1, "") raises ErrorInvalidParam and not ErrorOutOfRange.
  // The text is a named local because its pointer is used again below.
  if (!text.Get()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Engine::ILogNode> node = NodesOf(GetObject())->InsertElement(Index(index), text.Get());
  return Wrap(ISmartPtr<Engine::ILogObject>(node.Get()));
}

Platform::CRuntimePtr<ILogObject> CLogNodes::InsertReference(int32_t index, bool objectReference) {
  return Wrap(NodesOf(GetObject())->InsertReference(Index(index), objectReference));
}

// Both indexes are converted before the engine is called, so a negative one moves nothing. Which
// is converted first does not matter, as both raise the same error.
void CLogNodes::Move(int32_t from, int32_t to) { NodesOf(GetObject())->Move(Index(from), Index(to)); }
void CLogNodes::RemoveAt(int32_t index) { NodesOf(GetObject())->RemoveAt(Index(index)); }

int32_t CLogMCID::GetMCID() { return static_cast<Engine::CLogMCID*>(GetObject())->GetMCID(); }

Engine::ILogReference* CLogTargets::Reference() const {
  // Unchecked: right only for a wrapper made over one of the two reference kinds.
  return static_cast<Engine::ILogReference*>(GetObject());
}

Platform::CRuntimePtr<Page> CLogTargets::GetPage() {
  ISmartPtr<Engine::CPage> page = Reference()->GetPage();
  return WrapPage(page.Get());
}

void CLogTargets::PutPage(Page* value) { Reference()->SetPage(PageArgument(value)); }

Platform::CRuntimePtr<IAnnot> CLogTargets::GetAnnotation() {
  return WrapAnnot(Reference()->GetAnnot(), Doc());
}

void CLogTargets::PutAnnotation(IAnnot* value) {
  Engine::IAnnot* annot = UnwrapAnnot(value);
  // Null is refused, so a target can be replaced through this member but not cleared.
  if (!annot) ThrowEngineError(ErrorInvalidParam);
  Reference()->SetAnnot(annot);
}

Platform::CRuntimePtr<IImageObject> CLogTargets::GetImage() {
  ISmartPtr<IRefObject> xobject = Reference()->GetXObject();
  // The target may be an XObject of another sort, or none. The cast gives null for both, so a null
  // image does not mean that the reference has no target.
  auto* image = dynamic_cast<Engine::IImageObject*>(xobject.Get());
  if (!image) return nullptr;
  return MakeImageObject(ISmartPtr<Engine::IImageObject>(image), Doc());
}

void CLogTargets::PutImage(IImageObject* value) {
  Engine::IImageObject* image = EngineImageOf(value);
  // As with annotations, null is refused rather than taken as a wish to clear the target.
  if (!image) ThrowEngineError(ErrorInvalidParam);
  Reference()->SetXObject(image);
}

// References hold their MCID as the engine's CLogReference; object references have none.
int32_t CLogReference::GetMCID() { return static_cast<Engine::CLogReference*>(Reference())->GetMCID(); }
// The cast is right for marked-content references only.
void CLogReference::PutMCID(int32_t value) {
  static_cast<Engine::CLogReference*>(Reference())->SetMCID(value);
}

// ---------------------------------------------------------------------------------------------
// Attributes, classes, roles and relations

CLogAttributes::CLogAttributes(ISmartPtr<Engine::CLogAttributes> attributes, Engine::CDoc* doc)
    : CStructPart(doc), m_attributes(std::move(attributes)) {
  if (!m_attributes) ThrowEngineError(ErrorInvalidParam);
}

CLogAttributes::~CLogAttributes() = default;

int32_t CLogAttributes::GetObjectCount() { return static_cast<int32_t>(m_attributes->GetObjectCount()); }

int32_t CLogAttributes::GetInteger(int32_t index, const Platform::HString& name) {
  // Named, because two engine calls below read the key.
  CText key(name);
  // Absent is a wrong argument here (the kind query says so), where the other getters call it
  // a wrong use.
  m_attributes->GetValueKind(Index(index), key.OrEmpty());
  // Attributes are read as doubles, and the integer is derived from that.
  const double value = m_attributes->GetNumber(Index(index), key.OrEmpty());
  // The test is written as a negated "in range" so that NaN, for which both comparisons are false,
  // raises too. It must come before the cast, as converting a double outside int32 is undefined.
  // 2147483647.5 also raises, although cutting off its fraction would fit.
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) ThrowEngineError(ErrorOutOfRange);
  // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<int32_t>(value);
}

int32_t CLogAttributes::KeyCount(int32_t index) {
  return static_cast<int32_t>(m_attributes->GetCount(Index(index)));
}

Platform::HString CLogAttributes::GetKey(int32_t index, int32_t position) {
  // Two different indexes: the first picks the attribute object, below GetObjectCount, the second
  // the key within it, below KeyCount of that object.
  return FromStr(m_attributes->GetName(Index(index), Index(position)));
}

void CLogAttributes::RemoveKey(int32_t index, const Platform::HString& name) {
  m_attributes->Remove(Index(index), CText(name).OrEmpty());
}

Platform::HString CLogAttributes::GetText(int32_t index, const Platform::HString& name) {
  return FromStr(m_attributes->GetString(Index(index), CText(name).OrEmpty()));
}

void CLogAttributes::SetText(int32_t index, const Platform::HString& name, const Platform::HString& value,
                             bool asName) {
  // Name and value both go as texts and never as null, so an empty value is passed as an empty
  // string. The two temporaries live until the engine call returns.
  m_attributes->SetString(Index(index), CText(name).OrEmpty(), CText(value).OrEmpty(), asName);
}

double CLogAttributes::GetNumber(int32_t index, const Platform::HString& name) {
  return m_attributes->GetNumber(Index(index), CText(name).OrEmpty());
}

void CLogAttributes::SetNumber(int32_t index, const Platform::HString& name, double value) {
  m_attributes->SetNumber(Index(index), CText(name).OrEmpty(), value);
}

bool CLogAttributes::GetBoolean(int32_t index, const Platform::HString& name) {
  return m_attributes->GetBoolean(Index(index), CText(name).OrEmpty());
}

void CLogAttributes::SetBoolean(int32_t index, const Platform::HString& name, bool value) {
  m_attributes->SetBoolean(Index(index), CText(name).OrEmpty(), value);
}

Platform::CRuntimePtr<RawProps> CLogAttributes::GetArray(int32_t index, const Platform::HString& name,
                                                         bool create) {
  return MakeRawProps(m_attributes->GetArray(Index(index), CText(name).OrEmpty(), create), Doc());
}

namespace {

Engine::CLogClasses* ClassesOf(Engine::CLogicalStructure* structure) {
  // Fetched anew in each member of LogClasses and not counted, so the result must not be kept
  // across calls.
  Engine::CLogClasses* classes = structure->GetClasses();
  // The tree was removed since the map was handed out.
  if (!classes) ThrowEngineError(ErrorInvalidUse);
  return classes;
}

Engine::CLogRoles* RolesOf(Engine::CLogicalStructure* structure) {
  Engine::CLogRoles* roles = structure->GetRoles();
  // As with the classes: a map handed out earlier raises once the document has no role map any
  // more.
  if (!roles) ThrowEngineError(ErrorInvalidUse);
  return roles;
}

}  // namespace

int32_t CLogClasses::GetCount() { return static_cast<int32_t>(ClassesOf(Structure())->GetCount()); }
Platform::HString CLogClasses::GetName(int32_t index) {
  return FromStr(ClassesOf(Structure())->GetName(Index(index)));
}

Platform::CRuntimePtr<LogAttributes> CLogClasses::GetClass(const Platform::HString& name) {
  ISmartPtr<Engine::CLogAttributes> attributes = ClassesOf(Structure())->GetClass(CText(name).OrEmpty());
  // An unknown class is a normal answer here. CreateClass has no such test, so a null from the
  // engine would raise ErrorInvalidParam in the constructor.
  if (!attributes) return nullptr;
  return LogAttributes::FromImpl(std::make_unique<CLogAttributes>(std::move(attributes), Doc()));
}

Platform::CRuntimePtr<LogAttributes> CLogClasses::CreateClass(const Platform::HString& name) {
  ISmartPtr<Engine::CLogAttributes> attributes = ClassesOf(Structure())->AddClass(CText(name).OrEmpty());
  return LogAttributes::FromImpl(std::make_unique<CLogAttributes>(std::move(attributes), Doc()));
}

void CLogClasses::RemoveName(const Platform::HString& name) {
  ClassesOf(Structure())->Remove(CText(name).OrEmpty());
}

int32_t CLogRoles::GetCount() { return static_cast<int32_t>(RolesOf(Structure())->GetCount()); }
Platform::HString CLogRoles::GetName(int32_t index) {
  return FromStr(RolesOf(Structure())->GetName(Index(index)));
}
Platform::HString CLogRoles::GetRole(const Platform::HString& type) {
  return FromStr(RolesOf(Structure())->GetRole(CText(type).OrEmpty()));
}
void CLogRoles::SetRole(const Platform::HString& type, const Platform::HString& standardType) {
  // Either name may be empty and then goes as an empty text, not as null.
  RolesOf(Structure())->SetRole(CText(type).OrEmpty(), CText(standardType).OrEmpty());
}
void CLogRoles::RemoveName(const Platform::HString& type) {
  RolesOf(Structure())->Remove(CText(type).OrEmpty());
}

CLogRelation::CLogRelation(ISmartPtr<Engine::CLogRelation> relation, Engine::CDoc* doc)
    : CStructPart(doc), m_relation(std::move(relation)) {
  if (!m_relation) ThrowEngineError(ErrorInvalidParam);
}

CLogRelation::~CLogRelation() = default;

int32_t CLogRelation::GetCount() { return static_cast<int32_t>(m_relation->GetCount()); }
int32_t CLogRelation::GetFilledCount() { return static_cast<int32_t>(m_relation->GetUsedCount()); }

Platform::CRuntimePtr<LogNode> CLogRelation::GetAt(int32_t index) {
  ISmartPtr<Engine::ILogObject> object = m_relation->GetAt(Index(index));
  // The null test must come first, as the kind is read through the pointer. A slot that holds
  // something other than an element also reads as null, so null does not prove that the slot is
  // empty.
  if (!object || object->GetLogType() != Engine::LogElement) return nullptr;
  return AsLogNode(Wrap(std::move(object)));
}

int32_t CLogRelation::Add(LogNode* node) {
  Engine::CLogNode* element = NodeArgument(node);
  // Appending needs an element; SetAt, in contrast, accepts null and passes it on for the slot.
  if (!element) ThrowEngineError(ErrorInvalidParam);
  return static_cast<int32_t>(m_relation->Add(static_cast<Engine::ILogNode*>(element)));
}

void CLogRelation::SetAt(int32_t index, LogNode* node) {
  // Runs before the index is converted, so a node of the wrong family or a stale one is reported
  // ahead of a negative index.
  Engine::CLogNode* element = NodeArgument(node);
  m_relation->SetAt(Index(index), element ? static_cast<Engine::ILogNode*>(element) : nullptr);
}

Platform::CRuntimePtr<LogNode> CLogRelation::FindByMCID(int32_t mcid) {
  ISmartPtr<Engine::ILogNode> node = m_relation->FindByMCID(mcid);
  return AsLogNode(Wrap(ISmartPtr<Engine::ILogObject>(node.Get())));
}

// ---------------------------------------------------------------------------------------------
// Finder

CObjectFinder::CObjectFinder(ISmartPtr<Engine::CObjectFinder> finder, Engine::CDoc* doc)
    : CStructPart(doc), m_finder(std::move(finder)) {
  if (!m_finder) ThrowEngineError(ErrorInvalidParam);
}

CObjectFinder::~CObjectFinder() = default;

// An empty type goes to the engine as null, not as a type with an empty name.
void CObjectFinder::SetStructureType(const Platform::HString& type) { m_finder->SetType(CText(type).Get()); }
void CObjectFinder::SetMCID(int32_t mcid) { m_finder->SetMCID(mcid); }
// Moves the finder on, so repeated calls give successive results. When the engine has no further
// object the null passes through Wrap, and a loop can end on it.
Platform::CRuntimePtr<ILogObject> CObjectFinder::FindNext() { return Wrap(m_finder->Next()); }

// ---------------------------------------------------------------------------------------------
// MarkInfo

CMarkInfo::CMarkInfo(::TQ::Content::IMarkInfoEx* info, IRefObject* content, Engine::CDoc* doc)
    : m_anchor(content), m_docAnchor(doc), m_info(info), m_doc(doc) {
  // The document is left out of this test on purpose of use: it may be null, and GetLayer then
  // answers null.
  if (!info || !content) ThrowEngineError(ErrorInvalidParam);
}

CMarkInfo::~CMarkInfo() = default;

Platform::HString CMarkInfo::GetTag() { return FromStr(m_info->GetTag()); }

Platform::CRuntimePtr<RawProps> CMarkInfo::GetProperties() {
  ISmartPtr<::TQ::Content::IMarkPropertiesEx> properties = m_info->GetProperties();
  if (!properties) return nullptr;
  // Anchored to the owner of the content, not to the document as the attribute arrays are, so the
  // properties share the lifetime of the content they were read from.
  return MakeRawProps(ISmartPtr<Engine::IRawProps>(properties.Get()), m_anchor.GetOwner());
}

int32_t CMarkInfo::GetMCID() { return m_info->GetMCID(); }
void CMarkInfo::PutMCID(int32_t value) { m_info->SetMCID(value); }

Platform::CRuntimePtr<ILayer> CMarkInfo::GetLayer() {
  ISmartPtr<IRefObject> layer = m_info->GetOptionalContent();
  auto* engine = dynamic_cast<Engine::ILayer*>(layer.Get());
  // Null has three causes: no optional content, optional content that is not a layer, or mark
  // information made without a document, which a layer wrapper needs.
  if (!engine || !m_doc) return nullptr;
  return WrapLayer(ISmartPtr<Engine::ILayer>(engine), m_doc);
}

void CMarkInfo::PutLayer(ILayer* value) { m_info->SetOptionalContent(UnwrapLayer(value)); }

void CMarkInfo::ResetProperties(bool remove, bool second) { m_info->ResetProperties(remove, second); }

// ---------------------------------------------------------------------------------------------
// Samples

namespace {

// A new document with a page and the tree Document -> (P, P) under its root.
struct SampleTree {
  // Holds the document that owns the structure below; that pointer is good only while this
  // reference lives.
  ISmartPtr<Engine::CDoc> doc;
  Engine::CLogicalStructure* structure = nullptr;
};

SampleTree NewSampleTree() {
  // Sets only the document; the structure keeps its null until the properties are reached below.
  SampleTree tree{Engine::CDoc::CreateNew()};
  tree.doc->GetPages()->AddNewPage();
  tree.structure = PropsOf(tree.doc.Get())->GetLogicalStructure();
  // The type matters to the line after next: with a named type the tree's kids are one element,
  // which NodeOf can cast. With a null type they would be an array and the cast would be wrong.
  tree.structure->CreateTree(u"Document", false);
  ISmartPtr<Engine::ILogObject> root = tree.structure->GetKids();
  // Array flag with a null type gives an empty array, so the two P elements appended next are its
  // only entries.
  ISmartPtr<Engine::ILogObject> kids = NodeOf(root.Get())->CreateKids(true, nullptr);
  NodesOf(kids.Get())->AppendElement(u"P");
  NodesOf(kids.Get())->AppendElement(u"P");
  return tree;
}

// The parameter is a plain function pointer: a lambda passed here must capture nothing and return
// exactly this smart pointer type.
template <class T>
Platform::CRuntimePtr<T> SampleKid(ISmartPtr<Engine::ILogObject> (*make)(SampleTree&)) {
  SampleTree tree = NewSampleTree();
  // No kind is checked on this path, so the maker must return an object that fits T. The local
  // tree drops its reference on return, and from then on the wrapper's anchor has to keep the
  // document.
  return T::FromImpl(std::make_unique<typename T::Implementation>(make(tree), tree.doc.Get()));
}

// The tree's kids are the Document element itself, as the tree was created with a named root.
ISmartPtr<Engine::ILogObject> FirstElement(SampleTree& tree) { return tree.structure->GetKids(); }

ISmartPtr<Engine::ILogObject> RootKids(SampleTree& tree) {
  ISmartPtr<Engine::ILogObject> root = tree.structure->GetKids();
  // One level further down: the array holding the two P elements.
  return NodeOf(root.Get())->GetKids();
}

}  // namespace

Platform::CRuntimePtr<LogicalStructure> SampleLogicalStructure() {
  return MakeLogicalStructure(NewSampleTree().doc.Get());
}

Platform::CRuntimePtr<LogNode> SampleLogNode() { return SampleKid<LogNode>(FirstElement); }
Platform::CRuntimePtr<LogNodes> SampleLogNodes() { return SampleKid<LogNodes>(RootKids); }

Platform::CRuntimePtr<LogMCID> SampleLogMCID() {
  // This object hangs in no tree; the document only serves as the wrapper's anchor.
  return SampleKid<LogMCID>(
      [](SampleTree&) { return ISmartPtr<Engine::ILogObject>(MakeRef<Engine::CLogMCID>(3).Get()); });
}

Platform::CRuntimePtr<LogReference> SampleLogReference() {
  // Inserted at 0, ahead of the two P elements, so the array then has three entries. The false
  // flag must agree with LogReference, as the true one below does with LogObjReference.
  return SampleKid<LogReference>(
      [](SampleTree& tree) { return NodesOf(RootKids(tree).Get())->InsertReference(0, false); });
}

Platform::CRuntimePtr<LogObjReference> SampleLogObjReference() {
  return SampleKid<LogObjReference>(
      [](SampleTree& tree) { return NodesOf(RootKids(tree).Get())->InsertReference(0, true); });
}

Platform::CRuntimePtr<LogAttributes> SampleLogAttributes() {
  SampleTree tree = NewSampleTree();
  ISmartPtr<Engine::ILogObject> root = tree.structure->GetKids();
  return LogAttributes::FromImpl(
      std::make_unique<CLogAttributes>(NodeOf(root.Get())->GetAttributes(), tree.doc.Get()));
}

Platform::CRuntimePtr<LogClasses> SampleLogClasses() {
  // Made directly, without the test in GetClassMap, so a missing class map would show only at the
  // first call on the object.
  return LogClasses::FromImpl(std::make_unique<CLogClasses>(NewSampleTree().doc.Get()));
}

Platform::CRuntimePtr<LogRoles> SampleLogRoles() {
  return LogRoles::FromImpl(std::make_unique<CLogRoles>(NewSampleTree().doc.Get()));
}

Platform::CRuntimePtr<LogRelation> SampleLogRelation() {
  SampleTree tree = NewSampleTree();
  // The key has to be created first: looking up a key without a relation gives null, which the
  // wrapper's constructor refuses.
  const int32_t key = tree.structure->CreateParentKey();
  return LogRelation::FromImpl(
      std::make_unique<CLogRelation>(tree.structure->GetRelation(key), tree.doc.Get()));
}

Platform::CRuntimePtr<ObjectFinder> SampleObjectFinder() {
  SampleTree tree = NewSampleTree();
  return ObjectFinder::FromImpl(
      std::make_unique<CObjectFinder>(tree.structure->CreateObjectFinder(), tree.doc.Get()));
}

Platform::CRuntimePtr<MarkInfo> SampleMarkInfo() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  ::TQ::Content::IRichContent* content = PropsOf(doc.Get())->GetScratchRichContent();
  auto* object = content->GetRootCollection()->CreateObject(0, ::TQ::Content::RichObjectGroup);
  ::TQ::Content::IRichObjectEx* extended = ::TQ::Content::ToRichObjectEx(object);
  // Tested before the tag is set, because the line below calls through this pointer.
  if (!extended) ThrowEngineError(ErrorInvalidUse);
  // The content is passed as the anchor's owner and the document beside it, so that GetLayer has a
  // document to wrap with.
  return MakeMarkInfo(extended->SetMarkTagEx(u"Span"), content, doc.Get());
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
