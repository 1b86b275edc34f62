// Layers, their order tree, groups and membership dictionaries of a PDF document.

#include "engine/winrt/pdf/layers_impl.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/helper/platform_helpers.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

namespace {

// EngineHandleOf picks the engine handle by family and the dynamic_cast narrows it to the base
// shared by both layer wrappers. A null result means the object is no such handle; this function
// does not raise, so the caller decides what that means.
Impl::CLayerObject* LayerObjectOf(Platform::IRuntimeObject* object) {
  return dynamic_cast<Impl::CLayerObject*>(EngineHandleOf(object, EngineFamily::Layer));
}

// A platform string as the engine takes it: null for the empty (null) string.
std::u16string TextOf(const Platform::HString& text) { return std::u16string(text.View()); }

Engine::CLayers* DocLayers(Engine::CDoc* doc) {
  auto* props = static_cast<Engine::CDocProps*>(doc->GetDocProperties());
  Engine::CLayers* layers = props ? props->GetLayers() : nullptr;
  // Missing document properties and a missing collection end in the same error, so callers use the
  // result without a null test.
  if (!layers) ThrowEngineError(ErrorInvalidUse);
  return layers;
}

}  // namespace

Platform::CRuntimePtr<Layers> MakeLayers(Engine::CDoc* doc) {
  if (!doc) ThrowEngineError(ErrorInvalidParam);
  return Layers::FromImpl(std::make_unique<Impl::CLayers>(doc));
}

Platform::CRuntimePtr<ILayer> WrapLayer(ISmartPtr<Engine::ILayer> layer, Engine::CDoc* doc) {
  if (!layer) return nullptr;
  // The test that picks the wrapper is also what makes the static_cast in CNamedLayer::Group
  // valid: a membership dictionary must never end up in a CNamedLayer.
  if (layer->IsNamedLayer())
    return Platform::CRuntimePtr<ILayer>(
        NamedLayer::FromImpl(std::make_unique<Impl::CNamedLayer>(std::move(layer), doc)).Get());
  return Platform::CRuntimePtr<ILayer>(
      Layer::FromImpl(std::make_unique<Impl::CLayer>(std::move(layer), doc)).Get());
}

Engine::ILayer* UnwrapLayer(Platform::IRuntimeObject* object) {
  if (!object) return nullptr;
  Impl::CLayerObject* handle = LayerObjectOf(object);
  if (!handle) ThrowEngineError(ErrorInvalidParam);
  // The check comes before the pointer is handed out, so a layer from replaced content raises here
  // and never reaches an engine call as an argument.
  handle->GetAnchor().Check();
  return handle->GetLayer();
}

Engine::ILayer* UnwrapLayer(ILayer* layer) {
  if (!layer) return nullptr;
  // An application's own implementation of the interface is no runtime object of ours.
  auto* object = dynamic_cast<Platform::IRuntimeObject*>(layer);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  return UnwrapLayer(object);
}

// The static_cast selects the runtime object overload, which skips the interface lookup of the
// other one. Null stays null through the cast. A layer that is no group raises ErrorInvalidParam,
// which is what permits the downcast at the end.
Engine::INamedLayer* UnwrapNamedLayer(NamedLayer* layer) {
  Engine::ILayer* engine = UnwrapLayer(static_cast<Platform::IRuntimeObject*>(layer));
  if (!engine) return nullptr;
  if (!engine->IsNamedLayer()) ThrowEngineError(ErrorInvalidParam);
  return static_cast<Engine::INamedLayer*>(engine);
}

namespace Impl {

// ---------------------------------------------------------------------------------------------
// NamedLayer and Layer

CLayerObject::CLayerObject(ISmartPtr<Engine::ILayer> layer, Engine::CDoc* doc)
    : m_anchor(doc), m_layer(std::move(layer)) {
  // Tests the member, because the parameter has already been moved from at this point.
  if (!m_layer || !doc) ThrowEngineError(ErrorInvalidParam);
}

CLayerObject::~CLayerObject() = default;

// The address is that of the ILayer subobject, so code that turns the void pointer back into a
// type must go through ILayer.
void* CLayerObject::GetEnginePointer() const noexcept { return m_layer.Get(); }

// Casting to a void pointer dynamically gives the start of the complete object, so two different
// interface pointers to one engine layer yield the same identity. GetEnginePointer does not
// promise that.
const void* CLayerObject::GetEngineIdentity() const noexcept {
  return dynamic_cast<const void*>(m_layer.Get());
}

bool CLayerObject::GetVisible() { return m_layer->IsVisible(); }
bool CLayerObject::GetIsNamed() { return m_layer->IsNamedLayer(); }

// Unchecked downcast. It relies on the code that builds a CNamedLayer passing only groups, as
// WrapLayer, CLayersPart::Wrap and SampleNamedLayer do.
Engine::INamedLayer* CNamedLayer::Group() const { return static_cast<Engine::INamedLayer*>(GetLayer()); }

void CNamedLayer::SetVisible(bool visible) { Group()->SetVisible(visible); }
bool CNamedLayer::GetLocked() { return Group()->IsLocked(); }
void CNamedLayer::PutLocked(bool value) { Group()->SetLocked(value); }

Platform::HString CNamedLayer::GetName() { return Helpers::PlatformStringFromStr(Group()->GetName()); }

void CNamedLayer::PutName(const Platform::HString& value) {
  if (!value.IsEmpty()) {
    Group()->SetName(TextOf(value).c_str());
    return;
  }
  // The engine keeps a name it is asked to empty; an app that clears it gets an empty text.
  auto* group = dynamic_cast<Engine::CNamedLayer*>(Group());
  // Only the concrete engine class exposes its dictionary. A group of another class leaves this
  // null and raises below instead of silently keeping the old name.
  Engine::IDictionary* dictionary = group ? group->GetDictionary() : nullptr;
  if (!dictionary) ThrowEngineError(ErrorInvalidUse);
  // Writes the entry directly, bypassing SetName, so the key stays present with an empty text.
  dictionary->Set("Name", dictionary->GetObjectFactory()->CreateTextString(u"", false));
}

Platform::HString CNamedLayer::GetIntent() { return Helpers::PlatformStringFromStr(Group()->GetIntent()); }
void CNamedLayer::PutIntent(const Platform::HString& value) {
  // TextOf gives an empty text for an empty value, not null, so the null that removes the entry
  // has to be chosen here. The temporary string lives until the call has returned.
  Group()->SetIntent(value.IsEmpty() ? nullptr : TextOf(value).c_str());
}
bool CNamedLayer::GetViewState() { return Group()->GetViewState(); }
void CNamedLayer::PutViewState(bool value) { Group()->SetViewState(value); }

// ---------------------------------------------------------------------------------------------
// Layers and LayersOrder

CLayersPart::CLayersPart(Engine::CDoc* doc) : m_anchor(doc), m_doc(doc) {
  if (!doc) ThrowEngineError(ErrorInvalidParam);
  // Takes a counted reference of its own, so the collection stays alive as long as this part does.
  m_layers = ISmartPtr<Engine::CLayers>(DocLayers(doc));
}

CLayersPart::~CLayersPart() = default;

// Takes over the reference that comes with the pointer and adds none. Pass only results the engine
// hands over with a reference, as from GetAt or AddLayer; a borrowed pointer would be released
// once too often. Null becomes a null wrapper, which is how a search without a match reaches the
// caller.
Platform::CRuntimePtr<NamedLayer> CLayersPart::Wrap(Engine::INamedLayer* adopted) const {
  if (!adopted) return nullptr;
  ISmartPtr<Engine::ILayer> layer = ISmartPtr<Engine::ILayer>::Adopt(adopted);
  return NamedLayer::FromImpl(std::make_unique<CNamedLayer>(std::move(layer), m_doc));
}

int32_t CLayers::GetCount() { return Collection()->GetCount(); }

// Makes a new wrapper on every call. The order has no engine object of its own here: CLayersOrder
// works on the same engine collection as CLayers.
Platform::CRuntimePtr<LayersOrder> CLayers::GetOrder() {
  return LayersOrder::FromImpl(std::make_unique<CLayersOrder>(Doc()));
}

Platform::CRuntimePtr<NamedLayer> CLayers::GetLayer(int32_t index) {
  return Wrap(Collection()->GetAt(index));
}

int32_t CLayers::IndexOf(const Platform::HString& name) {
  return Collection()->IndexOfName(TextOf(name).c_str());
}

Platform::CRuntimePtr<NamedLayer> CLayers::AddLayer(const Platform::HString& name) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return Wrap(Collection()->AddLayer(TextOf(name).c_str()));
}

void CLayers::RemoveAt(int32_t index) { Collection()->RemoveAt(index); }

// Compares complete objects, so two wrappers made separately for one engine layer are the same.
// One null against a layer gives false, and a stale layer raises from UnwrapLayer.
bool CLayers::IsSameLayer(ILayer* a, ILayer* b) {
  Engine::ILayer* left = UnwrapLayer(a);
  Engine::ILayer* right = UnwrapLayer(b);
  if (!left || !right) return left == right;
  return dynamic_cast<const void*>(left) == dynamic_cast<const void*>(right);
}

// Null for either argument is passed on to the engine as null, not rejected here.
Platform::CRuntimePtr<NamedLayer> CLayersOrder::GetNext(NamedLayer* after, NamedLayer* parent) {
  return Wrap(Collection()->GetNextChild(UnwrapNamedLayer(after), UnwrapNamedLayer(parent)));
}

Platform::CRuntimePtr<NamedLayer> CLayersOrder::FindChild(const Platform::HString& name, NamedLayer* parent) {
  return Wrap(Collection()->FindChildByName(TextOf(name).c_str(), UnwrapNamedLayer(parent)));
}

// All three arguments are unwrapped before the engine is called, so a stale or foreign one raises
// with the order still unchanged.
void CLayersOrder::Move(NamedLayer* layer, NamedLayer* before, NamedLayer* parent) {
  Collection()->MoveInOrder(UnwrapNamedLayer(layer), UnwrapNamedLayer(before), UnwrapNamedLayer(parent));
}

// The second argument is ignored; the layer alone decides what leaves the order.
void CLayersOrder::Remove(NamedLayer* layer, Platform::IRuntimeObject*) {
  Collection()->RemoveFromOrder(UnwrapNamedLayer(layer));
}

void CLayersOrder::Clear(bool keep) { Collection()->ResetOrder(keep); }
bool CLayersOrder::GetHasOrder() { return Collection()->HasOrder(); }

// ---------------------------------------------------------------------------------------------
// Samples

namespace {

ISmartPtr<Engine::CDoc> SampleDoc() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  doc->GetPages()->AddNewPage();
  return doc;
}

}  // namespace

// The temporary document lives to the end of the full expression, by which time the wrapper holds
// it through its anchor. The other samples rely on the same hold when their local document goes.
Platform::CRuntimePtr<Layers> SampleLayers() { return MakeLayers(SampleDoc().Get()); }

Platform::CRuntimePtr<LayersOrder> SampleLayersOrder() {
  return LayersOrder::FromImpl(std::make_unique<CLayersOrder>(SampleDoc().Get()));
}

Platform::CRuntimePtr<NamedLayer> SampleNamedLayer() {
  ISmartPtr<Engine::CDoc> doc = SampleDoc();
  ISmartPtr<Engine::ILayer> layer =
      ISmartPtr<Engine::ILayer>::Adopt(DocLayers(doc.Get())->AddLayer(u"Sample"));
  return NamedLayer::FromImpl(std::make_unique<CNamedLayer>(std::move(layer), doc.Get()));
}

// Builds a membership dictionary by hand: a group is added first, then a dictionary of type OCMD
// whose OCGs entry refers to that group. The collection then turns the dictionary into a layer,
// which is wrapped as a Layer and not as a NamedLayer.
Platform::CRuntimePtr<Layer> SampleLayer() {
  ISmartPtr<Engine::CDoc> doc = SampleDoc();
  Engine::CLayers* layers = DocLayers(doc.Get());
  ISmartPtr<Engine::ILayer> group = ISmartPtr<Engine::ILayer>::Adopt(layers->AddLayer(u"Member"));
  auto* groupObject = dynamic_cast<Engine::CNamedLayer*>(group.Get());
  Engine::IDictionary* groupDictionary = groupObject ? groupObject->GetDictionary() : nullptr;
  if (!groupDictionary) ThrowEngineError(ErrorInvalidUse);
  Engine::IObjectFactory* factory = groupDictionary->GetObjectFactory();
  Engine::IDictionary* membership = factory->CreateDictionary(nullptr, false);
  membership->Set("Type", factory->CreateName("OCMD", true, false));
  membership->Set("OCGs", factory->CreateReference(groupDictionary));
  factory->CreateReference(membership);
  ISmartPtr<Engine::ILayer> layer(layers->GetLayer(membership));
  return Layer::FromImpl(std::make_unique<CLayer>(std::move(layer), doc.Get()));
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
