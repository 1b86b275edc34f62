#pragma once
// The public multimedia classes: renditions (media and selector), media clips (data and
// sections), media criteria, play and screen parameters with their settings, floating windows
// and sound streams. Each holds one counted reference to its engine object and the anchors of
// where it came from (see CMediaPart).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/media_3d_impl.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::PDF {
class IMediaRendition;
class ISingleRendition;
class IMultiRendition;
class IMediaClip;
class IMediaData;
class IMediaSection;
class IMediaCriteria;
class IMediaPlay;
class IMediaPlaySettings;
class IMediaScreen;
class IMediaScreenSettings;
class IMediaWindow;
class ISoundStream;
}  // namespace TQ::PDF

namespace TQ::UWP {
class SequentialStream;
class tq_color;
}  // namespace TQ::UWP

namespace TQ::UWP::PDF {

class CompositeImage;
class FileRef;
class IMediaClip;
class IMediaRendition;
class MediaClip;
class MediaClipRange;
class MediaCriteria;
class MediaData;
class MediaPlay;
class MediaPlaySettings;
class MediaRendition;
class MediaScreen;
class MediaScreenSettings;
class MediaSection;
class MediaWindow;
class MultiLangText;
class MultiRendition;
class SingleRendition;
class SoundStream;

// Null gives null; a selector rendition becomes a MultiRendition, any other a SingleRendition.
Platform::CRuntimePtr<IMediaRendition> WrapRendition(ISmartPtr<::TQ::PDF::IMediaRendition> rendition,
                                                     const Impl::MediaOwner& owner);
// The engine rendition behind a public one, no reference added; null for null. An object that
// is no rendition of this library raises the invalid-cast error, a stale one ErrorInvalidUse.
::TQ::PDF::IMediaRendition* UnwrapRendition(IMediaRendition* rendition);
// Null gives null; a section becomes a MediaSection, any other clip a MediaData.
Platform::CRuntimePtr<IMediaClip> WrapMediaClip(ISmartPtr<::TQ::PDF::IMediaClip> clip,
                                                const Impl::MediaOwner& owner);
Platform::CRuntimePtr<SoundStream> MakeSoundStream(ISmartPtr<::TQ::PDF::ISoundStream> sound,
                                                   const Impl::MediaOwner& owner);

namespace Impl {

// The operations every rendition answers; the innermost object of both rendition classes.
class CMediaRenditionObject : public CMediaPart {
 public:
  CMediaRenditionObject(ISmartPtr<::TQ::PDF::IMediaRendition> rendition, const MediaOwner& owner);
  virtual ~CMediaRenditionObject();

  ::TQ::PDF::IMediaRendition* GetEngineRendition() const noexcept { return m_rendition.Get(); }

  bool GetIsMulti();
  Platform::HString GetName();
  // Null raises ErrorInvalidParam.
  void PutName(const Platform::HString& value);
  Platform::CRuntimePtr<MediaCriteria> GetCriteria(bool bestEffort, bool create);

 protected:
  template <class T>
  T* As() const {
    auto* typed = dynamic_cast<T*>(m_rendition.Get());
    if (!typed) ThrowEngineError(ErrorInvalidUse);
    return typed;
  }

 private:
  ISmartPtr<::TQ::PDF::IMediaRendition> m_rendition;
};

class CSingleRenditionObject : public CMediaRenditionObject {
 public:
  using CMediaRenditionObject::CMediaRenditionObject;

  Platform::CRuntimePtr<IMediaClip> GetClip(bool create, bool section);
  Platform::CRuntimePtr<MediaPlay> GetPlayParams(bool create);
  Platform::CRuntimePtr<MediaScreen> GetScreenParams(bool create);
};

class CMultiRenditionObject : public CMediaRenditionObject {
 public:
  using CMediaRenditionObject::CMediaRenditionObject;

  // An `after` outside "R" raises ErrorInvalidParam.
  Platform::CRuntimePtr<IMediaRendition> GetNextRendition(IMediaRendition* after);
  Platform::CRuntimePtr<SingleRendition> AddRendition();
  // Null (and the only entry) removes "R".
  void RemoveRendition(IMediaRendition* rendition);
};

// The operations every clip answers; the innermost object of both clip classes.
class CMediaClipObject : public CMediaPart {
 public:
  CMediaClipObject(ISmartPtr<::TQ::PDF::IMediaClip> clip, const MediaOwner& owner);
  virtual ~CMediaClipObject();

  bool GetIsSection();
  Platform::HString GetName();
  void PutName(const Platform::HString& value);
  Platform::CRuntimePtr<MultiLangText> GetAlternateTexts(int32_t reserved);

 protected:
  template <class T>
  T* As() const {
    auto* typed = dynamic_cast<T*>(m_clip.Get());
    if (!typed) ThrowEngineError(ErrorInvalidUse);
    return typed;
  }

 private:
  ISmartPtr<::TQ::PDF::IMediaClip> m_clip;
};

class CMediaDataObject : public CMediaClipObject {
 public:
  using CMediaClipObject::CMediaClipObject;

  int32_t GetTempFilePolicy();
  void PutTempFilePolicy(int32_t value);
  Platform::CRuntimePtr<FileRef> GetFile();
  // Null or a file of another document raises ErrorInvalidParam.
  void PutFile(FileRef* value);
  Platform::HString GetContentType();
  void PutContentType(const Platform::HString& value);
  Platform::CRuntimePtr<CompositeImage> GetFormData();
  // Null raises ErrorInvalidParam.
  void PutFormData(CompositeImage* value);
  Platform::HString GetBaseUrl(bool bestEffort);
  void SetBaseUrl(const Platform::HString& url, bool bestEffort);
};

class CMediaSectionObject : public CMediaClipObject {
 public:
  using CMediaClipObject::CMediaClipObject;

  Platform::CRuntimePtr<IMediaClip> GetClip(bool create, bool section);
  // Clip ranges carry nothing the engine reads: always null.
  Platform::CRuntimePtr<MediaClipRange> GetRange(int32_t first, int32_t second);
};

class CMediaCriteriaObject : public CMediaPart {
 public:
  CMediaCriteriaObject(ISmartPtr<::TQ::PDF::IMediaCriteria> criteria, const MediaOwner& owner);
  ~CMediaCriteriaObject();

  bool GetHasAudio();
  void PutHasAudio(bool value);
  bool GetHasCaptions();
  void PutHasCaptions(bool value);
  bool GetHasOverdub();
  void PutHasOverdub(bool value);
  bool GetHasSubtitles();
  void PutHasSubtitles(bool value);
  // Negative values raise ErrorInvalidParam, as monitors of 7 and more.
  int32_t GetBitRate();
  void PutBitRate(int32_t value);
  int32_t GetBitDepth();
  void PutBitDepth(int32_t value);
  int32_t GetBitDepthMonitor();
  void PutBitDepthMonitor(int32_t value);
  int32_t GetScreenSizeMonitor();
  void PutScreenSizeMonitor(int32_t value);
  Graphics::tq_size GetScreenSize();
  // A width or height of 0 raises ErrorInvalidParam.
  void PutScreenSize(const Graphics::tq_size& value);

 private:
  ISmartPtr<::TQ::PDF::IMediaCriteria> m_criteria;
};

class CMediaPlayObject : public CMediaPart {
 public:
  CMediaPlayObject(ISmartPtr<::TQ::PDF::IMediaPlay> play, const MediaOwner& owner);
  ~CMediaPlayObject();

  Platform::CRuntimePtr<MediaPlaySettings> GetSettings(bool bestEffort, bool create);

 private:
  ISmartPtr<::TQ::PDF::IMediaPlay> m_play;
};

class CMediaPlaySettingsObject : public CMediaPart {
 public:
  CMediaPlaySettingsObject(ISmartPtr<::TQ::PDF::IMediaPlaySettings> settings, const MediaOwner& owner);
  ~CMediaPlaySettingsObject();

  int32_t GetVolume();
  // Negative values raise ErrorInvalidParam (as for the fit mode and repeat count).
  void PutVolume(int32_t value);
  bool GetShowControls();
  void PutShowControls(bool value);
  int32_t GetFitMode();
  void PutFitMode(int32_t value);
  bool GetIsDurationInfinite();
  void PutIsDurationInfinite(bool value);
  double GetDuration();
  // A negative value raises ErrorInvalidParam.
  void PutDuration(double value);
  bool GetAutoPlay();
  void PutAutoPlay(bool value);
  int32_t GetRepeatCount();
  void PutRepeatCount(int32_t value);

 private:
  ISmartPtr<::TQ::PDF::IMediaPlaySettings> m_settings;
};

class CMediaScreenObject : public CMediaPart {
 public:
  CMediaScreenObject(ISmartPtr<::TQ::PDF::IMediaScreen> screen, const MediaOwner& owner);
  ~CMediaScreenObject();

  Platform::CRuntimePtr<MediaScreenSettings> GetSettings(bool bestEffort, bool create);

 private:
  ISmartPtr<::TQ::PDF::IMediaScreen> m_screen;
};

class CMediaScreenSettingsObject : public CMediaPart {
 public:
  CMediaScreenSettingsObject(ISmartPtr<::TQ::PDF::IMediaScreenSettings> settings, const MediaOwner& owner);
  ~CMediaScreenSettingsObject();

  int32_t GetWindowType();
  void PutWindowType(int32_t value);
  // A tq_color_n for a hidden window, which has no background.
  Platform::CRuntimePtr<tq_color> GetBackgroundColor();
  // Null, or a hidden window, raises ErrorInvalidParam.
  void PutBackgroundColor(tq_color* value);
  int32_t GetMonitor();
  void PutMonitor(int32_t value);
  Platform::CRuntimePtr<MediaWindow> GetFloatingWindow(bool create);

 private:
  ISmartPtr<::TQ::PDF::IMediaScreenSettings> m_settings;
};

class CMediaWindowObject : public CMediaPart {
 public:
  CMediaWindowObject(ISmartPtr<::TQ::PDF::IMediaWindow> window, const MediaOwner& owner);
  ~CMediaWindowObject();

  Graphics::tq_size GetSize();
  // A width or height not above 0 raises ErrorInvalidParam.
  void PutSize(const Graphics::tq_size& value);
  int32_t GetRelativeTo();
  // Negative values raise ErrorInvalidParam (as for the position and off-screen behaviour).
  void PutRelativeTo(int32_t value);
  int32_t GetPosition();
  void PutPosition(int32_t value);
  int32_t GetOffScreen();
  void PutOffScreen(int32_t value);
  int32_t GetWindowFlags();
  void PutWindowFlags(int32_t value);
  Platform::CRuntimePtr<MultiLangText> GetAlternateTexts(int32_t reserved);

 private:
  ISmartPtr<::TQ::PDF::IMediaWindow> m_window;
};

class CSoundStreamObject : public CMediaPart {
 public:
  CSoundStreamObject(ISmartPtr<::TQ::PDF::ISoundStream> sound, const MediaOwner& owner);
  ~CSoundStreamObject();

  int32_t GetSamplingRate();
  // Negative values raise ErrorInvalidParam (as for channels and bits).
  void PutSamplingRate(int32_t value);
  int32_t GetChannels();
  void PutChannels(int32_t value);
  int32_t GetBitsPerSample();
  void PutBitsPerSample(int32_t value);
  Platform::HString GetEncoding();
  // Null raises ErrorInvalidParam.
  void PutEncoding(const Platform::HString& value);
  Platform::HString GetCompression();
  // Null removes "CO".
  void PutCompression(const Platform::HString& value);
  // A null or unusable stream raises ErrorInvalidUse.
  void GetData(SequentialStream* stream);
  // The samples are replaced; the format entries stay as they were.
  void SetData(SequentialStream* stream);

 private:
  ISmartPtr<::TQ::PDF::ISoundStream> m_sound;
};

// Objects over the parts of a screen annotation's rendition in a new document of their own, for
// the boundary sweep.
Platform::CRuntimePtr<MediaRendition> SampleMediaRendition();
Platform::CRuntimePtr<SingleRendition> SampleSingleRendition();
Platform::CRuntimePtr<MultiRendition> SampleMultiRendition();
Platform::CRuntimePtr<MediaClip> SampleMediaClip();
Platform::CRuntimePtr<MediaData> SampleMediaData();
Platform::CRuntimePtr<MediaSection> SampleMediaSection();
Platform::CRuntimePtr<MediaCriteria> SampleMediaCriteria();
Platform::CRuntimePtr<MediaPlay> SampleMediaPlay();
Platform::CRuntimePtr<MediaPlaySettings> SampleMediaPlaySettings();
Platform::CRuntimePtr<MediaScreen> SampleMediaScreen();
Platform::CRuntimePtr<MediaScreenSettings> SampleMediaScreenSettings();
Platform::CRuntimePtr<MediaWindow> SampleMediaWindow();
Platform::CRuntimePtr<SoundStream> SampleSoundStream();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
