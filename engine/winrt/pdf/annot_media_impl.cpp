/*
 * Puts sound, movie, screen and rich media annotations of the engine behind the objects the app
 * uses. Annotation methods fetch their engine interface anew on each call, while the parts of a
 * rich media annotation hold a smart pointer to their engine part and a MediaOwner, the document
 * and annotation they belong to. The parts form a chain in which the annotation gives content,
 * content gives scenes and scenes give files, and the owner is handed on at each step. A scene or
 * file that the app passes back goes through ImplOf, which checks its anchor before its engine
 * object is used. The samples at the end build such a chain in a new document.
 */
#include "engine/winrt/pdf/annot_media_impl.h"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/rich_media.h"
#include "engine/media/pdf/scene_3d.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/annotations/classes/three_d.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/annot_design_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/pdf/media_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/pdf/action_rendition.h"
#include "tq/uwp/pdf/annot_design.h"
#include "tq/uwp/pdf/c3_d_view.h"
#include "tq/uwp/pdf/file_ref.h"
#include "tq/uwp/pdf/i_image_object.h"
#include "tq/uwp/pdf/i_media_rendition.h"
#include "tq/uwp/pdf/ipdf_action.h"
#include "tq/uwp/pdf/raw_props.h"
#include "tq/uwp/pdf/rich_media_content.h"
#include "tq/uwp/pdf/rich_media_file.h"
#include "tq/uwp/pdf/rich_media_present.h"
#include "tq/uwp/pdf/rich_media_scene.h"
#include "tq/uwp/pdf/sound_stream.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

namespace {

// An empty string becomes a null pointer, so the engine can tell no text from text. Otherwise the
// pointer belongs to `text` and is good only while that string lives; the callers use it within
// the one call.
const char16_t* TextOrNull(const Platform::HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

// The engine stream of a stream argument, rewound; null or busy raises ErrorInvalidParam.
IStream* ReadyStream(SequentialStream* stream) {
  // The tests run from left to right, since the later ones are calls on the stream object.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  IStream* engine = stream->GetEngineStream();
  // Both wave calls start at the beginning of the stream, so the position the app left it at is
  // lost, even if the engine call then fails.
  engine->Rewind();
  return engine;
}

// Builds an app object in two layers: `Object` is the implementation holding the engine part,
// `Public` is the class the app sees, and the engine type `E` is deduced from the argument. Null
// is answered here because the part constructors raise ErrorInvalidParam for it; a lookup that
// finds nothing therefore gives null and not an error.
template <class Public, class Object, class E>
Platform::CRuntimePtr<Public> MakePart(ISmartPtr<E> engine, const Impl::MediaOwner& owner) {
  if (!engine) return nullptr;
  return Public::FromImpl(std::make_unique<Object>(std::move(engine), owner));
}

// Some engine getters return a plain IRefObject, and this narrows it to the interface needed. It
// gives null both for null and for an object of another type, and MakePart passes that null on.
// The source pointer keeps its own reference.
template <class T>
ISmartPtr<T> Cast(const ISmartPtr<IRefObject>& object) {
  return ISmartPtr<T>(dynamic_cast<T*>(object.Get()));
}

// Null stays null and the caller decides what it means: methods that need an object raise
// ErrorInvalidParam, while the GetNext methods take it as no previous item.
template <class Public>
typename Public::Implementation* ImplOf(Public* object) {
  if (!object) return nullptr;
  auto* impl = object->GetImplementation();
  // This has to come before the implementation is returned, because callers take the engine
  // pointer out of it at once. No result is read, so an object gone stale can stop the call only
  // by an exception from Check.
  impl->GetAnchor().Check();
  return impl;
}

Platform::CRuntimePtr<RawProps> DictionaryProps(Engine::IDictionary* dictionary, Engine::CDoc* doc) {
  if (!dictionary) return nullptr;
  // The new property view starts with this function as its only holder, so Adopt takes it over and
  // it is then moved into the app object.
  return MakeRawProps(
      ISmartPtr<Engine::IRawProps>::Adopt(new Engine::CDictRawProps<Engine::IRawProps>(dictionary)), doc);
}

Platform::CRuntimePtr<FileRef> FileOf(ISmartPtr<Engine::CFileRef> file, Engine::CDoc* doc) {
  // Goes from the engine's file class to the interface MakeFileRef expects. The second smart
  // pointer shares the same object, and `file` holds it until the call is over.
  return MakeFileRef(ISmartPtr<Engine::IFileRef>(file.Get()), doc);
}

}  // namespace

namespace Impl {

// Sounds

Platform::CRuntimePtr<SoundStream> CSoundObject::GetStream() {
  // The stream object gets the annotation as well as the document as its owner, as the other media
  // parts do.
  return MakeSoundStream(As<Engine::ISound>()->GetSound(), MediaOwner{GetDoc(), GetAnnot()});
}
int32_t CSoundObject::GetIcon() { return As<Engine::ISound>()->GetIconKind(); }
void CSoundObject::PutIcon(int32_t value) { As<Engine::ISound>()->SetIconKind(value); }
Platform::HString CSoundObject::GetIconName() {
  return Helpers::PlatformStringFromStr(As<Engine::ISound>()->GetIconName());
}
void CSoundObject::PutIconName(const Platform::HString& value) {
  // An empty icon name is refused, unlike an empty movie or screen title, which is passed on as
  // null.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  As<Engine::ISound>()->SetIconName(value.Data());
}
// The icon setters above do not call this, so the app asks for the new appearance itself once the
// icon is chosen.
void CSoundObject::UpdateAppearance() { As<Engine::ISound>()->SetIconAppearance(); }
void CSoundObject::ExportWave(SequentialStream* stream) {
  As<Engine::ISound>()->ExportWave(ReadyStream(stream));
}
void CSoundObject::ImportWave(SequentialStream* stream) {
  // ReadyStream runs before ImportWave is entered, so an unusable stream raises its error while
  // the sound is still unchanged.
  As<Engine::ISound>()->ImportWave(ReadyStream(stream));
}

// Movies

Platform::HString CMovieObject::GetTitle() {
  return Helpers::PlatformStringFromStr(As<Engine::IMovie>()->GetTitle());
}
void CMovieObject::PutTitle(const Platform::HString& value) {
  As<Engine::IMovie>()->SetTitle(TextOrNull(value));
}
int32_t CMovieObject::GetAspectWidth() { return As<Engine::IMovie>()->GetAspectWidth(); }
void CMovieObject::PutAspectWidth(int32_t value) { As<Engine::IMovie>()->SetAspectWidth(value); }
int32_t CMovieObject::GetAspectHeight() { return As<Engine::IMovie>()->GetAspectHeight(); }
void CMovieObject::PutAspectHeight(int32_t value) { As<Engine::IMovie>()->SetAspectHeight(value); }
int32_t CMovieObject::GetRotation() { return As<Engine::IMovie>()->GetRotate(); }
void CMovieObject::PutRotation(int32_t value) {
  Engine::IMovie* movie = As<Engine::IMovie>();
  // An equal value is not written: with a rotation of 90, putting 90 makes no engine call and
  // putting 180 does.
  if (movie->GetRotate() != value) movie->SetRotate(value);
}
Platform::CRuntimePtr<FileRef> CMovieObject::GetFile() {
  return MakeFileRef(As<Engine::IMovie>()->GetFile(), GetDoc());
}
void CMovieObject::PutFile(FileRef* value) {
  Engine::IFileRef* file = EngineFileOf(value);
  if (!file) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IMovie>()->SetFile(file);
}

Platform::CRuntimePtr<IImageObject> CMovieObject::GetPoster() {
  bool flag = false;
  // GetPoster reports two things, the form it returns and a flag. Only the form matters here;
  // GetPosterFromFile reads the flag.
  ISmartPtr<Engine::IXOForm> poster = As<Engine::IMovie>()->GetPoster(flag);
  if (!poster) return nullptr;
  return MakeImageObject(ISmartPtr<Engine::IImageObject>(poster.Get()), GetDoc());
}

void CMovieObject::PutPoster(IImageObject* value) {
  Engine::IMovie* movie = As<Engine::IMovie>();
  if (!value) {
    // Null clears both the form and the flag, so GetPosterFromFile then has no poster source to
    // report.
    movie->SetPoster(nullptr, false);
    return;
  }
  // Only an image whose engine object is a form can be a poster. Other images, and an object
  // without an engine image, both come out of the cast as null and raise ErrorInvalidParam.
  auto* form = dynamic_cast<Engine::IXOForm*>(EngineImageOf(value));
  if (!form) ThrowEngineError(ErrorInvalidParam);
  movie->SetPoster(form, true);
}

bool CMovieObject::GetPosterFromFile() {
  bool flag = false;
  ISmartPtr<Engine::IXOForm> poster = As<Engine::IMovie>()->GetPoster(flag);
  // A form wins over the flag. With a form the answer is false whatever the flag says; without one
  // it is the flag itself.
  return !poster && flag;
}

// The form is null for either value, so a poster set by PutPoster is not carried over. Putting
// false makes the same engine call as PutPoster with null.
void CMovieObject::PutPosterFromFile(bool value) { As<Engine::IMovie>()->SetPoster(nullptr, value); }
int32_t CMovieObject::GetPlayMode() { return As<Engine::IMovie>()->GetPlayMode(); }
void CMovieObject::PutPlayMode(int32_t value) {
  Engine::IMovie* movie = As<Engine::IMovie>();
  if (movie->GetPlayMode() != value) movie->SetPlayMode(value);
}

// Screens

MediaOwner CScreenObject::Owner() const { return {GetDoc(), GetAnnot()}; }

Platform::HString CScreenObject::GetTitle() {
  return Helpers::PlatformStringFromStr(As<Engine::IScreen>()->GetTitle());
}
void CScreenObject::PutTitle(const Platform::HString& value) {
  As<Engine::IScreen>()->SetTitle(TextOrNull(value));
}

Platform::CRuntimePtr<AnnotDesign> CScreenObject::GetDesign() {
  Engine::IScreen* screen = As<Engine::IScreen>();
  // The design is requested from the engine on each call. Without one the app gets null and no
  // settings object is built.
  ISmartPtr<Engine::CAnnotDesign> design = screen->CreateDesign();
  if (!design) return nullptr;
  return MakeAnnotDesign(ISmartPtr<Engine::IAnnotDesignEx>(design.Get()), screen, GetDoc());
}

Platform::CRuntimePtr<IMediaRendition> CScreenObject::GetRendition() {
  return WrapRendition(As<Engine::IScreen>()->GetRendition(), Owner());
}

// With `create` the engine is asked to make a missing action, so the call may change the document.
// Without it a missing action is possible and the result can be null.
Platform::CRuntimePtr<ActionRendition> CScreenObject::GetRenditionAction(bool create) {
  ISmartPtr<Engine::IPDFAction> action =
      Cast<Engine::IPDFAction>(As<Engine::IScreen>()->GetRenditionAction(create));
  Platform::CRuntimePtr<IPDFAction> wrapped = WrapAction(std::move(action), GetDoc());
  // WrapAction returns the general action type. An action of another kind fails this cast and
  // gives null, not an error. `wrapped` holds the object until the returned pointer exists.
  return Platform::CRuntimePtr<ActionRendition>(dynamic_cast<ActionRendition*>(wrapped.Get()));
}

// The argument has no name and no effect, as the engine call takes none.
void CScreenObject::UpdateAppearance(int32_t) { As<Engine::IScreen>()->UpdateAppearance(); }

// Rich media

MediaOwner CRichMediaObject::Owner() const { return {GetDoc(), GetAnnot()}; }

int32_t CRichMediaObject::GetActivation() { return As<Engine::IRichMedia>()->GetActivationCondition(); }
void CRichMediaObject::PutActivation(int32_t value) {
  Engine::IRichMedia* media = As<Engine::IRichMedia>();
  // The engine is called only for a real change, so writing back what was read leaves the document
  // alone. The deactivation and animation setters follow the same rule.
  if (media->GetActivationCondition() != value) media->SetActivationCondition(value);
}
int32_t CRichMediaObject::GetDeactivation() { return As<Engine::IRichMedia>()->GetDeactivationCondition(); }
void CRichMediaObject::PutDeactivation(int32_t value) {
  Engine::IRichMedia* media = As<Engine::IRichMedia>();
  if (media->GetDeactivationCondition() != value) media->SetDeactivationCondition(value);
}
int32_t CRichMediaObject::GetAnimation() { return As<Engine::IRichMedia>()->GetAnimationStyle(); }
void CRichMediaObject::PutAnimation(int32_t value) {
  // Tested before the comparison below, so 0 is an error even when the current style reads as 0.
  if (value == 0) ThrowEngineError(ErrorInvalidParam);
  Engine::IRichMedia* media = As<Engine::IRichMedia>();
  if (media->GetAnimationStyle() != value) media->SetAnimationStyle(value);
}
int32_t CRichMediaObject::GetPlayCount() { return As<Engine::IRichMedia>()->GetPlayCount(); }
void CRichMediaObject::PutPlayCount(int32_t value) { As<Engine::IRichMedia>()->SetPlayCount(value); }
double CRichMediaObject::GetSpeed() { return As<Engine::IRichMedia>()->GetSpeed(); }
void CRichMediaObject::PutSpeed(double value) {
  // NaN and both infinities are refused here. Zero and negative speeds are finite and go on to the
  // engine.
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IRichMedia>()->SetSpeed(value);
}

Platform::CRuntimePtr<C3DView> CRichMediaObject::GetView() {
  return Make3DView(As<Engine::IRichMedia>()->GetView(), Owner());
}
void CRichMediaObject::PutView(C3DView* value) {
  Engine::I3DView* view = Engine3DViewOf(value);
  if (!view) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IRichMedia>()->SetView(view);
}

Platform::CRuntimePtr<RichMediaScene> CRichMediaObject::GetConfiguration() {
  // The engine hands the configuration out as a plain object, hence the Cast. If there is none, or
  // it is not a scene, the result is null.
  return MakePart<RichMediaScene, CRichMediaSceneObject>(
      Cast<Engine::IRichMediaScene>(As<Engine::IRichMedia>()->GetConfiguration()), Owner());
}
void CRichMediaObject::PutConfiguration(RichMediaScene* value) {
  // The scene's anchor is checked inside ImplOf, before GetEngineScene is called on it. Null
  // passes through ImplOf and is refused on the next line.
  CRichMediaSceneObject* scene = ImplOf(value);
  if (!scene) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IRichMedia>()->SetConfiguration(scene->GetEngineScene());
}

// With `create` false this is a plain lookup that may give null; with true the engine is asked to
// make missing content. GetPresentation works the same way.
Platform::CRuntimePtr<RichMediaContent> CRichMediaObject::GetContent(bool create) {
  return MakePart<RichMediaContent, CRichMediaContentObject>(
      Cast<Engine::IRichMediaContent>(As<Engine::IRichMedia>()->GetContent(create)), Owner());
}
Platform::CRuntimePtr<RichMediaPresent> CRichMediaObject::GetPresentation(bool create) {
  return MakePart<RichMediaPresent, CRichMediaPresentObject>(
      As<Engine::IRichMedia>()->GetPresentation(create), Owner());
}

void CRichMediaObject::ResetAppearance() {
  auto* object = dynamic_cast<Engine::IDocObject*>(As<Engine::IRichMedia>());
  Engine::IDictionary* annot = object ? object->GetDictionary() : nullptr;
  if (!annot) ThrowEngineError(ErrorInvalidUse);
  // The key is replaced, not removed: the annotation keeps an "AP" entry, but with a new
  // dictionary in which no appearance has been put. The old normal, rollover and down appearances
  // are no longer reached from it. The annotation's own factory makes the dictionary, so the two
  // come from the same source.
  annot->Set("AP", annot->GetObjectFactory()->CreateDictionary(nullptr, false));
}

CRichMediaContentObject::CRichMediaContentObject(ISmartPtr<Engine::IRichMediaContent> content,
                                                 const MediaOwner& owner)
    : CMediaPart(owner), m_content(std::move(content)) {
  // The test must look at the member, because the parameter has already been moved from. The
  // methods below use m_content without testing it and rely on this check.
  if (!m_content) ThrowEngineError(ErrorInvalidParam);
}
CRichMediaContentObject::~CRichMediaContentObject() = default;

int32_t CRichMediaContentObject::GetAssetCount() { return static_cast<int32_t>(m_content->GetAssetCount()); }
Platform::HString CRichMediaContentObject::GetAssetName(int32_t index) {
  // Without this test the cast would turn -1 into 4294967295. A negative index gives an empty name
  // instead of an error, and an index past the end is left to the engine.
  if (index < 0) return Platform::HString();
  return Helpers::PlatformStringFromStr(m_content->GetAssetName(static_cast<uint32_t>(index)));
}
Platform::CRuntimePtr<FileRef> CRichMediaContentObject::GetAsset(const Platform::HString& name) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return FileOf(m_content->GetAsset(name.Data()), GetDoc());
}
// The returned reference is how the app reaches the asset just added, and GetAsset looks it up
// again by the same name. Both refuse an empty name before the engine is called.
Platform::CRuntimePtr<FileRef> CRichMediaContentObject::AddAsset(const Platform::HString& name) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return FileOf(m_content->AddAsset(name.Data()), GetDoc());
}
void CRichMediaContentObject::RemoveAsset(const Platform::HString& name) {
  // An empty name is not refused here as it is in GetAsset and AddAsset, but handed on as null.
  m_content->RemoveAsset(TextOrNull(name));
}

Platform::CRuntimePtr<RichMediaScene> CRichMediaContentObject::GetNextConfiguration(RichMediaScene* after) {
  CRichMediaSceneObject* scene = ImplOf(after);
  // This is one step of a walk: null asks for the first scene, and each result is passed back as
  // `after` for the next. When the engine returns null, MakePart gives null and the walk is over.
  return MakePart<RichMediaScene, CRichMediaSceneObject>(
      m_content->GetNextConfiguration(scene ? scene->GetEngineScene() : nullptr), GetOwner());
}
Platform::CRuntimePtr<RichMediaScene> CRichMediaContentObject::AddConfiguration(int32_t kind) {
  if (kind == 0) ThrowEngineError(ErrorInvalidParam);
  return MakePart<RichMediaScene, CRichMediaSceneObject>(m_content->AddConfiguration(kind), GetOwner());
}
void CRichMediaContentObject::RemoveConfiguration(RichMediaScene* scene) {
  CRichMediaSceneObject* impl = ImplOf(scene);
  if (!impl) ThrowEngineError(ErrorInvalidParam);
  // Only the link from the content goes. The app's scene object keeps its own reference to the
  // engine scene, so that scene outlives the removal as long as the object does.
  m_content->RemoveConfiguration(impl->GetEngineScene());
}
Platform::CRuntimePtr<C3DView> CRichMediaContentObject::GetNextView(C3DView* after) {
  // Views are walked in the same way as scenes, but they have their own conversion functions in
  // place of ImplOf and MakePart.
  return Make3DView(m_content->GetNextView(Engine3DViewOf(after)), GetOwner());
}
Platform::CRuntimePtr<C3DView> CRichMediaContentObject::AddView() {
  return Make3DView(m_content->AddView(), GetOwner());
}
void CRichMediaContentObject::RemoveView(C3DView* view) {
  Engine::I3DView* engine = Engine3DViewOf(view);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_content->RemoveView(engine);
}

CRichMediaSceneObject::CRichMediaSceneObject(ISmartPtr<Engine::IRichMediaScene> scene,
                                             const MediaOwner& owner)
    : CMediaPart(owner), m_scene(std::move(scene)) {
  // As with the content, this lets the methods below use m_scene untested. MakePart filters null
  // out earlier, so a lookup without a result does not get this far.
  if (!m_scene) ThrowEngineError(ErrorInvalidParam);
}
CRichMediaSceneObject::~CRichMediaSceneObject() = default;

int32_t CRichMediaSceneObject::GetType() { return m_scene->GetKind(); }
Platform::CRuntimePtr<RichMediaFile> CRichMediaSceneObject::GetNextInstance(RichMediaFile* after) {
  CRichMediaFileObject* file = ImplOf(after);
  // Steps through the files of this scene as GetNextConfiguration steps through scenes. The new
  // object gets this scene's owner, so it is tied to the same document and annotation.
  return MakePart<RichMediaFile, CRichMediaFileObject>(
      m_scene->GetNextInstance(file ? file->GetEngineFile() : nullptr), GetOwner());
}
Platform::CRuntimePtr<RichMediaFile> CRichMediaSceneObject::AddInstance(int32_t kind,
                                                                        const Platform::HString& assetName) {
  // Either fault alone is enough: kind 3 with an empty name is refused, kind 3 with "clip.mp4"
  // goes to the engine.
  if (kind == 0 || assetName.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return MakePart<RichMediaFile, CRichMediaFileObject>(m_scene->AddInstance(kind, assetName.Data()),
                                                       GetOwner());
}
void CRichMediaSceneObject::RemoveInstance(RichMediaFile* instance) {
  CRichMediaFileObject* file = ImplOf(instance);
  if (!file) ThrowEngineError(ErrorInvalidParam);
  // The file object still holds its engine file after this, so the app may keep it although the
  // scene no longer lists it.
  m_scene->RemoveInstance(file->GetEngineFile());
}

CRichMediaFileObject::CRichMediaFileObject(ISmartPtr<Engine::IRichMediaFile> file, const MediaOwner& owner)
    : CMediaPart(owner), m_file(std::move(file)) {
  if (!m_file) ThrowEngineError(ErrorInvalidParam);
}
CRichMediaFileObject::~CRichMediaFileObject() = default;

int32_t CRichMediaFileObject::GetType() { return m_file->GetKind(); }
Platform::CRuntimePtr<FileRef> CRichMediaFileObject::GetAsset() {
  return FileOf(m_file->GetAsset(), GetDoc());
}
Platform::CRuntimePtr<RawProps> CRichMediaFileObject::GetParams(bool create) {
  // With `create` false there may be no parameters, and the test below then gives null without
  // calling MakeRawProps.
  ISmartPtr<Engine::IRawProps> params = m_file->GetParams(create);
  return params ? MakeRawProps(std::move(params), GetDoc()) : nullptr;
}

CRichMediaPresentObject::CRichMediaPresentObject(ISmartPtr<Engine::IRichMediaPresent> present,
                                                 const MediaOwner& owner)
    : CMediaPart(owner), m_present(std::move(present)) {
  if (!m_present) ThrowEngineError(ErrorInvalidParam);
}
CRichMediaPresentObject::~CRichMediaPresentObject() = default;

bool CRichMediaPresentObject::GetIsWindowed() { return m_present->GetStyle(); }
void CRichMediaPresentObject::PutIsWindowed(bool value) { m_present->SetStyle(value); }
Platform::CRuntimePtr<RawProps> CRichMediaPresentObject::GetWindow() {
  // The window is a bare dictionary, not an engine part of its own, so the app gets it as raw
  // properties. DictionaryProps gives null when there is none.
  return DictionaryProps(m_present->GetWindow(), GetDoc());
}
bool CRichMediaPresentObject::GetIsTransparent() { return m_present->GetTransparent(); }
void CRichMediaPresentObject::PutIsTransparent(bool value) { m_present->SetTransparent(value); }
bool CRichMediaPresentObject::GetShowNavigationPane() { return m_present->GetNavigationPane(); }
void CRichMediaPresentObject::PutShowNavigationPane(bool value) { m_present->SetNavigationPane(value); }
bool CRichMediaPresentObject::GetPassContextClick() { return m_present->GetPassContextClick(); }
void CRichMediaPresentObject::PutPassContextClick(bool value) { m_present->SetPassContextClick(value); }

// Samples

namespace {

// Holds together what a sample part needs while it is being built. Members are destroyed in
// reverse order, so the content goes first and the document last.
struct SampleRich {
  ISmartPtr<Engine::CDoc> doc;
  ISmartPtr<Engine::IAnnot> annot;
  ISmartPtr<Engine::IRichMediaContent> content;

  // These are raw pointers, so the result must be used while the sample lives. The functions below
  // build their part before the sample goes out of scope.
  MediaOwner Owner() const { return {doc.Get(), annot.Get()}; }
  // NewSampleRich creates the annotation as rich media, and the users of this pointer rely on that
  // for the cast to succeed.
  Engine::IRichMedia* Media() const { return dynamic_cast<Engine::IRichMedia*>(annot.Get()); }
};

SampleRich NewSampleRich() {
  SampleRich sample;
  sample.doc = Engine::CDoc::CreateNew();
  ISmartPtr<Engine::IPageEx> page = sample.doc->GetPages()->AddNewPage();
  // GetAnnots returns a raw pointer, and Adopt makes this smart pointer responsible for releasing
  // it.
  ISmartPtr<Engine::IAnnotsEx> annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots());
  sample.annot = annots->CreateAnnot(Engine::AnnotKindRichMedia, nullptr);
  // A new annotation cannot be counted on to have content, so `true` asks for it to be created.
  // The scene and file samples call through this pointer directly.
  sample.content = Cast<Engine::IRichMediaContent>(sample.Media()->GetContent(true));
  return sample;
}

}  // namespace

Platform::CRuntimePtr<RichMediaContent> SampleRichMediaContent() {
  SampleRich sample = NewSampleRich();
  return MakePart<RichMediaContent, CRichMediaContentObject>(sample.content, sample.Owner());
}

Platform::CRuntimePtr<RichMediaScene> SampleRichMediaScene() {
  SampleRich sample = NewSampleRich();
  return MakePart<RichMediaScene, CRichMediaSceneObject>(sample.content->AddConfiguration(3), sample.Owner());
}

Platform::CRuntimePtr<RichMediaFile> SampleRichMediaFile() {
  SampleRich sample = NewSampleRich();
  // The file is made through its scene, so the local pointer holds the scene until AddInstance has
  // returned.
  ISmartPtr<Engine::IRichMediaScene> scene = sample.content->AddConfiguration(3);
  return MakePart<RichMediaFile, CRichMediaFileObject>(scene->AddInstance(3, u"clip.mp4"), sample.Owner());
}

Platform::CRuntimePtr<RichMediaPresent> SampleRichMediaPresent() {
  SampleRich sample = NewSampleRich();
  // The presentation hangs on the annotation itself and not on the content, so it is asked for
  // through Media().
  return MakePart<RichMediaPresent, CRichMediaPresentObject>(sample.Media()->GetPresentation(true),
                                                             sample.Owner());
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
