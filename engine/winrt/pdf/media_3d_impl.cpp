/*
 * Puts the public 3D annotation objects on top of the PDF engine: the artwork, its activation
 * options, scenes, views, view settings, measurements, cross sections and nodes. A wrapper made
 * here keeps an engine object together with a MediaOwner, the document and annotation it belongs
 * to, and hands that owner on to the parts it gives out. Public objects passed in as arguments go
 * through EngineOf, which checks their anchor before the engine sees the object behind them. A
 * null engine result becomes a null public object, while a missing argument that an operation
 * needs raises ErrorInvalidParam. The functions at the end build such objects over new documents.
 */
#include "engine/winrt/pdf/media_3d_impl.h"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/media/pdf/scene_3d.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/three_d.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/pdf/c3_d_act_options.h"
#include "tq/uwp/pdf/c3_d_artwork.h"
#include "tq/uwp/pdf/c3_d_background.h"
#include "tq/uwp/pdf/c3_d_cross_section.h"
#include "tq/uwp/pdf/c3_d_lighting_scheme.h"
#include "tq/uwp/pdf/c3_d_measure.h"
#include "tq/uwp/pdf/c3_d_node.h"
#include "tq/uwp/pdf/c3_d_rendering.h"
#include "tq/uwp/pdf/c3_d_scene.h"
#include "tq/uwp/pdf/c3_d_shared_scene.h"
#include "tq/uwp/pdf/c3_d_view.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/pdf/raw_props.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

namespace {

// Null when `object` is null or is no T, so callers test only the result. The returned pointer
// holds a reference of its own beside the one in `object`; adopting here would release the object
// once too often.
template <class T>
ISmartPtr<T> Cast(const ISmartPtr<IRefObject>& object) {
  return ISmartPtr<T>(dynamic_cast<T*>(object.Get()));
}

// The engine object behind a public one of this family, checked for use; null for null.
template <class Public>
typename Public::Implementation* EngineOf(Public* object) {
  if (!object) return nullptr;
  auto* impl = object->GetImplementation();
  // Two checks in one line: GetAnchor raises when the holder was removed, and Check then tests the
  // document anchor it hands back. Without the call to Check the state of the document would go
  // untested.
  impl->GetAnchor().Check();
  return impl;
}

// A WinRT string has no null apart from the empty text, so both arrive here as empty and go to the
// engine as a null pointer. The result points into `text` and is valid only as long as that
// string.
const char16_t* TextOrNull(const Platform::HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

// A colour argument that must name a colour.
ColorRecord RequiredColor(tq_color* value) {
  // A record with tag 0 names no colour. It is refused here so that a setter can't write "no
  // colour" into an entry that calls for one.
  ColorRecord colour = Helpers::ColorRecordFromWinRT(value);
  if (colour.tag == 0) ThrowEngineError(ErrorInvalidParam);
  return colour;
}

// The view's dictionary, for the names the engine settings refuse to write.
Engine::IDictionary* ViewDict(Engine::I3DView* view) {
  // Raises instead of returning null, so callers may use the result without a test.
  Engine::IDictionary* dictionary = Engine::ViewDictionary(view);
  if (!dictionary) ThrowEngineError(ErrorInvalidUse);
  return dictionary;
}

// Writes an empty "Subtype" name into the view's `key` dictionary (made when missing): a value
// past the table's names reads back as none.
void WriteEmptySubtype(Engine::I3DView* view, const char* key) {
  // Goes to the view's dictionary directly, past the setting interfaces of the engine. In a
  // setting dictionary that exists already only "Subtype" is replaced; its other entries stay.
  Engine::IDictionary* dictionary = ViewDict(view);
  Engine::IDictionary* setting = dictionary->GetDictionary(key);
  if (!setting) {
    // The new dictionary comes from the factory of the view's own dictionary, so that it belongs
    // to the same document, and is entered under `key` before anything is written to it.
    setting = dictionary->GetObjectFactory()->CreateDictionary(nullptr, false);
    dictionary->Set(key, setting);
  }
  setting->Set("Subtype", setting->GetObjectFactory()->CreateName("", true, false));
}

}  // namespace

namespace Impl {

// The document and the holder get separate anchors, because either can go stale without the other:
// the content may be replaced, or just the annotation removed.
CMediaPart::CMediaPart(const MediaOwner& owner)
    : m_anchor(owner.doc), m_holder(owner.holder), m_doc(owner.doc) {}

// Checks the holder itself but leaves the document to the caller, who must call Check on the
// anchor returned. A part without a holder skips the first test and depends on its document alone.
const CAnchor& CMediaPart::GetAnchor() const {
  if (m_holder.GetOwner()) m_holder.Check();
  return m_anchor;
}

}  // namespace Impl

// Makes a new public object on every call, so asking twice for the same view gives two objects
// over one engine view. Null passes through, which lets callers hand in an engine result untested.
Platform::CRuntimePtr<C3DView> Make3DView(ISmartPtr<Engine::I3DView> view, const Impl::MediaOwner& owner) {
  if (!view) return nullptr;
  return C3DView::FromImpl(std::make_unique<Impl::C3DViewObject>(std::move(view), owner));
}

// For engine calls that return the view as a plain reference object. Anything that is not an
// I3DView gives null, the same as a missing view.
Platform::CRuntimePtr<C3DView> Make3DView(ISmartPtr<IRefObject> view, const Impl::MediaOwner& owner) {
  return Make3DView(Cast<Engine::I3DView>(view), owner);
}

// An object that is not an I3DScene gives null rather than an error, because the cast result is
// what is tested.
Platform::CRuntimePtr<C3DScene> Make3DScene(ISmartPtr<IRefObject> scene, const Impl::MediaOwner& owner) {
  ISmartPtr<Engine::I3DScene> engine = Cast<Engine::I3DScene>(scene);
  if (!engine) return nullptr;
  return C3DScene::FromImpl(std::make_unique<Impl::C3DSceneObject>(std::move(engine), owner));
}

// Null stays null, and each caller decides what that means: PutDefaultView and RemoveView refuse
// it, while GetNextView passes it on to the engine.
Engine::I3DView* Engine3DViewOf(C3DView* view) {
  Impl::C3DViewObject* impl = EngineOf(view);
  return impl ? impl->GetEngineView() : nullptr;
}

namespace Impl {

namespace {

// The common path from an engine part to its public object. `Public` and `Object` have to be named
// by the caller, `E` follows from the argument, and `Object` must have a constructor taking the
// engine pointer and the owner. Null is turned away before `Object` is built, since the
// constructors raise on it.
template <class Public, class Object, class E>
Platform::CRuntimePtr<Public> MakePart(ISmartPtr<E> engine, const MediaOwner& owner) {
  if (!engine) return nullptr;
  return Public::FromImpl(std::make_unique<Object>(std::move(engine), owner));
}

// Null for null, so that GetNextMeasure can pass on a null `after`; RemoveMeasure tests for it and
// raises.
Engine::I3DMeasure* EngineMeasureOf(C3DMeasure* measure) {
  C3DMeasureObject* impl = EngineOf(measure);
  return impl ? impl->GetEngineMeasure() : nullptr;
}

// The same for the classes built on C3DHandleObject, cross sections and nodes. The return type is
// deduced from GetEngineObject, so one template serves both.
template <class Public>
auto* PartEngineOf(Public* object) {
  auto* impl = EngineOf(object);
  return impl ? impl->GetEngineObject() : nullptr;
}

}  // namespace

// 3D annotations

MediaOwner C3DArtworkObject::Owner() const { return {GetDoc(), GetAnnot()}; }

// The view gets this annotation as its holder, so it goes stale when the annotation is removed.
Platform::CRuntimePtr<C3DView> C3DArtworkObject::GetDefaultView() {
  return Make3DView(As<Engine::I3DArtwork>()->GetView(), Owner());
}

// Null can't be used to clear the default view: it raises before the artwork is touched.
void C3DArtworkObject::PutDefaultView(C3DView* value) {
  Engine::I3DView* view = Engine3DViewOf(value);
  if (!view) ThrowEngineError(ErrorInvalidParam);
  As<Engine::I3DArtwork>()->SetView(view);
}

bool C3DArtworkObject::GetIsInteractive() { return As<Engine::I3DArtwork>()->GetInteractive(); }

void C3DArtworkObject::PutIsInteractive(bool value) {
  Engine::I3DArtwork* artwork = As<Engine::I3DArtwork>();
  // Writes only on a change, so assigning the value already in force makes no call that could
  // alter the annotation.
  if (artwork->GetInteractive() != value) artwork->SetInteractive(value);
}

Platform::CRuntimePtr<C3DScene> C3DArtworkObject::GetScene(bool create) {
  return Make3DScene(As<Engine::I3DArtwork>()->GetScene(create), Owner());
}

// The engine hands the shared scene back as a plain reference object, hence the cast. A null or an
// object of another class ends as null in MakePart.
Platform::CRuntimePtr<C3DSharedScene> C3DArtworkObject::GetSharedScene(bool create) {
  ISmartPtr<Engine::I3DSharedScene> shared =
      Cast<Engine::I3DSharedScene>(As<Engine::I3DArtwork>()->GetSharedScene(create));
  return MakePart<C3DSharedScene, C3DSharedSceneObject>(std::move(shared), Owner());
}

Platform::CRuntimePtr<C3DActOptions> C3DArtworkObject::GetActivationOptions(bool create) {
  return MakePart<C3DActOptions, C3DActOptionsObject>(As<Engine::I3DArtwork>()->GetActivationOptions(create),
                                                      Owner());
}

Graphics::tq_rect C3DArtworkObject::GetViewBox() {
  ::TQ::tq_rect box;
  // When the engine reports no view box, `box` is not read and the caller gets a rectangle of
  // zeros. That result looks the same as a stored box of all zeros.
  if (!As<Engine::I3DArtwork>()->GetViewBox(box)) return Graphics::tq_rect{};
  return Graphics::FromEngine(box);
}

void C3DArtworkObject::PutViewBox(const Graphics::tq_rect& value) {
  As<Engine::I3DArtwork>()->SetViewBox(Graphics::ToEngine(value));
}

// Activation options

C3DActOptionsObject::C3DActOptionsObject(ISmartPtr<Engine::I3DActOptions> options, const MediaOwner& owner)
    : CMediaPart(owner), m_options(std::move(options)) {
  // Tests the member and not the parameter, which is empty after the move. MakePart has already
  // filtered null, so this guards objects that are constructed directly.
  if (!m_options) ThrowEngineError(ErrorInvalidParam);
}
C3DActOptionsObject::~C3DActOptionsObject() = default;

// This and the accessors below hand codes and flags straight to the engine in both directions. No
// range is checked here, so what an unknown code does is up to the engine.
int32_t C3DActOptionsObject::GetActivation() { return m_options->GetActivationMode(); }
void C3DActOptionsObject::PutActivation(int32_t value) { m_options->SetActivationMode(value); }
int32_t C3DActOptionsObject::GetDeactivation() { return m_options->GetDeactivationMode(); }
void C3DActOptionsObject::PutDeactivation(int32_t value) { m_options->SetDeactivationMode(value); }
int32_t C3DActOptionsObject::GetActivationState() { return m_options->GetActivationState(); }
void C3DActOptionsObject::PutActivationState(int32_t value) { m_options->SetActivationState(value); }
int32_t C3DActOptionsObject::GetDeactivationState() { return m_options->GetDeactivationState(); }
void C3DActOptionsObject::PutDeactivationState(int32_t value) { m_options->SetDeactivationState(value); }
bool C3DActOptionsObject::GetShowToolbar() { return m_options->GetToolbar(); }
void C3DActOptionsObject::PutShowToolbar(bool value) { m_options->SetToolbar(value); }
bool C3DActOptionsObject::GetShowNavigationPane() { return m_options->GetNavigationPane(); }
void C3DActOptionsObject::PutShowNavigationPane(bool value) { m_options->SetNavigationPane(value); }
// The engine keeps a style code, the public property just a flag: 0 reads as false and every other
// code as true. Writing true stores 1, so with a style of 2, reading the flag and writing it back
// changes the code to 1.
bool C3DActOptionsObject::GetIsEmbedded() { return m_options->GetStyle() != 0; }
void C3DActOptionsObject::PutIsEmbedded(bool value) { m_options->SetStyle(value ? 1 : 0); }
bool C3DActOptionsObject::GetIsTransparent() { return m_options->GetTransparent(); }
void C3DActOptionsObject::PutIsTransparent(bool value) { m_options->SetTransparent(value); }

// Null when there is no window dictionary. Otherwise the dictionary itself is exposed as raw
// properties and not a copy of its values.
Platform::CRuntimePtr<RawProps> C3DActOptionsObject::GetWindow() {
  Engine::IDictionary* window = m_options->GetWindow();
  if (!window) return nullptr;
  // Adopt takes over the reference that `new` creates, so none is left over. The raw properties
  // are given the document but not the annotation as holder.
  return MakeRawProps(
      ISmartPtr<Engine::IRawProps>::Adopt(new Engine::CDictRawProps<Engine::IRawProps>(window)), GetDoc());
}

// Scenes

C3DSceneObject::C3DSceneObject(ISmartPtr<Engine::I3DScene> scene, const MediaOwner& owner)
    : CMediaPart(owner), m_scene(std::move(scene)) {
  if (!m_scene) ThrowEngineError(ErrorInvalidParam);
}
C3DSceneObject::~C3DSceneObject() = default;

Platform::CRuntimePtr<C3DView> C3DSceneObject::GetDefaultView() {
  return Make3DView(m_scene->GetDefaultView(), GetOwner());
}

// A view is required, as with the artwork's default view; null raises and the scene keeps the one
// it has.
void C3DSceneObject::PutDefaultView(C3DView* value) {
  Engine::I3DView* view = Engine3DViewOf(value);
  if (!view) ThrowEngineError(ErrorInvalidParam);
  m_scene->SetDefaultView(view);
}

Platform::HString C3DSceneObject::GetOnInstantiate() {
  return Helpers::PlatformStringFromStr(m_scene->GetOnInstantiate());
}

void C3DSceneObject::PutOnInstantiate(const Platform::HString& value) {
  // Assigning an empty string passes null to the engine, not an empty script.
  m_scene->SetOnInstantiate(TextOrNull(value));
}

int32_t C3DSceneObject::GetFormat() { return m_scene->GetSceneType(); }
void C3DSceneObject::PutFormat(int32_t value) { m_scene->SetSceneType(value); }

// Copies the scene data into a new memory stream, so the caller reads from a stream of its own and
// moving its position does not affect the scene.
Platform::CRuntimePtr<SequentialStream> C3DSceneObject::GetData() {
  ISmartPtr<ISmartStream> memory = CApp::Instance()->GetFactory()->CreateMemoryStream();
  if (!memory) ThrowEngineError(ErrorOutOfMemory);
  m_scene->ReadData(memory.Get());
  // ReadData leaves the position behind the data it wrote; without rewinding, the caller's first
  // read would find the end of the stream.
  memory->Rewind();
  return SequentialStream::Create(ISmartPtr<IStream>(memory.Get()));
}

void C3DSceneObject::SetData(SequentialStream* stream) {
  // The order matters: each test depends on the one before it, and a null `stream` must be caught
  // before any call on it.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  IStream* engine = stream->GetEngineStream();
  // Stores the data from the beginning, wherever the caller had left the position. A stream read
  // halfway is still written whole.
  engine->Rewind();
  m_scene->WriteData(engine);
}

// A null `after` is allowed here and reaches the engine as null, unlike in RemoveView. The result
// is a new public object, so compare views by their engine object and not by the wrapper.
Platform::CRuntimePtr<C3DView> C3DSceneObject::GetNextView(C3DView* after) {
  return Make3DView(m_scene->GetNextView(Engine3DViewOf(after)), GetOwner());
}

Platform::CRuntimePtr<C3DView> C3DSceneObject::AddView() {
  return Make3DView(m_scene->AddView(), GetOwner());
}

void C3DSceneObject::RemoveView(C3DView* view) {
  Engine::I3DView* engine = Engine3DViewOf(view);
  // The engine takes null for every view; the public call names one.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_scene->RemoveView(engine);
}

// Shared scenes

C3DSharedSceneObject::C3DSharedSceneObject(ISmartPtr<Engine::I3DSharedScene> shared, const MediaOwner& owner)
    : CMediaPart(owner), m_shared(std::move(shared)) {
  if (!m_shared) ThrowEngineError(ErrorInvalidParam);
}
C3DSharedSceneObject::~C3DSharedSceneObject() = default;

// The scene shares the owner of the shared scene, so both go stale together when the annotation is
// removed.
Platform::CRuntimePtr<C3DScene> C3DSharedSceneObject::GetScene(bool create) {
  ISmartPtr<Engine::I3DScene> scene = m_shared->GetScene(create);
  return MakePart<C3DScene, C3DSceneObject>(std::move(scene), GetOwner());
}

// EngineOf checks the scene's own anchor first, so a stale scene raises before the shared scene is
// changed. Null is refused separately, since EngineOf lets it through.
void C3DSharedSceneObject::SetScene(C3DScene* scene) {
  C3DSceneObject* impl = EngineOf(scene);
  if (!impl) ThrowEngineError(ErrorInvalidParam);
  m_shared->SetScene(impl->GetEngineScene());
}

// Views

C3DViewObject::C3DViewObject(ISmartPtr<Engine::I3DView> view, const MediaOwner& owner)
    : CMediaPart(owner), m_view(std::move(view)) {
  if (!m_view) ThrowEngineError(ErrorInvalidParam);
}
C3DViewObject::~C3DViewObject() = default;

Platform::HString C3DViewObject::GetExternalName() {
  return Helpers::PlatformStringFromStr(m_view->GetExternalName());
}
void C3DViewObject::PutExternalName(const Platform::HString& value) {
  // The names can be replaced but not removed: an empty string, which is also what a null string
  // arrives as, raises. PutInternalName keeps the same rule.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_view->SetExternalName(value.Data());
}
Platform::HString C3DViewObject::GetInternalName() {
  return Helpers::PlatformStringFromStr(m_view->GetInternalName());
}
void C3DViewObject::PutInternalName(const Platform::HString& value) {
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_view->SetInternalName(value.Data());
}

// Returns either 12 values or an array of length 0 when the engine reports no matrix, so callers
// must test the length before they index.
Platform::ReceiveArray<double> C3DViewObject::GetCameraMatrix() {
  double matrix[12] = {};
  if (!m_view->GetCameraMatrix(matrix)) return Platform::ReceiveArray<double>(0);
  Platform::ReceiveArray<double> values(12);
  for (uint32_t i = 0; i < 12; ++i) values[i] = matrix[i];
  return values;
}

// The matrix must have exactly 12 values; 11 or 13 raise. All are checked and copied before the
// engine is called, so a NaN at index 11 raises with the view unchanged, not partly written.
void C3DViewObject::SetCameraMatrix(Platform::PassArray<double> matrix) {
  if (matrix.size() != 12) ThrowEngineError(ErrorInvalidParam);
  double values[12];
  for (uint32_t i = 0; i < 12; ++i) {
    if (!std::isfinite(matrix[i])) ThrowEngineError(ErrorInvalidParam);
    values[i] = matrix[i];
  }
  m_view->SetCameraMatrix(values);
}

bool C3DViewObject::GetCenterOfOrbit(double& distance) {
  // Gives the output a defined value before the engine call, whatever the engine does with it when
  // it returns false.
  distance = 0;
  return m_view->GetCenterOfOrbit(distance);
}

void C3DViewObject::SetCenterOfOrbit(double distance) {
  // NaN and the infinities are refused, since a PDF number can't represent them.
  if (!std::isfinite(distance)) ThrowEngineError(ErrorInvalidParam);
  m_view->SetCenterOfOrbit(distance, false);
}

Platform::CRuntimePtr<CompositeImage> C3DViewObject::GetOverlay() {
  ISmartPtr<IRefObject> overlay = m_view->GetOverlay();
  // `form` is a borrowed pointer that `overlay` keeps alive until the new smart pointer takes its
  // own reference. An overlay that is no composite image gives null.
  auto* form = dynamic_cast<Engine::ICompositeImage*>(overlay.Get());
  return form ? MakeCompositeImage(ISmartPtr<Engine::ICompositeImage>(form), GetDoc()) : nullptr;
}

void C3DViewObject::PutOverlay(CompositeImage* value) {
  // The engine image is cast to the reference type that SetOverlay takes. A dynamic_cast of null
  // gives null, so one test covers a missing image and a failed cast.
  auto* form = dynamic_cast<IRefObject*>(EngineImageOf(value));
  if (!form) ThrowEngineError(ErrorInvalidParam);
  m_view->SetOverlay(form);
}

// Never null, and the engine isn't asked here: the object just shares this view and fetches the
// background on each access. The render mode and lighting scheme below work the same way, so a
// setting object keeps its view alive.
Platform::CRuntimePtr<C3DBackground> C3DViewObject::GetBackground() {
  return C3DBackground::FromImpl(std::make_unique<C3DBackgroundObject>(m_view, GetOwner()));
}

Platform::CRuntimePtr<C3DRendering> C3DViewObject::GetRenderMode() {
  return C3DRendering::FromImpl(std::make_unique<C3DRenderingObject>(m_view, GetOwner()));
}

Platform::CRuntimePtr<C3DLightingScheme> C3DViewObject::GetLightingScheme() {
  return C3DLightingScheme::FromImpl(std::make_unique<C3DLightingObject>(m_view, GetOwner()));
}

// Null is valid for `after` and is passed on. An `after` that went stale raises in EngineOf before
// the engine looks for its successor.
Platform::CRuntimePtr<C3DMeasure> C3DViewObject::GetNextMeasure(C3DMeasure* after) {
  return MakePart<C3DMeasure, C3DMeasureObject>(m_view->GetNextMeasure(EngineMeasureOf(after)), GetOwner());
}

Platform::CRuntimePtr<C3DMeasure> C3DViewObject::AddMeasure() {
  return MakePart<C3DMeasure, C3DMeasureObject>(m_view->AddMeasure(), GetOwner());
}

void C3DViewObject::RemoveMeasure(C3DMeasure* measure) {
  Engine::I3DMeasure* engine = EngineMeasureOf(measure);
  // Null is an error for removal although GetNextMeasure accepts it. RemoveCrossSection and
  // RemoveNode follow the same rule.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_view->RemoveMeasure(engine);
}

Platform::CRuntimePtr<C3DCrossSection> C3DViewObject::GetNextCrossSection(C3DCrossSection* after) {
  // PartEngineOf returns null for a null `after`, so the engine receives either a checked section
  // or null.
  return MakePart<C3DCrossSection, C3DCrossSectionObject>(m_view->GetNextCrossSection(PartEngineOf(after)),
                                                          GetOwner());
}

Platform::CRuntimePtr<C3DCrossSection> C3DViewObject::AddCrossSection() {
  return MakePart<C3DCrossSection, C3DCrossSectionObject>(m_view->AddCrossSection(), GetOwner());
}

void C3DViewObject::RemoveCrossSection(C3DCrossSection* section) {
  Engine::I3DCrossSection* engine = PartEngineOf(section);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_view->RemoveCrossSection(engine);
}

Platform::CRuntimePtr<C3DNode> C3DViewObject::GetNextNode(C3DNode* after) {
  return MakePart<C3DNode, C3DNodeObject>(m_view->GetNextNode(PartEngineOf(after)), GetOwner());
}

Platform::CRuntimePtr<C3DNode> C3DViewObject::AddNode() {
  return MakePart<C3DNode, C3DNodeObject>(m_view->AddNode(), GetOwner());
}

void C3DViewObject::RemoveNode(C3DNode* node) {
  Engine::I3DNode* engine = PartEngineOf(node);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_view->RemoveNode(engine);
}

bool C3DViewObject::GetRestoreNodes() { return m_view->GetNodesRestore(); }
void C3DViewObject::PutRestoreNodes(bool value) { m_view->SetNodesRestore(value); }

// View settings

C3DViewSetting::C3DViewSetting(ISmartPtr<Engine::I3DView> view, const MediaOwner& owner)
    : CMediaPart(owner), m_view(std::move(view)) {
  if (!m_view) ThrowEngineError(ErrorInvalidParam);
}
C3DViewSetting::~C3DViewSetting() = default;

Platform::CRuntimePtr<tq_color> C3DBackgroundObject::GetColor() {
  return ColorOrNone(View()->GetBackground()->GetBackgroundColor());
}
// Null or a colour without a tag can't reset the background; RequiredColor raises before the
// setter runs.
void C3DBackgroundObject::PutColor(tq_color* value) {
  View()->GetBackground()->SetBackgroundColor(RequiredColor(value));
}
bool C3DBackgroundObject::GetEntireAnnotation() { return View()->GetBackground()->GetEntireAnnotation(); }
void C3DBackgroundObject::PutEntireAnnotation(bool value) {
  View()->GetBackground()->SetEntireAnnotation(value);
}

int32_t C3DRenderingObject::GetMode() { return View()->GetRendering()->GetRenderMode(); }

void C3DRenderingObject::PutMode(int32_t value) {
  // Render3DNone divides the codes. With None as N, N - 1 goes to the engine as a mode, N itself
  // and negative codes raise, and N + 1 writes an empty name. None is thus a value that can be
  // read but not assigned.
  if (value == Engine::Render3DNone || value < 0) ThrowEngineError(ErrorInvalidParam);
  if (value > Engine::Render3DNone) {
    // The code itself is not kept: every value above None leaves the same empty name. Returning
    // here matters, as the engine setter must not run after it.
    WriteEmptySubtype(View(), "RM");
    return;
  }
  View()->GetRendering()->SetRenderMode(value);
}

double C3DRenderingObject::GetOpacity() { return View()->GetRendering()->GetRenderOpacity(); }
void C3DRenderingObject::PutOpacity(double value) {
  // Only NaN is stopped here; it compares false with every bound, so a range test further on could
  // not catch it. Other values reach the engine as they are.
  if (std::isnan(value)) ThrowEngineError(ErrorInvalidParam);
  View()->GetRendering()->SetRenderOpacity(value);
}
double C3DRenderingObject::GetCreaseValue() { return View()->GetRendering()->GetCreaseValue(); }
void C3DRenderingObject::PutCreaseValue(double value) {
  // Stricter than the opacity: infinities raise as well as NaN.
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  View()->GetRendering()->SetCreaseValue(value);
}

Platform::CRuntimePtr<tq_color> C3DRenderingObject::GetAuxiliaryColor() {
  return ColorOrNone(View()->GetRendering()->GetAuxiliaryColor());
}
void C3DRenderingObject::PutAuxiliaryColor(tq_color* value) {
  View()->GetRendering()->SetAuxiliaryColor(RequiredColor(value));
}
Platform::CRuntimePtr<tq_color> C3DRenderingObject::GetFaceColor() {
  return ColorOrNone(View()->GetRendering()->GetFaceColor());
}
void C3DRenderingObject::PutFaceColor(tq_color* value) {
  View()->GetRendering()->SetFaceColor(RequiredColor(value));
}

int32_t C3DLightingObject::GetScheme() { return View()->GetLightingScheme()->GetScheme(); }

void C3DLightingObject::PutScheme(int32_t value) {
  // The same three ranges as in PutMode, with Lighting3DNone as the dividing code and "LS" as the
  // dictionary entry.
  if (value == Engine::Lighting3DNone || value < 0) ThrowEngineError(ErrorInvalidParam);
  if (value > Engine::Lighting3DNone) {
    WriteEmptySubtype(View(), "LS");
    return;
  }
  View()->GetLightingScheme()->SetScheme(value);
}

// Measurements, cross sections and nodes

C3DMeasureObject::C3DMeasureObject(ISmartPtr<Engine::I3DMeasure> measure, const MediaOwner& owner)
    : CMediaPart(owner), m_measure(std::move(measure)) {
  if (!m_measure) ThrowEngineError(ErrorInvalidParam);
}
C3DMeasureObject::~C3DMeasureObject() = default;

int32_t C3DMeasureObject::GetMeasureType() { return m_measure->GetMeasureType(); }
void C3DMeasureObject::PutMeasureType(int32_t value) { m_measure->SetMeasureType(value); }
Platform::HString C3DMeasureObject::GetTextLabel() {
  return Helpers::PlatformStringFromStr(m_measure->GetMeasureText());
}
void C3DMeasureObject::PutTextLabel(const Platform::HString& value) {
  // An empty label goes to the engine as null, unlike the view names, where empty raises.
  m_measure->SetMeasureText(TextOrNull(value));
}

// The members of this template are defined here and not in a header, so they exist only for the
// types instantiated below.
template <class E>
C3DHandleObject<E>::C3DHandleObject(ISmartPtr<E> object, const MediaOwner& owner)
    : CMediaPart(owner), m_object(std::move(object)) {
  if (!m_object) ThrowEngineError(ErrorInvalidParam);
}
template <class E>
C3DHandleObject<E>::~C3DHandleObject() = default;

// Using C3DHandleObject with a further engine type needs a line here too; otherwise its
// constructor and destructor are undefined at link time.
template class C3DHandleObject<Engine::I3DCrossSection>;
template class C3DHandleObject<Engine::I3DNode>;

// Samples

namespace {

// A 3D annotation with a scene and one view, on the one page of a new document.
struct Sample3D {
  // Members are destroyed in reverse order, so the view, scene and annotation let go before the
  // document does.
  ISmartPtr<Engine::CDoc> doc;
  ISmartPtr<Engine::IAnnot> annot;
  ISmartPtr<Engine::I3DScene> scene;
  ISmartPtr<Engine::I3DView> view;

  // Holds plain pointers, so the owner must be turned into a part while the sample is still alive.
  // The part's anchors then keep what they need after the sample is gone.
  MediaOwner Owner() const { return {doc.Get(), annot.Get()}; }
};

Sample3D NewSample3D() {
  Sample3D sample;
  sample.doc = Engine::CDoc::CreateNew();
  ISmartPtr<Engine::IPageEx> page = sample.doc->GetPages()->AddNewPage();
  // GetAnnots hands over a reference that the caller must release, hence Adopt; a plain smart
  // pointer would add a second one and leak.
  ISmartPtr<Engine::IAnnotsEx> annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots());
  sample.annot = annots->CreateAnnot(Engine::AnnotKind3D, nullptr);
  // Borrowed from `sample.annot`, which keeps the object alive, so no reference is added.
  auto* artwork = dynamic_cast<Engine::I3DArtwork*>(sample.annot.Get());
  // Passing true makes the scene, which a new annotation does not have yet; the view on the next
  // line is added to it.
  sample.scene = Cast<Engine::I3DScene>(artwork->GetScene(true));
  sample.view = sample.scene->AddView();
  return sample;
}

}  // namespace

Platform::CRuntimePtr<C3DActOptions> SampleC3DActOptions() {
  Sample3D sample = NewSample3D();
  // The options belong to the annotation and not to the scene, so they are reached through the
  // artwork again.
  auto* artwork = dynamic_cast<Engine::I3DArtwork*>(sample.annot.Get());
  return MakePart<C3DActOptions, C3DActOptionsObject>(artwork->GetActivationOptions(true), sample.Owner());
}

Platform::CRuntimePtr<C3DScene> SampleC3DScene() {
  Sample3D sample = NewSample3D();
  return MakePart<C3DScene, C3DSceneObject>(sample.scene, sample.Owner());
}

// Builds its own annotation instead of calling NewSample3D, which would also add a scene of its
// own and a view.
Platform::CRuntimePtr<C3DSharedScene> SampleC3DSharedScene() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  ISmartPtr<Engine::IPageEx> page = doc->GetPages()->AddNewPage();
  ISmartPtr<Engine::IAnnotsEx> annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots());
  ISmartPtr<Engine::IAnnot> annot = annots->CreateAnnot(Engine::AnnotKind3D, nullptr);
  auto* artwork = dynamic_cast<Engine::I3DArtwork*>(annot.Get());
  return MakePart<C3DSharedScene, C3DSharedSceneObject>(
      Cast<Engine::I3DSharedScene>(artwork->GetSharedScene(true)), MediaOwner{doc.Get(), annot.Get()});
}

Platform::CRuntimePtr<C3DView> SampleC3DView() {
  Sample3D sample = NewSample3D();
  return Make3DView(sample.view, sample.Owner());
}

// Built directly, since MakePart derives the engine type from a part and a view setting has only
// its view. The render mode and lighting samples do the same.
Platform::CRuntimePtr<C3DBackground> SampleC3DBackground() {
  Sample3D sample = NewSample3D();
  return C3DBackground::FromImpl(std::make_unique<C3DBackgroundObject>(sample.view, sample.Owner()));
}

Platform::CRuntimePtr<C3DRendering> SampleC3DRendering() {
  Sample3D sample = NewSample3D();
  return C3DRendering::FromImpl(std::make_unique<C3DRenderingObject>(sample.view, sample.Owner()));
}

Platform::CRuntimePtr<C3DLightingScheme> SampleC3DLightingScheme() {
  Sample3D sample = NewSample3D();
  return C3DLightingScheme::FromImpl(std::make_unique<C3DLightingObject>(sample.view, sample.Owner()));
}

// The measurement is added to the sample's view first, so the object stands over an entry that is
// really in the document. The cross section and node samples follow the same steps.
Platform::CRuntimePtr<C3DMeasure> SampleC3DMeasure() {
  Sample3D sample = NewSample3D();
  return MakePart<C3DMeasure, C3DMeasureObject>(sample.view->AddMeasure(), sample.Owner());
}

Platform::CRuntimePtr<C3DCrossSection> SampleC3DCrossSection() {
  Sample3D sample = NewSample3D();
  return MakePart<C3DCrossSection, C3DCrossSectionObject>(sample.view->AddCrossSection(), sample.Owner());
}

Platform::CRuntimePtr<C3DNode> SampleC3DNode() {
  Sample3D sample = NewSample3D();
  return MakePart<C3DNode, C3DNodeObject>(sample.view->AddNode(), sample.Owner());
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
