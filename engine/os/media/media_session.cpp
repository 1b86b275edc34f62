#include "engine/os/media/media_session.h"

#include "engine/foundation/errors.h"
#include "engine/os/media/media_source.h"

namespace TQ::OS {

CMediaSession::CMediaSession() = default;

CMediaSession::~CMediaSession() = default;

IMediaSource* CMediaSession::GetSource() {
  if (m_source) m_source->AddRef();
  return m_source.Get();
}

bool CMediaSession::SetSource(IMediaSource* source) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  if (m_state != MediaSessionClosed) return false;
  m_object = nullptr;
  m_source = ISmartPtr<IMediaSource>(source);
  return true;
}

// Without an element there is nothing to start, pause or move, so each answers false.
bool CMediaSession::Play() { return false; }

bool CMediaSession::Pause() { return false; }

bool CMediaSession::Stop() { return false; }

bool CMediaSession::SetPosition(double) { return false; }

bool CMediaSession::HasVideo() {
  if (!m_source) return false;
  const char16_t* format = m_source->GetVideoFormat();
  return format && *format;
}

void CMediaSession::SetRect(const tq_rect& rect) { m_rect = rect; }

void CMediaSession::Attach(IRefObject* xamlObject) {
  if (!xamlObject) {
    m_object = nullptr;
    m_state = MediaSessionClosed;
  }
  // An object whose first child is no media element is not kept.
}

}  // namespace TQ::OS
