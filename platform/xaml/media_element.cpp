/*
 * Plays media by polling: a timer ticks every 20 ms, the position is worked out from the engine
 * clock, and Render takes the pictures and sound due by then. A new source closes the old one, and
 * its opening is queued on the dispatcher under a generation number, so an outdated opening does
 * nothing. Three time units meet here: positions are in 100-ns units, decoder times in
 * microseconds and the clock in milliseconds. Sound is counted in frames from the last seek, so
 * every jump in position must also go through SeekStreams. Event handlers can call back into the
 * element, so state is stored before an event and checked again after it.
 */
#include "platform/xaml/media_element.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/os/virtual_clock.h"
#include "platform/com/random_access_stream.h"
#include "platform/media/audio_output.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/dispatcher_timer.h"

namespace TQ::Platform::Xaml {

namespace {

// Often enough for pictures at 50 frames a second and sound in small blocks.
constexpr int64_t kTickMs = 20;

}  // namespace

const CDependencyProperty* CMediaElement::VolumeProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"Volume", PropertyType::Double, "MediaElement", 0.5);
  return p;
}

const CDependencyProperty* CMediaElement::IsMutedProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"IsMuted", PropertyType::Boolean, "MediaElement", false);
  return p;
}

const CDependencyProperty* CMediaElement::IsFullWindowProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::Register(u"IsFullWindow", PropertyType::Boolean, "MediaElement", false);
  return p;
}

// The constructor and destructor are defined here because the header only forward-declares
// CAudioOutput, and std::unique_ptr needs the complete type to delete it.
CMediaElement::CMediaElement() = default;

CMediaElement::~CMediaElement() { CloseMedia(); }

void CMediaElement::OnClose() {
  CloseMedia();
  // Set directly rather than through SetState, so closing the element raises no state event.
  m_state = MediaElementState::Closed;
  m_tap = nullptr;
  for (RoutedEvent* e : {&m_stateChanged, &m_opened, &m_ended, &m_failed}) e->Clear();
  CFrameworkElement::OnClose();
}

// Returns playback to its empty condition but leaves m_state, the generation, the tap and the
// output mode alone; the caller decides which state follows and whether an event is raised. It may
// run repeatedly.
void CMediaElement::CloseMedia() {
  StopClock();
  m_video.reset();
  m_audio.reset();
  m_output.reset();
  m_sound = MediaSound{};
  m_soundRead = 0;
  m_soundBase = 0;
  m_soundWritten = 0;
  m_soundFrom = 0;
  m_soundEnded = m_videoEnded = false;
  m_canSeek = false;
  m_playWhenOpened = false;
  m_duration = 0;
  m_position = 0;
}

void CMediaElement::Raise(RoutedEvent& event) {
  CRuntimePtr<CRoutedEventArgs> args = NewRtObject<CRoutedEventArgs>();
  args->SetOriginalSource(this);
  event.Raise(this, args.Get());
}

// The new state is stored before the event, so a handler sees it and may change it again. Setting
// the current state raises nothing.
void CMediaElement::SetState(MediaElementState state) {
  if (state == m_state) return;
  m_state = state;
  Raise(m_stateChanged);
}

void CMediaElement::SetMediaStreamSource(IRuntimeObject* source) {
  CheckNotClosed();
  // Keeps the element alive if a handler drops the last outside reference during an event.
  CRuntimePtr<CMediaElement> self(this);
  CloseMedia();
  // Advanced for a null source too, so that an opening still in the queue is dropped.
  const uint64_t generation = ++m_generation;
  if (!source) {
    SetState(MediaElementState::Closed);
    return;
  }
  IMediaStreamSource* media = RtCast<IMediaStreamSource>(source);
  if (!media) ThrowRuntimeError(kInvalidArgument);
  IRandomAccessStream* raw = nullptr;
  ThrowIfFailed(media->GetMediaStream(&raw));
  if (!raw) ThrowRuntimeError(kInvalidPointer);
  // GetMediaStream hands over a reference, so it is adopted without adding another.
  auto stream = CRuntimePtr<IRandomAccessStream>::Adopt(raw);
  SetState(MediaElementState::Opening);
  // The queued call owns a reference to the element and the stream. Without a dispatcher, opening
  // finishes before this method returns.
  if (CCoreDispatcher* dispatcher = GetDispatcher()) {
    dispatcher->RunAsync(CoreDispatcherPriority::Normal,
                         [self, generation, stream] { self->OpenNow(generation, stream); });
  } else {
    OpenNow(generation, stream);
  }
}

void CMediaElement::OpenNow(uint64_t generation, CRuntimePtr<IRandomAccessStream> stream) {
  // A later source, or closing, took the place of this one.
  if (generation != m_generation || IsClosed() || m_state != MediaElementState::Opening) return;
  CRuntimePtr<CMediaElement> self(this);
  HResult result = kOk;
  auto reader = CRuntimePtr<CMediaReader>::Adopt(CMediaReader::Open(stream.Get(), &result));
  if (reader) {
    MediaStreamInfo info;
    MediaStreamInfo sound;
    int32_t videoIndex = -1, audioIndex = -1;
    // The first selected stream of each kind wins: with audio, video, audio, the indexes become 0
    // for audio and 1 for video.
    for (uint32_t i = 0; reader->GetStreamInfo(i, &info) == kOk; ++i) {
      if (!info.selected) continue;
      if (info.majorType == MediaMajorType::Video && videoIndex < 0) videoIndex = static_cast<int32_t>(i);
      if (info.majorType == MediaMajorType::Audio && audioIndex < 0) {
        audioIndex = static_cast<int32_t>(i);
        sound = info;
      }
    }
    if (videoIndex >= 0)
      m_video.reset(CMediaDecoder::Open(stream.Get(), static_cast<uint32_t>(videoIndex), &result));
    if (audioIndex >= 0) {
      m_audio.reset(CMediaDecoder::Open(stream.Get(), static_cast<uint32_t>(audioIndex), &result));
      if (m_audio) {
        m_output = m_outputMode == AudioOutputMode::Device
                       ? CAudioOutput::OpenDevice(sound.sampleRate, sound.channels)
                       : nullptr;
        // Reached in sink mode and also when the device did not open.
        if (!m_output) m_output = CAudioOutput::OpenSink(sound.sampleRate, sound.channels);
        if (m_output) {
          m_sound.sampleRate = sound.sampleRate;
          m_sound.channels = sound.channels;
        } else {
          // Without any output the sound is given up; the media still opens if it has a picture.
          m_audio.reset();
        }
      }
    }
    uint64_t duration = 0;
    // The cap is about 2.3e18. GetPosition adds at most 2^40 ms, about 1.1e16 units, so the sum
    // stays within int64_t.
    if (reader->GetDuration(&duration) == kOk)
      m_duration =
          static_cast<int64_t>(std::min<uint64_t>(duration, std::numeric_limits<int64_t>::max() / 4));
  }
  if (!m_video && !m_audio) {
    CloseMedia();
    // The failure is told once, by its own event.
    m_state = MediaElementState::Closed;
    Raise(m_failed);
    return;
  }
  m_canSeek = true;
  // Takes the pictures due at time 0, so a first frame can be there before MediaOpened. No sound
  // is due yet, as the span is zero.
  Render(0, false);
  Raise(m_opened);
  // The handler may have set another source or closed the element. A Play from the handler only
  // sets m_playWhenOpened, because the state is still Opening, and is honored below.
  if (generation != m_generation || m_state != MediaElementState::Opening) return;
  if (m_playWhenOpened) {
    m_playWhenOpened = false;
    StartClock();
    SetState(MediaElementState::Playing);
  } else {
    SetState(MediaElementState::Stopped);
  }
}

TimeSpan CMediaElement::GetPosition() const {
  if (m_state != MediaElementState::Playing) return TimeSpan{m_position};
  // Elapsed milliseconds become 100-ns units: from 20,000,000 (2 s), 500 ms later gives
  // 25,000,000. The 2^40 limit keeps the multiplication from overflowing.
  const uint64_t elapsed = OS::CVirtualClock::Now() - m_clockStart;
  int64_t position =
      m_position + static_cast<int64_t>(std::min<uint64_t>(elapsed, uint64_t{1} << 40)) * 10000;
  if (m_duration > 0) position = std::min(position, m_duration);
  return TimeSpan{position};
}

void CMediaElement::SetPosition(TimeSpan position) {
  CheckNotClosed();
  if (!m_canSeek) return;
  int64_t at = std::max<int64_t>(position.Duration, 0);
  if (m_duration > 0) at = std::min(at, m_duration);
  // Position and clock start change together; otherwise time already played would be added to the
  // new position. State and timer stay as they are, so playback goes on from here if it was
  // running.
  m_position = at;
  m_clockStart = OS::CVirtualClock::Now();
  SeekStreams(at);
  Render(at, false);
}

void CMediaElement::Play() {
  CheckNotClosed();
  switch (m_state) {
    case MediaElementState::Opening:
      m_playWhenOpened = true;
      return;
    case MediaElementState::Paused:
    case MediaElementState::Stopped:
      break;
    default:
      return;
  }
  CRuntimePtr<CMediaElement> self(this);
  // Media that played to its end is left at its duration, so Play begins again from the start.
  if (m_duration > 0 && m_position >= m_duration) {
    m_position = 0;
    SeekStreams(0);
  }
  // The clock starts before the event, so a handler that calls Pause or Stop finds a timer to
  // stop.
  StartClock();
  SetState(MediaElementState::Playing);
}

void CMediaElement::Pause() {
  CheckNotClosed();
  CRuntimePtr<CMediaElement> self(this);
  if (m_state == MediaElementState::Opening) {
    m_playWhenOpened = false;
    return;
  }
  if (m_state == MediaElementState::Playing) {
    // Read while the state is still Playing, since GetPosition ignores elapsed time in other
    // states.
    m_position = GetPosition().Duration;
    StopClock();
  } else if (m_state != MediaElementState::Stopped) {
    return;
  }
  SetState(MediaElementState::Paused);
}

void CMediaElement::Stop() {
  CheckNotClosed();
  CRuntimePtr<CMediaElement> self(this);
  // While opening there is nothing to rewind; this only takes back an earlier Play.
  if (m_state == MediaElementState::Opening) {
    m_playWhenOpened = false;
    return;
  }
  if (m_state == MediaElementState::Closed) return;
  StopClock();
  m_position = 0;
  SeekStreams(0);
  Render(0, false);
  SetState(MediaElementState::Stopped);
}

void CMediaElement::StartClock() {
  m_clockStart = OS::CVirtualClock::Now();
  // A running timer is kept and only its reference time moves.
  if (m_timer) return;
  m_timer = CDispatcherTimer::Create();
  m_timer->SetInterval(TimeSpan::FromMilliseconds(kTickMs));
  // The handler captures a plain pointer, because an owning one would form a cycle through the
  // timer. StopClock must therefore run before the element is gone, which the destructor ensures
  // through CloseMedia.
  m_tickToken = m_timer->AddTick([this](IRuntimeObject*, IRuntimeObject*) { OnTick(); });
  m_timer->Start();
}

void CMediaElement::StopClock() {
  if (!m_timer) return;
  // The member is emptied first, while the local reference keeps the timer alive until its handler
  // is removed, even when this runs inside a tick.
  CRuntimePtr<CDispatcherTimer> timer = std::move(m_timer);
  timer->Stop();
  timer->RemoveTick(m_tickToken);
}

void CMediaElement::OnTick() {
  if (m_state != MediaElementState::Playing) return;
  CRuntimePtr<CMediaElement> self(this);
  const int64_t position = GetPosition().Duration;
  bool end = m_duration > 0 && position >= m_duration;
  Render(position, end);
  // The end flag of the sound is not enough, since decoded frames may still wait; FillSound(1)
  // gives 0 only when none is left.
  if (m_duration <= 0) {
    // Media that tell no duration end when their streams do.
    end = (!m_video || m_videoEnded) && (!m_audio || (m_soundEnded && FillSound(1) == 0));
    if (end) Render(position, true);
  }
  if (!end) return;
  m_position = m_duration > 0 ? m_duration : position;
  StopClock();
  // Raised while the state is still Playing. If the handler stops or replaces the media, the check
  // after it leaves that state alone.
  Raise(m_ended);
  if (m_state == MediaElementState::Playing) SetState(MediaElementState::Stopped);
}

void CMediaElement::SeekStreams(int64_t position) {
  const int64_t microseconds = position / 10;
  if (m_video) m_video->Seek(microseconds);
  if (m_audio) m_audio->Seek(microseconds);
  m_sound.samples.clear();
  m_soundRead = 0;
  // The base is in 100-ns units, while m_soundFrom is in microseconds. The count of written frames
  // restarts with it, or Render would compare a new span with old output.
  m_soundBase = position;
  m_soundWritten = 0;
  m_soundFrom = microseconds;
  m_soundEnded = m_videoEnded = false;
}

size_t CMediaElement::FillSound(size_t frames) {
  if (!m_audio || m_sound.channels <= 0) return 0;
  const size_t channels = static_cast<size_t>(m_sound.channels);
  auto waiting = [&] { return m_sound.samples.size() / channels - m_soundRead; };
  while (waiting() < frames && !m_soundEnded) {
    int64_t time = 0;
    // A block is taken only after its time was read. One that fails to convert is skipped, and the
    // loop goes on with the next.
    if (m_audio->Peek(&time) != kOk) {
      m_soundEnded = true;
      break;
    }
    m_audio->Take();
    const size_t before = m_sound.samples.size();
    if (Failed(m_audio->ConvertSound(&m_sound))) continue;
    if (time < m_soundFrom) {
      // The part of the block before the position sought.
      const double early = static_cast<double>(m_soundFrom - time) * m_sound.sampleRate / 1e6;
      const size_t block = (m_sound.samples.size() - before) / channels;
      const size_t drop = std::min(block, static_cast<size_t>(early));
      m_sound.samples.erase(m_sound.samples.begin() + static_cast<ptrdiff_t>(before),
                            m_sound.samples.begin() + static_cast<ptrdiff_t>(before + drop * channels));
    }
  }
  return waiting();
}

// The caller must have made sure through FillSound that this many frames wait. Volume is applied
// in place, which works because each frame is handed on once.
void CMediaElement::WriteSound(size_t frames) {
  if (frames == 0 || !m_output) return;
  const size_t channels = static_cast<size_t>(m_sound.channels);
  int16_t* samples = m_sound.samples.data() + m_soundRead * channels;
  // Muted sound is still written, as zeros, so the output and the frame count keep pace. A volume
  // of 1.5 plays as 1.
  const double volume = GetIsMuted() ? 0.0 : std::clamp(GetVolume(), 0.0, 1.0);
  if (volume != 1.0) {
    for (size_t i = 0; i < frames * channels; ++i)
      samples[i] = static_cast<int16_t>(std::lrint(samples[i] * volume));
  }
  if (m_tap) m_tap(samples, frames, m_sound.sampleRate, m_sound.channels);
  m_output->Write(samples, frames);
  m_soundRead += frames;
  m_soundWritten += frames;
  // What was handed on is dropped once it is a good part of what is kept.
  if (m_soundRead >= 65536 && m_soundRead * channels * 2 >= m_sound.samples.size()) {
    // At least half of the buffer is spent by now, so moving the rest forward is rare and cheap
    // relative to what was played.
    m_sound.samples.erase(m_sound.samples.begin(),
                          m_sound.samples.begin() + static_cast<ptrdiff_t>(m_soundRead * channels));
    m_soundRead = 0;
  }
}

void CMediaElement::Render(int64_t position, bool toEnd) {
  if (m_video) {
    for (;;) {
      int64_t time = 0;
      if (m_video->Peek(&time) != kOk) {
        m_videoEnded = true;
        break;
      }
      // Microseconds times 10 give position units. At position 400,000 with pictures at 0, 20,000,
      // 40,000 and 60,000 µs, the first three are taken and the third stays current; late pictures
      // are passed over without conversion.
      if (!toEnd && time * 10 > position) break;
      m_video->Take();
    }
  }
  if (m_audio && m_output) {
    size_t due = std::numeric_limits<size_t>::max();
    if (!toEnd) {
      // Due sound is the total since the base minus what was written, so rounding does not add up
      // over ticks. At 48,000 Hz, 200,000 units make 960 frames; with 900 written, 60 are due.
      const double span = static_cast<double>(position - m_soundBase) * m_sound.sampleRate / 1e7;
      const uint64_t total = span > 0 ? static_cast<uint64_t>(span) : 0;
      due = total > m_soundWritten ? static_cast<size_t>(total - m_soundWritten) : 0;
    }
    // In bounded blocks, however long the span.
    while (due > 0) {
      const size_t block = std::min<size_t>(due, 65536);
      const size_t written = std::min(block, FillSound(block));
      // Ends the loop when the sound runs out, which is also how the unlimited request for toEnd
      // finishes.
      if (written == 0) break;
      WriteSound(written);
      due -= written;
    }
  }
}

HResult CMediaElement::GetCurrentFrame(MediaFrame* frame) {
  if (!frame) return kInvalidPointer;
  if (!m_video || !m_video->HasCurrent()) return kFalse;
  return m_video->ConvertPicture(frame);
}

const char* CMediaElement::GetAudioOutputName() const { return m_output ? m_output->GetName() : ""; }

}  // namespace TQ::Platform::Xaml
