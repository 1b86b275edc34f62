/*
 * Wraps one media source as a clip. Open has the system's media library build the source from an
 * engine stream and keeps it in m_source; the other methods read or steer that source. The
 * forwarding methods go through Source(), which turns use before a successful Open into an
 * exception, while GetStream answers null instead. Times are scaled by 1000 between the two sides,
 * because the source counts in finer units than the clip's milliseconds.
 */
#include "engine/media/av/clip_stream.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_source.h"
#include "engine/os/system_tools.h"

namespace TQ::Media {

namespace {

// `size` reaches the log just when `withSize` is set; callers without a number pass 0 and it is
// ignored.
void LogFailure(const char* message, uint64_t size, bool withSize) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(2)) return;
  LogLine line(log);
  line << "TQ: " << message;
  if (withSize) log->WriteUInt64(size);
  line << "\n";
}

}  // namespace

CMediaClipStream::CMediaClipStream() = default;

CMediaClipStream::~CMediaClipStream() = default;

OS::IMediaSource* CMediaClipStream::Source() const {
  if (!m_source) ThrowEngineError(ErrorInvalidUse);
  return m_source.Get();
}

ISmartPtr<IStream> CMediaClipStream::GetStream() {
  return m_source ? ISmartPtr<IStream>(m_source->GetStream()) : nullptr;
}

void CMediaClipStream::Open(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  OS::IMediaLibrary* library = OS::CSystemTools::Instance()->GetMediaLibrary();
  if (!library) {
    LogFailure("Media Library is not available", 0, false);
    ThrowEngineError(ErrorNotImplemented);
  }
  ISmartPtr<OS::CMediaSource> source = library->CreateMediaSource(stream);
  if (!source) ThrowEngineError(ErrorInvalidFormat);
  // Less than one source unit, zero included, counts as no playable media, even though the library
  // accepted the stream.
  if (source->GetDuration() < 1.0) {
    LogFailure("Invalid Media Stream (dur): ", stream->GetSize(), true);
    ThrowEngineError(ErrorInvalidFormat);
  }
  // Stored last, after every check that can raise, so a failed Open leaves an already open clip
  // with its old source.
  m_source = source;
}

// 2500000 source units come out as 2500 milliseconds.
double CMediaClipStream::GetDuration() { return Source()->GetDuration() / 1000.0; }
const char16_t* CMediaClipStream::GetAudioFormat() { return Source()->GetAudioFormat(); }
const char16_t* CMediaClipStream::GetAudioLanguage() { return Source()->GetAudioLanguage(); }
uint32_t CMediaClipStream::GetAudioBitsPerSample() { return Source()->GetAudioBitsPerSample(); }
uint32_t CMediaClipStream::GetAudioChannels() { return Source()->GetAudioChannels(); }
uint32_t CMediaClipStream::GetAudioBytesPerSecond() { return Source()->GetAudioBytesPerSecond(); }
uint32_t CMediaClipStream::GetAudioSampleRate() { return Source()->GetAudioSampleRate(); }
int32_t CMediaClipStream::GetAudioStreamCount() { return Source()->GetAudioStreamCount(); }
int32_t CMediaClipStream::GetAudioStream() { return Source()->GetAudioStream(); }
void CMediaClipStream::SelectAudioStream(int32_t index) { Source()->SelectAudioStream(index); }
const char16_t* CMediaClipStream::GetVideoFormat() { return Source()->GetVideoFormat(); }
const char16_t* CMediaClipStream::GetVideoLanguage() { return Source()->GetVideoLanguage(); }
uint32_t CMediaClipStream::GetVideoBitrate() { return Source()->GetVideoBitrate(); }
void CMediaClipStream::GetFrameSize(double* width, double* height) { Source()->GetFrameSize(width, height); }
double CMediaClipStream::GetFrameRate() { return Source()->GetFrameRate(); }
// Scales the opposite way to GetDuration: a request for 40 milliseconds asks the source for 40000.
ISmartPtr<Graphics::IBitmapDataEx> CMediaClipStream::GetFrame(double time) {
  return Source()->GetFrame(time * 1000.0);
}
int32_t CMediaClipStream::GetVideoStreamCount() { return Source()->GetVideoStreamCount(); }
int32_t CMediaClipStream::GetVideoStream() { return Source()->GetVideoStream(); }
void CMediaClipStream::SelectVideoStream(int32_t index) { Source()->SelectVideoStream(index); }

}  // namespace TQ::Media
