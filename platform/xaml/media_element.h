#pragma once
// The element that plays media: it opens what it is given on its dispatcher, keeps the picture of
// the moment as its current frame, hands the sound to an output device (or, without one, to a
// sink at the pace of its clock) and tells its state through events. Time is the engine clock of
// the element's thread, so a virtual clock installed there drives playback as it drives timers.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/media/media_decoder.h"
#include "platform/rt/values.h"
#include "platform/xaml/ui_element.h"

namespace TQ::Platform {
class CAudioOutput;
class CDispatcherTimer;
class IRandomAccessStream;
}  // namespace TQ::Platform

namespace TQ::Platform::Xaml {

enum class MediaElementState : int32_t {
  Closed = 0,
  Opening = 1,
  Buffering = 2,
  Playing = 3,
  Paused = 4,
  Stopped = 5
};

// What SetMediaStreamSource takes: a media source that hands out the stream its media is read
// from.
class IMediaStreamSource {
 public:
  // kNotImplemented when it has none.
  virtual HResult GetMediaStream(IRandomAccessStream** stream) = 0;

 protected:
  ~IMediaStreamSource() = default;
};

// Where the sound of an element goes: a device when one opens (else the sink), or the sink.
enum class AudioOutputMode : int32_t { Device = 0, Sink = 1 };

class CMediaElement final : public CFrameworkElement {
 public:
  static const CDependencyProperty* VolumeProperty();
  static const CDependencyProperty* IsMutedProperty();
  static const CDependencyProperty* IsFullWindowProperty();

  // The sound as it leaves for the output: interleaved 16-bit frames, at their rate and channels.
  using AudioTap = std::function<void(const int16_t* samples, size_t frames, int32_t rate, int32_t channels)>;

  CMediaElement();
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Controls.MediaElement"; }
  std::string_view GetXamlTypeName() const override { return "MediaElement"; }

  // A source (an IMediaStreamSource) starts opening: the state is Opening at once and the media
  // is read on the element's dispatcher, then MediaOpened (state Stopped unless a handler or an
  // earlier Play started it) or MediaFailed (state Closed, without a state change event). Null
  // closes what was open.
  void SetMediaStreamSource(IRuntimeObject* source);

  MediaElementState GetCurrentState() const { return m_state; }
  bool GetCanSeek() const { return m_canSeek; }
  // 0 until opened, and for media that tell none.
  TimeSpan GetNaturalDuration() const { return TimeSpan{m_duration}; }
  TimeSpan GetPosition() const;
  // Clamped to the media; ignored while it cannot seek.
  void SetPosition(TimeSpan position);
  // Play while opening plays once the media is open.
  void Play();
  void Pause();
  // Back to the start.
  void Stop();

  double GetVolume() const { return GetDouble(VolumeProperty()); }
  void SetVolume(double value) { SetValue(VolumeProperty(), value); }
  bool GetIsMuted() const { return GetBoolean(IsMutedProperty()); }
  void SetIsMuted(bool value) { SetValue(IsMutedProperty(), value); }
  bool GetIsFullWindow() const { return GetBoolean(IsFullWindowProperty()); }
  void SetIsFullWindow(bool value) { SetValue(IsFullWindowProperty(), value); }

  // The picture of the present moment in 8-bit RGB; kFalse for media without one (or before
  // the first picture).
  HResult GetCurrentFrame(MediaFrame* frame);

  // Taken at the next opening.
  void SetAudioOutputMode(AudioOutputMode mode) { m_outputMode = mode; }
  // "pulse", "alsa" or "sink"; empty without sound.
  const char* GetAudioOutputName() const;
  void SetAudioTap(AudioTap tap) { m_tap = std::move(tap); }

  RoutedEvent& CurrentStateChanged() { return m_stateChanged; }
  RoutedEvent& MediaOpened() { return m_opened; }
  RoutedEvent& MediaEnded() { return m_ended; }
  RoutedEvent& MediaFailed() { return m_failed; }

 protected:
  ~CMediaElement() override;
  void OnClose() override;

 private:
  void OpenNow(uint64_t generation, CRuntimePtr<IRandomAccessStream> stream);
  void CloseMedia();
  void SetState(MediaElementState state);
  void Raise(RoutedEvent& event);
  void StartClock();
  void StopClock();
  void OnTick();
  // Brings picture and sound up to `position` (100-ns units); at the end all that is left.
  void Render(int64_t position, bool toEnd);
  // Moves both streams to `position` and starts the sound's count there.
  void SeekStreams(int64_t position);
  void WriteSound(size_t frames);
  // Decodes sound until `frames` frames wait or the sound ends; how many wait.
  size_t FillSound(size_t frames);

  MediaElementState m_state = MediaElementState::Closed;
  bool m_canSeek = false;
  bool m_playWhenOpened = false;
  uint64_t m_generation = 0;
  int64_t m_duration = 0;
  // The position when the clock last started or stopped, and the clock's time then (ms).
  int64_t m_position = 0;
  uint64_t m_clockStart = 0;
  CRuntimePtr<CDispatcherTimer> m_timer;
  EventRegistrationToken m_tickToken{};

  std::unique_ptr<CMediaDecoder> m_video;
  std::unique_ptr<CMediaDecoder> m_audio;
  std::unique_ptr<CAudioOutput> m_output;
  AudioOutputMode m_outputMode = AudioOutputMode::Device;
  AudioTap m_tap;
  // Decoded sound not yet handed on, the position its count starts from and the frames handed on
  // since then; blocks before `m_soundFrom` (µs) are dropped after a seek.
  MediaSound m_sound;
  size_t m_soundRead = 0;
  int64_t m_soundBase = 0;
  uint64_t m_soundWritten = 0;
  int64_t m_soundFrom = 0;
  bool m_soundEnded = false;
  bool m_videoEnded = false;

  RoutedEvent m_stateChanged, m_opened, m_ended, m_failed;
};

}  // namespace TQ::Platform::Xaml
