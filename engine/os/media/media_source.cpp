#include "engine/os/media/media_source.h"

#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/media/media_library.h"
#include "engine/os/random_access_stream_over_engine_stream.h"
#include "engine/os/system_tools.h"

namespace TQ::OS {

namespace {

Log::ILog* LogAt(int32_t level) {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(level) ? log : nullptr;
}

}  // namespace

Platform::CRuntimePtr<Platform::CMediaReader> CMediaSource::ResolveStream(IStream* stream) {
  if (!CSystemTools::Instance()->GetMediaLibrary() || !stream) return nullptr;
  // Media bytes are read from the start whatever the caller read before.
  stream->Rewind();
  const auto adapter = Platform::CRuntimePtr<RandomAccessStreamOverEngineStream>::Adopt(
      RandomAccessStreamOverEngineStream::Create(stream));
  Platform::HResult result = Platform::kOk;
  auto reader = Platform::CRuntimePtr<Platform::CMediaReader>::Adopt(
      Platform::CMediaReader::Open(adapter.Get(), &result));
  // The reader is done with the bytes; the adapter lets the stream go.
  adapter->Close();
  return reader;
}

bool CMediaSource::OpenStream(IStream* stream) {
  m_reader = ResolveStream(stream);
  if (!m_reader) {
    if (Log::ILog* log = LogAt(2)) {
      LogLine line(log);
      line << "TQ: "
           << "Invalid media stream: ";
      log->WriteUInt64(stream ? stream->GetSize() : 0);
      line << "\n";
    }
    return false;
  }
  m_stream = ISmartPtr<IStream>(stream);
  LoadStream();
  return true;
}

Platform::CMediaReader* CMediaSource::Reader() const {
  if (!m_reader) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  return m_reader.Get();
}

void CMediaSource::LoadStream() {
  Platform::CMediaReader* reader = Reader();
  m_audioCount = 0;
  m_videoCount = 0;
  for (uint32_t i = 0;; ++i) {
    Platform::MediaStreamInfo info;
    const Platform::HResult result = reader->GetStreamInfo(i, &info);
    if (result == Platform::kInvalidStreamNumber) break;
    if (Platform::Failed(result)) continue;
    if (info.majorType == Platform::MediaMajorType::Video) {
      if (info.selected && m_videoChoice < 0) {
        m_videoChoice = m_videoCount;
        m_videoType = info;
        m_videoLanguage = GetStreamLanguage(i);
      }
      ++m_videoCount;
    } else if (info.majorType == Platform::MediaMajorType::Audio) {
      if (info.selected && m_audioChoice < 0) {
        m_audioChoice = m_audioCount;
        m_audioType = info;
        m_audioLanguage = GetStreamLanguage(i);
      }
      ++m_audioCount;
    }
  }
  if (Log::ILog* log = LogAt(4)) {
    LogLine line(log);
    line << "TQ: "
         << "Load media stream: ";
    const double duration = GetDuration();
    log->WriteDouble(duration);
    line << ", audio: " << m_audioCount << ", video: " << m_videoCount << "\n";
  }
}

WString CMediaSource::GetStreamLanguage(uint32_t index) const {
  Platform::MediaStreamInfo info;
  if (Platform::Failed(Reader()->GetStreamInfo(index, &info))) return WString();
  return WString(info.language.begin(), info.language.end());
}

double CMediaSource::GetDuration() {
  uint64_t duration = 0;
  if (Platform::Failed(Reader()->GetDuration(&duration))) return 0;
  return static_cast<double>(duration) / 10;
}

}  // namespace TQ::OS
