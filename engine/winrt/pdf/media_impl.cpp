/*
 * Wraps the engine's PDF media objects (renditions, clips, criteria, play and screen settings,
 * sounds) as public Windows Runtime objects and passes calls through to them. A wrapper holds its
 * engine object in a smart pointer and its document and annotation through the anchors of
 * CMediaPart. Getters that lead to another media object wrap it with the same owner, so that
 * staleness spreads from parent to child. Numbers, text and streams cross through the small
 * helpers at the top, which raise engine errors for input that can't be carried over. The
 * functions at the end build wrappers over a freshly made document.
 */
#include "engine/winrt/pdf/media_impl.h"

#include <climits>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/media/pdf/media_clip.h"
#include "engine/media/pdf/media_play.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/multi_lang_text.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annot_text_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/pdf/file_ref.h"
#include "tq/uwp/pdf/i_media_clip.h"
#include "tq/uwp/pdf/i_media_rendition.h"
#include "tq/uwp/pdf/media_clip.h"
#include "tq/uwp/pdf/media_clip_range.h"
#include "tq/uwp/pdf/media_criteria.h"
#include "tq/uwp/pdf/media_data.h"
#include "tq/uwp/pdf/media_play.h"
#include "tq/uwp/pdf/media_play_settings.h"
#include "tq/uwp/pdf/media_rendition.h"
#include "tq/uwp/pdf/media_screen.h"
#include "tq/uwp/pdf/media_screen_settings.h"
#include "tq/uwp/pdf/media_section.h"
#include "tq/uwp/pdf/media_window.h"
#include "tq/uwp/pdf/multi_lang_text.h"
#include "tq/uwp/pdf/multi_rendition.h"
#include "tq/uwp/pdf/single_rendition.h"
#include "tq/uwp/pdf/sound_stream.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

namespace {

// The platform's invalid-cast error, for a rendition that is no object of this library.
constexpr Platform::HResult kInvalidCast = static_cast<Platform::HResult>(0x80004002u);

// Turns an empty string into a null pointer, which setters use to pass "no value" to the engine.
// The pointer belongs to the string, so it must be used while that string is alive.
const char16_t* TextOrNull(const Platform::HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

// Rejects negatives before the cast, which would otherwise turn -1 into 4294967295. Together with
// Signed this makes 0 to 2147483647 survive a round trip unchanged.
uint32_t Unsigned(int32_t value) {
  if (value < 0) ThrowEngineError(ErrorInvalidParam);
  return static_cast<uint32_t>(value);
}

// Values the engine keeps unsigned cross as int32; the few past its range read as the largest.
int32_t Signed(uint32_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// Builds the implementation object over an engine object and hands it to its public class. The
// template arguments must pair a public class with the implementation its FromImpl accepts.
template <class Public, class Object, class E>
Platform::CRuntimePtr<Public> MakePart(ISmartPtr<E> engine, const Impl::MediaOwner& owner) {
  // The test has to come before construction: the implementation constructors raise
  // ErrorInvalidParam on a null engine object, whereas a getter that finds nothing should just
  // return null.
  if (!engine) return nullptr;
  return Public::FromImpl(std::make_unique<Object>(std::move(engine), owner));
}

// The engine stream of a stream argument, rewound; null or busy raises `error`.
IStream* ReadyStream(SequentialStream* stream, EngineErrorCode error) {
  // The order matters, since the later tests dereference the stream. The caller chooses the error,
  // so that each operation can report a bad stream in its own way.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(error);
  IStream* engine = stream->GetEngineStream();
  // Without this, a stream left at position 100 by earlier use would be read or written from there
  // instead of from its start.
  engine->Rewind();
  return engine;
}

// The implementation behind a public rendition of this library, checked for use.
Impl::CMediaRenditionObject* RenditionObjectOf(IMediaRendition* rendition) {
  // The caller must pass a non-null rendition; UnwrapRendition filters null out first.
  Impl::CMediaRenditionObject* impl = nullptr;
  if (rendition->GetIsMulti()) {
    // The interface can be implemented by a class from outside this library, which has no engine
    // object behind it. The cast finds that out, and the platform's own cast error is raised
    // instead of an engine one.
    auto* multi = dynamic_cast<MultiRendition*>(rendition);
    if (!multi) Platform::ThrowRuntimeError(kInvalidCast);
    impl = multi->GetImplementation();
  } else if (auto* single = dynamic_cast<SingleRendition*>(rendition)) {
    // WrapRendition makes a SingleRendition for anything that is no selector; a plain
    // MediaRendition comes from SampleMediaRendition, so both kinds have to be tried.
    impl = single->GetImplementation();
  } else if (auto* plain = dynamic_cast<MediaRendition*>(rendition)) {
    impl = plain->GetImplementation();
  } else {
    Platform::ThrowRuntimeError(kInvalidCast);
  }
  // Checked here, before the engine pointer is handed on, so that a rendition whose owner is gone
  // raises an error instead of reaching the engine.
  impl->GetAnchor().Check();
  return impl;
}

}  // namespace

// Picks the public class by asking the engine object itself, so callers needn't know which kind
// they hold. A selector becomes a MultiRendition and anything else a SingleRendition; null stays
// null.
Platform::CRuntimePtr<IMediaRendition> WrapRendition(ISmartPtr<Engine::IMediaRendition> rendition,
                                                     const Impl::MediaOwner& owner) {
  if (!rendition) return nullptr;
  if (rendition->IsSelector()) {
    // FromImpl returns a temporary pointer to the concrete class. The interface pointer is made
    // from it within the same expression, while the temporary still holds the object.
    return Platform::CRuntimePtr<IMediaRendition>(
        MultiRendition::FromImpl(std::make_unique<Impl::CMultiRenditionObject>(std::move(rendition), owner))
            .Get());
  }
  return Platform::CRuntimePtr<IMediaRendition>(
      SingleRendition::FromImpl(std::make_unique<Impl::CSingleRenditionObject>(std::move(rendition), owner))
          .Get());
}

// The inverse of WrapRendition. The result is borrowed from the public object, so it must not
// outlive it. Null passes through as null, and a stale or foreign rendition raises an error.
Engine::IMediaRendition* UnwrapRendition(IMediaRendition* rendition) {
  if (!rendition) return nullptr;
  return RenditionObjectOf(rendition)->GetEngineRendition();
}

// Works for clips as WrapRendition does for renditions: a section becomes a MediaSection and any
// other clip a MediaData. The kind is read before the smart pointer is moved into the
// implementation.
Platform::CRuntimePtr<IMediaClip> WrapMediaClip(ISmartPtr<Engine::IMediaClip> clip,
                                                const Impl::MediaOwner& owner) {
  if (!clip) return nullptr;
  if (clip->IsSection()) {
    return Platform::CRuntimePtr<IMediaClip>(
        MediaSection::FromImpl(std::make_unique<Impl::CMediaSectionObject>(std::move(clip), owner)).Get());
  }
  return Platform::CRuntimePtr<IMediaClip>(
      MediaData::FromImpl(std::make_unique<Impl::CMediaDataObject>(std::move(clip), owner)).Get());
}

// Lets other code wrap a sound without access to the local MakePart; a null sound gives null.
Platform::CRuntimePtr<SoundStream> MakeSoundStream(ISmartPtr<Engine::ISoundStream> sound,
                                                   const Impl::MediaOwner& owner) {
  return MakePart<SoundStream, Impl::CSoundStreamObject>(std::move(sound), owner);
}

namespace Impl {

// Renditions

CMediaRenditionObject::CMediaRenditionObject(ISmartPtr<Engine::IMediaRendition> rendition,
                                             const MediaOwner& owner)
    : CMediaPart(owner), m_rendition(std::move(rendition)) {
  // Tests the member, not the parameter, which has been moved from by now. The methods below
  // dereference the member without a test and rely on this one.
  if (!m_rendition) ThrowEngineError(ErrorInvalidParam);
}
CMediaRenditionObject::~CMediaRenditionObject() = default;

bool CMediaRenditionObject::GetIsMulti() { return m_rendition->IsSelector() != 0; }
Platform::HString CMediaRenditionObject::GetName() {
  return Helpers::PlatformStringFromStr(m_rendition->GetName());
}
// A rendition's name can't be cleared this way: an empty string is an error here, while a clip's
// PutName accepts one.
void CMediaRenditionObject::PutName(const Platform::HString& value) {
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_rendition->SetName(value.Data());
}
// With `create` false the engine may have no criteria to give, and the caller then gets null. The
// result shares this rendition's owner, so it goes stale together with it.
Platform::CRuntimePtr<MediaCriteria> CMediaRenditionObject::GetCriteria(bool bestEffort, bool create) {
  return MakePart<MediaCriteria, CMediaCriteriaObject>(m_rendition->GetCriteria(bestEffort, create),
                                                       GetOwner());
}

// The member is typed as the general rendition, so As narrows it to the single kind first.
// WrapMediaClip then chooses the public class from the clip that came back, not from the `section`
// argument.
Platform::CRuntimePtr<IMediaClip> CSingleRenditionObject::GetClip(bool create, bool section) {
  return WrapMediaClip(As<Engine::ISingleRendition>()->GetClip(create, section), GetOwner());
}
Platform::CRuntimePtr<MediaPlay> CSingleRenditionObject::GetPlayParams(bool create) {
  // Play parameters are only the outer object; the values themselves are reached through its
  // GetSettings.
  return MakePart<MediaPlay, CMediaPlayObject>(As<Engine::ISingleRendition>()->GetPlayParameters(create),
                                               GetOwner());
}
Platform::CRuntimePtr<MediaScreen> CSingleRenditionObject::GetScreenParams(bool create) {
  return MakePart<MediaScreen, CMediaScreenObject>(
      As<Engine::ISingleRendition>()->GetScreenParameters(create), GetOwner());
}

// Walks the list one step per call: the public `after` is unwrapped, the engine finds its
// successor, and that is wrapped again. Null goes to the engine as null, and a null answer comes
// back as null. Each step makes a new public object, so compare renditions by their engine
// objects, not by public pointers.
Platform::CRuntimePtr<IMediaRendition> CMultiRenditionObject::GetNextRendition(IMediaRendition* after) {
  return WrapRendition(As<Engine::IMultiRendition>()->NextRendition(UnwrapRendition(after)), GetOwner());
}
Platform::CRuntimePtr<SingleRendition> CMultiRenditionObject::AddRendition() {
  ISmartPtr<Engine::ISingleRendition> added = As<Engine::IMultiRendition>()->AddRendition();
  // A caller who adds expects an object, so a null answer is an error here and not a null result
  // as in the getters.
  if (!added) ThrowEngineError(ErrorInvalidUse);
  // The engine gives the single interface but the implementation keeps the general one. The new
  // smart pointer is made from the raw pointer and holds its own reference, independent of
  // `added`.
  return SingleRendition::FromImpl(
      std::make_unique<CSingleRenditionObject>(ISmartPtr<Engine::IMediaRendition>(added.Get()), GetOwner()));
}
// Only the link from the list is dropped by this call. The public object passed in still holds its
// engine rendition through its smart pointer.
void CMultiRenditionObject::RemoveRendition(IMediaRendition* rendition) {
  As<Engine::IMultiRendition>()->RemoveRendition(UnwrapRendition(rendition));
}

// Clips

CMediaClipObject::CMediaClipObject(ISmartPtr<Engine::IMediaClip> clip, const MediaOwner& owner)
    : CMediaPart(owner), m_clip(std::move(clip)) {
  // As for renditions, a null clip is refused here so that the methods needn't test for it;
  // WrapMediaClip returns null before it gets this far.
  if (!m_clip) ThrowEngineError(ErrorInvalidParam);
}
CMediaClipObject::~CMediaClipObject() = default;

bool CMediaClipObject::GetIsSection() { return m_clip->IsSection() != 0; }
Platform::HString CMediaClipObject::GetName() { return Helpers::PlatformStringFromStr(m_clip->GetName()); }
// An empty string reaches the engine as null rather than as an empty name.
void CMediaClipObject::PutName(const Platform::HString& value) { m_clip->SetName(TextOrNull(value)); }
Platform::CRuntimePtr<MultiLangText> CMediaClipObject::GetAlternateTexts(int32_t) {
  // The texts are tied to the document alone, not to the annotation as well, since only the
  // document is passed on. The same holds for the files and form images below.
  return MakeMultiLangText(m_clip->GetAlternateText(), GetDoc());
}

int32_t CMediaDataObject::GetTempFilePolicy() { return As<Engine::IMediaData>()->GetTempFilePolicy(); }
void CMediaDataObject::PutTempFilePolicy(int32_t value) {
  Engine::IMediaData* data = As<Engine::IMediaData>();
  // Writes only a real change: when the policy already reads 1, putting 1 makes no call to the
  // setter. There is no range check here.
  if (data->GetTempFilePolicy() != value) data->SetTempFilePolicy(value);
}
Platform::CRuntimePtr<FileRef> CMediaDataObject::GetFile() {
  return MakeFileRef(As<Engine::IMediaData>()->GetFile(), GetDoc());
}
void CMediaDataObject::PutFile(FileRef* value) {
  // The engine file is looked up and tested before anything is written, so a failed call leaves
  // the old file in place.
  Engine::IFileRef* file = EngineFileOf(value);
  if (!file) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IMediaData>()->SetFile(file);
}
Platform::HString CMediaDataObject::GetContentType() {
  return Helpers::PlatformStringFromStr(As<Engine::IMediaData>()->GetContentType());
}
void CMediaDataObject::PutContentType(const Platform::HString& value) {
  As<Engine::IMediaData>()->SetContentType(TextOrNull(value));
}
Platform::CRuntimePtr<CompositeImage> CMediaDataObject::GetFormData() {
  ISmartPtr<IRefObject> xobject = As<Engine::IMediaData>()->GetXObject();
  // The engine returns a general object, and one that is no composite image gives null here, just
  // as a missing one does. `xobject` keeps it alive until the new smart pointer has its own
  // reference.
  auto* form = dynamic_cast<Engine::ICompositeImage*>(xobject.Get());
  return form ? MakeCompositeImage(ISmartPtr<Engine::ICompositeImage>(form), GetDoc()) : nullptr;
}
void CMediaDataObject::PutFormData(CompositeImage* value) {
  // Casts the other way from GetFormData, because the engine's setter takes the general object.
  // Casting null gives null, so one test covers both a missing image and a failed cast.
  auto* form = dynamic_cast<IRefObject*>(EngineImageOf(value));
  if (!form) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IMediaData>()->SetXObject(form);
}
Platform::HString CMediaDataObject::GetBaseUrl(bool bestEffort) {
  return Helpers::PlatformStringFromStr(As<Engine::IMediaData>()->GetBaseURL(bestEffort));
}
void CMediaDataObject::SetBaseUrl(const Platform::HString& url, bool bestEffort) {
  // The arguments change places: the engine takes the flag first and the text second. An empty
  // address is passed as null.
  As<Engine::IMediaData>()->SetBaseURL(bestEffort, TextOrNull(url));
}

// A section's parent can be a section itself or media data. WrapMediaClip decides for each, so a
// nested chain is followed one level per call until a MediaData is reached.
Platform::CRuntimePtr<IMediaClip> CMediaSectionObject::GetClip(bool create, bool section) {
  return WrapMediaClip(As<Engine::IMediaSection>()->GetParentClip(create, section), GetOwner());
}
Platform::CRuntimePtr<MediaClipRange> CMediaSectionObject::GetRange(int32_t, int32_t) {
  As<Engine::IMediaSection>();
  return nullptr;
}

// Criteria

CMediaCriteriaObject::CMediaCriteriaObject(ISmartPtr<Engine::IMediaCriteria> criteria,
                                           const MediaOwner& owner)
    : CMediaPart(owner), m_criteria(std::move(criteria)) {
  if (!m_criteria) ThrowEngineError(ErrorInvalidParam);
}
CMediaCriteriaObject::~CMediaCriteriaObject() = default;

bool CMediaCriteriaObject::GetHasAudio() { return m_criteria->GetAudioDescriptions(); }
void CMediaCriteriaObject::PutHasAudio(bool value) { m_criteria->SetAudioDescriptions(value); }
bool CMediaCriteriaObject::GetHasCaptions() { return m_criteria->GetClosedCaptions(); }
void CMediaCriteriaObject::PutHasCaptions(bool value) { m_criteria->SetClosedCaptions(value); }
bool CMediaCriteriaObject::GetHasOverdub() { return m_criteria->GetOverdubs(); }
void CMediaCriteriaObject::PutHasOverdub(bool value) { m_criteria->SetOverdubs(value); }
bool CMediaCriteriaObject::GetHasSubtitles() { return m_criteria->GetSubtitles(); }
void CMediaCriteriaObject::PutHasSubtitles(bool value) { m_criteria->SetSubtitles(value); }
// The engine names the bit rate ("R") its bit depth and the colour depth ("D") its screen depth.
int32_t CMediaCriteriaObject::GetBitRate() { return Signed(m_criteria->GetBitDepth()); }
// A negative rate raises ErrorInvalidParam before the engine is called, as in the other setters
// here that go through Unsigned.
void CMediaCriteriaObject::PutBitRate(int32_t value) { m_criteria->SetBitDepth(Unsigned(value)); }
// The engine's GetBitDepth would return the bit rate here. The getter and setter of each pair must
// use the same engine name, or a value would be written to one entry and read from another.
int32_t CMediaCriteriaObject::GetBitDepth() { return Signed(m_criteria->GetScreenDepth()); }
void CMediaCriteriaObject::PutBitDepth(int32_t value) { m_criteria->SetScreenDepth(Unsigned(value)); }
int32_t CMediaCriteriaObject::GetBitDepthMonitor() { return Signed(m_criteria->GetScreenDepthMonitor()); }
void CMediaCriteriaObject::PutBitDepthMonitor(int32_t value) {
  m_criteria->SetScreenDepthMonitor(Unsigned(value));
}
int32_t CMediaCriteriaObject::GetScreenSizeMonitor() { return Signed(m_criteria->GetScreenSizeMonitor()); }
void CMediaCriteriaObject::PutScreenSizeMonitor(int32_t value) {
  m_criteria->SetScreenSizeMonitor(Unsigned(value));
}
Graphics::tq_size CMediaCriteriaObject::GetScreenSize() {
  // Starts at 0 x 0, so the result is defined even if the engine leaves the two values alone.
  Graphics::tq_size size{};
  m_criteria->GetScreenSize(size.width, size.height);
  return size;
}
void CMediaCriteriaObject::PutScreenSize(const Graphics::tq_size& value) {
  m_criteria->SetScreenSize(value.width, value.height);
}

// Play parameters

CMediaPlayObject::CMediaPlayObject(ISmartPtr<Engine::IMediaPlay> play, const MediaOwner& owner)
    : CMediaPart(owner), m_play(std::move(play)) {
  if (!m_play) ThrowEngineError(ErrorInvalidParam);
}
CMediaPlayObject::~CMediaPlayObject() = default;

// Returns null when the engine has no settings to give. The two flags select and create the
// settings in the engine; nothing is cached here, so a repeated call makes a new public object.
Platform::CRuntimePtr<MediaPlaySettings> CMediaPlayObject::GetSettings(bool bestEffort, bool create) {
  return MakePart<MediaPlaySettings, CMediaPlaySettingsObject>(m_play->GetSettings(bestEffort, create),
                                                               GetOwner());
}

CMediaPlaySettingsObject::CMediaPlaySettingsObject(ISmartPtr<Engine::IMediaPlaySettings> settings,
                                                   const MediaOwner& owner)
    : CMediaPart(owner), m_settings(std::move(settings)) {
  if (!m_settings) ThrowEngineError(ErrorInvalidParam);
}
CMediaPlaySettingsObject::~CMediaPlaySettingsObject() = default;

int32_t CMediaPlaySettingsObject::GetVolume() { return Signed(m_settings->GetVolume()); }
void CMediaPlaySettingsObject::PutVolume(int32_t value) { m_settings->SetVolume(Unsigned(value)); }
bool CMediaPlaySettingsObject::GetShowControls() { return m_settings->GetShowControls(); }
void CMediaPlaySettingsObject::PutShowControls(bool value) { m_settings->SetShowControls(value); }
int32_t CMediaPlaySettingsObject::GetFitMode() { return Signed(m_settings->GetFitMode()); }
void CMediaPlaySettingsObject::PutFitMode(int32_t value) { m_settings->SetFitMode(Unsigned(value)); }
bool CMediaPlaySettingsObject::GetIsDurationInfinite() { return m_settings->GetDurationForever(); }
void CMediaPlaySettingsObject::PutIsDurationInfinite(bool value) { m_settings->SetDurationForever(value); }
double CMediaPlaySettingsObject::GetDuration() { return m_settings->GetDuration(); }
void CMediaPlaySettingsObject::PutDuration(double value) {
  // Written as a negated comparison because every comparison with NaN is false: `value < 0` would
  // let NaN through. 0 and 2.5 pass, while -1, NaN and infinity raise an error. Endless play is
  // set through PutIsDurationInfinite, not with an infinite number.
  if (!(value >= 0) || !std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  m_settings->SetDuration(value);
}
bool CMediaPlaySettingsObject::GetAutoPlay() { return m_settings->GetAutoPlay(); }
void CMediaPlaySettingsObject::PutAutoPlay(bool value) { m_settings->SetAutoPlay(value); }
int32_t CMediaPlaySettingsObject::GetRepeatCount() { return Signed(m_settings->GetRepeatCount()); }
void CMediaPlaySettingsObject::PutRepeatCount(int32_t value) { m_settings->SetRepeatCount(Unsigned(value)); }

// Screen parameters

CMediaScreenObject::CMediaScreenObject(ISmartPtr<Engine::IMediaScreen> screen, const MediaOwner& owner)
    : CMediaPart(owner), m_screen(std::move(screen)) {
  if (!m_screen) ThrowEngineError(ErrorInvalidParam);
}
CMediaScreenObject::~CMediaScreenObject() = default;

Platform::CRuntimePtr<MediaScreenSettings> CMediaScreenObject::GetSettings(bool bestEffort, bool create) {
  return MakePart<MediaScreenSettings, CMediaScreenSettingsObject>(m_screen->GetSettings(bestEffort, create),
                                                                   GetOwner());
}

CMediaScreenSettingsObject::CMediaScreenSettingsObject(ISmartPtr<Engine::IMediaScreenSettings> settings,
                                                       const MediaOwner& owner)
    : CMediaPart(owner), m_settings(std::move(settings)) {
  if (!m_settings) ThrowEngineError(ErrorInvalidParam);
}
CMediaScreenSettingsObject::~CMediaScreenSettingsObject() = default;

int32_t CMediaScreenSettingsObject::GetWindowType() { return m_settings->GetWindowType(); }
void CMediaScreenSettingsObject::PutWindowType(int32_t value) {
  // The engine takes the window type as a signed number, so there is no Unsigned call to stop a
  // negative and the test is written out. No upper limit is checked here.
  if (value < 0) ThrowEngineError(ErrorInvalidParam);
  m_settings->SetWindowType(value);
}
Platform::CRuntimePtr<tq_color> CMediaScreenSettingsObject::GetBackgroundColor() {
  // The engine's colour record goes through ColorOrNone, the counterpart of the tag test in the
  // setter below.
  return ColorOrNone(m_settings->GetBackground());
}
void CMediaScreenSettingsObject::PutBackgroundColor(tq_color* value) {
  const ColorRecord colour = Helpers::ColorRecordFromWinRT(value);
  // A tag of 0 marks a record without a colour. It is refused, so this setter can't be used to
  // remove the background.
  if (colour.tag == 0) ThrowEngineError(ErrorInvalidParam);
  m_settings->SetBackground(colour);
}
int32_t CMediaScreenSettingsObject::GetMonitor() { return Signed(m_settings->GetMonitor()); }
void CMediaScreenSettingsObject::PutMonitor(int32_t value) { m_settings->SetMonitor(Unsigned(value)); }
Platform::CRuntimePtr<MediaWindow> CMediaScreenSettingsObject::GetFloatingWindow(bool create) {
  // Without a window, and with `create` false, the engine's null becomes a null result. Otherwise
  // the window shares the owner of these settings.
  return MakePart<MediaWindow, CMediaWindowObject>(m_settings->GetFloatingWindow(create), GetOwner());
}

CMediaWindowObject::CMediaWindowObject(ISmartPtr<Engine::IMediaWindow> window, const MediaOwner& owner)
    : CMediaPart(owner), m_window(std::move(window)) {
  if (!m_window) ThrowEngineError(ErrorInvalidParam);
}
CMediaWindowObject::~CMediaWindowObject() = default;

Graphics::tq_size CMediaWindowObject::GetSize() {
  Graphics::tq_size size{};
  m_window->GetSize(size.width, size.height);
  return size;
}
void CMediaWindowObject::PutSize(const Graphics::tq_size& value) {
  // Both sides are tested before either is written, so a bad size changes nothing. The negated
  // comparisons also catch NaN, and isfinite catches infinity: 640 x 480 passes, 640 x 0 raises an
  // error.
  if (!(value.width > 0) || !(value.height > 0) || !std::isfinite(value.width) ||
      !std::isfinite(value.height))
    ThrowEngineError(ErrorInvalidParam);
  m_window->SetSize(value.width, value.height);
}
int32_t CMediaWindowObject::GetRelativeTo() { return Signed(m_window->GetRelativeTo()); }
void CMediaWindowObject::PutRelativeTo(int32_t value) { m_window->SetRelativeTo(Unsigned(value)); }
int32_t CMediaWindowObject::GetPosition() { return Signed(m_window->GetPosition()); }
void CMediaWindowObject::PutPosition(int32_t value) { m_window->SetPosition(Unsigned(value)); }
int32_t CMediaWindowObject::GetOffScreen() { return Signed(m_window->GetOffscreen()); }
void CMediaWindowObject::PutOffScreen(int32_t value) { m_window->SetOffscreen(Unsigned(value)); }
int32_t CMediaWindowObject::GetWindowFlags() { return Signed(m_window->GetWindowFlags()); }
void CMediaWindowObject::PutWindowFlags(int32_t value) {
  m_window->SetWindowFlags(static_cast<uint32_t>(value));
}
Platform::CRuntimePtr<MultiLangText> CMediaWindowObject::GetAlternateTexts(int32_t) {
  // What the public side calls alternate texts is the window's title in the engine.
  return MakeMultiLangText(m_window->GetTitle(), GetDoc());
}

// Sound streams

CSoundStreamObject::CSoundStreamObject(ISmartPtr<Engine::ISoundStream> sound, const MediaOwner& owner)
    : CMediaPart(owner), m_sound(std::move(sound)) {
  if (!m_sound) ThrowEngineError(ErrorInvalidParam);
}
CSoundStreamObject::~CSoundStreamObject() = default;

int32_t CSoundStreamObject::GetSamplingRate() { return Signed(m_sound->GetRate()); }
void CSoundStreamObject::PutSamplingRate(int32_t value) { m_sound->SetRate(Unsigned(value)); }
int32_t CSoundStreamObject::GetChannels() { return Signed(m_sound->GetChannels()); }
void CSoundStreamObject::PutChannels(int32_t value) { m_sound->SetChannels(Unsigned(value)); }
int32_t CSoundStreamObject::GetBitsPerSample() { return Signed(m_sound->GetBits()); }
void CSoundStreamObject::PutBitsPerSample(int32_t value) { m_sound->SetBits(Unsigned(value)); }
Platform::HString CSoundStreamObject::GetEncoding() {
  return Helpers::PlatformStringFromStr(m_sound->GetEncoding());
}
void CSoundStreamObject::PutEncoding(const Platform::HString& value) {
  // The encoding has to be named, so an empty string is an error, unlike for the compression
  // below, where it is passed on as null.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_sound->SetEncoding(value.Data());
}
Platform::HString CSoundStreamObject::GetCompression() {
  return Helpers::PlatformStringFromStr(m_sound->GetCompression());
}
void CSoundStreamObject::PutCompression(const Platform::HString& value) {
  m_sound->SetCompression(TextOrNull(value));
}

void CSoundStreamObject::GetData(SequentialStream* stream) {
  // The caller's stream is the destination and is rewound first. A null or unusable stream raises
  // ErrorInvalidUse.
  m_sound->GetData(ReadyStream(stream, ErrorInvalidUse));
}

void CSoundStreamObject::SetData(SequentialStream* stream) {
  // Comes first so that a bad stream raises its error before the old sound data is touched.
  IStream* source = ReadyStream(stream, ErrorInvalidUse);
  // The engine's replacement clears the whole dictionary; the sound keeps its format.
  const uint32_t rate = m_sound->GetRate();
  const uint32_t channels = m_sound->GetChannels();
  const uint32_t bits = m_sound->GetBits();
  // The texts are held by reference, which keeps them usable after the dictionary they came from
  // has been cleared.
  ISmartPtr<IStr> encoding = m_sound->GetEncoding();
  ISmartPtr<IStr> compression = m_sound->GetCompression();
  // Everything read above must be read before this call and written back after it; a format entry
  // added later needs both steps too.
  m_sound->SetData(source);
  // A rate of 0 is not written back, while channels and bits are restored whatever their value.
  // With 22050, 2 and 16 before the call, the same three values are set again after it.
  if (rate) m_sound->SetRate(rate);
  m_sound->SetChannels(channels);
  m_sound->SetBits(bits);
  // Missing and empty texts are skipped, so a sound that had no encoding or compression isn't
  // given an empty one.
  if (encoding && !encoding->GetView().empty()) m_sound->SetEncoding(encoding->GetText());
  if (compression && !compression->GetView().empty()) m_sound->SetCompression(compression->GetText());
}

// Samples

namespace {

// A screen annotation whose rendition action holds a selector rendition with one media
// rendition, on the one page of a new document.
struct SampleMedia {
  // Members are destroyed in reverse order, so the document, being first, is released after the
  // annotation and the renditions that belong to it.
  ISmartPtr<Engine::CDoc> doc;
  ISmartPtr<Engine::IAnnot> annot;
  ISmartPtr<Engine::IMultiRendition> multi;
  ISmartPtr<Engine::ISingleRendition> single;

  // Gives plain pointers that own nothing. They are good while the sample lives, which is long
  // enough for a wrapper's constructor to set its anchors.
  MediaOwner Owner() const { return {doc.Get(), annot.Get()}; }
};

SampleMedia NewSampleMedia() {
  SampleMedia sample;
  sample.doc = Engine::CDoc::CreateNew();
  ISmartPtr<Engine::IPageEx> page = sample.doc->GetPages()->AddNewPage();
  // Adopt takes over the reference that GetAnnots has already counted. The ordinary constructor
  // would add another, and the list would never be freed.
  ISmartPtr<Engine::IAnnotsEx> annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots());
  sample.annot = annots->CreateAnnot(Engine::AnnotKindScreen, nullptr);
  // Passing true makes the engine create the action, as the new annotation starts without one.
  ISmartPtr<IRefObject> action = dynamic_cast<Engine::IScreen*>(sample.annot.Get())->GetRenditionAction(true);
  auto* rendition = dynamic_cast<Engine::IActionRendition*>(action.Get());
  // The result is used as a multi rendition on the next line, so this call has to ask for the
  // selector kind.
  ISmartPtr<Engine::IMediaRendition> made = rendition->GetRendition(true, true);
  // The cast gives another interface of the same object. The new smart pointer adds its own
  // reference, so `made` can go out of scope at the end.
  sample.multi = ISmartPtr<Engine::IMultiRendition>(dynamic_cast<Engine::IMultiRendition*>(made.Get()));
  sample.single = sample.multi->AddRendition();
  return sample;
}

// Converts to the general interface that the implementation constructors take. The new pointer has
// its own reference, so the sample keeps its rendition.
ISmartPtr<Engine::IMediaRendition> AsRendition(const ISmartPtr<Engine::ISingleRendition>& single) {
  return ISmartPtr<Engine::IMediaRendition>(single.Get());
}

}  // namespace

Platform::CRuntimePtr<MediaRendition> SampleMediaRendition() {
  SampleMedia sample = NewSampleMedia();
  // Uses the base implementation directly, since WrapRendition would return a SingleRendition for
  // this engine object. The wrapper is complete before the local sample is destroyed.
  return MediaRendition::FromImpl(
      std::make_unique<CMediaRenditionObject>(AsRendition(sample.single), sample.Owner()));
}

Platform::CRuntimePtr<SingleRendition> SampleSingleRendition() {
  SampleMedia sample = NewSampleMedia();
  return SingleRendition::FromImpl(
      std::make_unique<CSingleRenditionObject>(AsRendition(sample.single), sample.Owner()));
}

Platform::CRuntimePtr<MultiRendition> SampleMultiRendition() {
  SampleMedia sample = NewSampleMedia();
  // Hands over the selector, not the single rendition inside it, because the list methods narrow
  // their object to the multi interface.
  return MultiRendition::FromImpl(std::make_unique<CMultiRenditionObject>(
      ISmartPtr<Engine::IMediaRendition>(sample.multi.Get()), sample.Owner()));
}

Platform::CRuntimePtr<MediaClip> SampleMediaClip() {
  SampleMedia sample = NewSampleMedia();
  // Creates a clip that is no section but wraps it in the general class, a pairing that
  // WrapMediaClip never produces.
  return MediaClip::FromImpl(
      std::make_unique<CMediaClipObject>(sample.single->GetClip(true, false), sample.Owner()));
}

Platform::CRuntimePtr<MediaData> SampleMediaData() {
  SampleMedia sample = NewSampleMedia();
  return MediaData::FromImpl(
      std::make_unique<CMediaDataObject>(sample.single->GetClip(true, false), sample.Owner()));
}

Platform::CRuntimePtr<MediaSection> SampleMediaSection() {
  SampleMedia sample = NewSampleMedia();
  // The second true asks for a section. It must match the implementation class, whose methods
  // narrow the clip to the section interface.
  return MediaSection::FromImpl(
      std::make_unique<CMediaSectionObject>(sample.single->GetClip(true, true), sample.Owner()));
}

Platform::CRuntimePtr<MediaCriteria> SampleMediaCriteria() {
  SampleMedia sample = NewSampleMedia();
  return MakePart<MediaCriteria, CMediaCriteriaObject>(sample.single->GetCriteria(false, true),
                                                       sample.Owner());
}

Platform::CRuntimePtr<MediaPlay> SampleMediaPlay() {
  SampleMedia sample = NewSampleMedia();
  return MakePart<MediaPlay, CMediaPlayObject>(sample.single->GetPlayParameters(true), sample.Owner());
}

Platform::CRuntimePtr<MediaPlaySettings> SampleMediaPlaySettings() {
  SampleMedia sample = NewSampleMedia();
  // The play parameters are a temporary here. It lasts until the whole expression is done, by
  // which time the wrapper holds the settings itself.
  return MakePart<MediaPlaySettings, CMediaPlaySettingsObject>(
      sample.single->GetPlayParameters(true)->GetSettings(false, true), sample.Owner());
}

Platform::CRuntimePtr<MediaScreen> SampleMediaScreen() {
  SampleMedia sample = NewSampleMedia();
  return MakePart<MediaScreen, CMediaScreenObject>(sample.single->GetScreenParameters(true), sample.Owner());
}

Platform::CRuntimePtr<MediaScreenSettings> SampleMediaScreenSettings() {
  SampleMedia sample = NewSampleMedia();
  return MakePart<MediaScreenSettings, CMediaScreenSettingsObject>(
      sample.single->GetScreenParameters(true)->GetSettings(false, true), sample.Owner());
}

Platform::CRuntimePtr<MediaWindow> SampleMediaWindow() {
  SampleMedia sample = NewSampleMedia();
  ISmartPtr<Engine::IMediaScreenSettings> settings =
      sample.single->GetScreenParameters(true)->GetSettings(false, true);
  // The type is set before the window is requested, so that the settings agree with the window
  // they hold: 0 is the PDF value for a floating window.
  settings->SetWindowType(0);
  return MakePart<MediaWindow, CMediaWindowObject>(settings->GetFloatingWindow(true), sample.Owner());
}

Platform::CRuntimePtr<SoundStream> SampleSoundStream() {
  // Needs a sound annotation instead of a screen one, so it builds its own document rather than
  // use NewSampleMedia. Both locals stay alive until the returned object has been made.
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  ISmartPtr<Engine::IPageEx> page = doc->GetPages()->AddNewPage();
  ISmartPtr<Engine::IAnnotsEx> annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots());
  ISmartPtr<Engine::IAnnot> annot = annots->CreateAnnot(Engine::AnnotKindSound, nullptr);
  return MakeSoundStream(dynamic_cast<Engine::ISound*>(annot.Get())->GetSound(),
                         MediaOwner{doc.Get(), annot.Get()});
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
