/*
 * Plays one clip at a time through a session made by the media library. Open pairs the clip with a
 * new session, Play, Pause, Stop and SeekTo act on it through Session(), and the simple getters
 * and setters fall back to defaults when there is none. Session status and timer ticks both arrive
 * at OnStatus, which passes them on to the two callbacks. The session holds a pointer back to the
 * player, so ReleaseSession has to cut that link before the session is let go.
 */
#include "engine/media/av/media_player.h"

#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/media/av/clip_stream.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_session.h"
#include "engine/os/media/media_source.h"
#include "engine/os/system_tools.h"

namespace TQ::Media {

namespace {

void LogMessage(int level, const char* message) {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(level)) LogLine(log) << "TQ: " << message << "\n";
}

}  // namespace

CMediaPlayer::CMediaPlayer() = default;

CMediaPlayer::~CMediaPlayer() {
  // The timer goes first, so that no tick is asked for while the session and clip are being taken
  // down.
  m_timer = nullptr;
  ReleaseSession();
  m_clip = nullptr;
}

void CMediaPlayer::ReleaseSession() {
  // GetSession hands out counted references, so the session may outlive this player; a callback
  // left set would then point at a destroyed object.
  if (m_session) m_session->SetStatusCallback(nullptr);
  m_session = nullptr;
}

OS::IMediaSession* CMediaPlayer::Session() const {
  if (!m_clip) ThrowEngineError(ErrorInvalidUse);
  if (!m_session) ThrowEngineError(ErrorNotImplemented);
  return m_session.Get();
}

IClipStream* CMediaPlayer::GetClip() {
  // The raw pointer carries this added reference, which the caller has to release.
  if (m_clip) m_clip->AddRef();
  return m_clip.Get();
}

OS::IMediaSession* CMediaPlayer::GetSession() {
  if (m_session) m_session->AddRef();
  return m_session.Get();
}

int32_t CMediaPlayer::GetState() { return m_session ? m_session->GetState() : 0; }
double CMediaPlayer::GetPosition() { return m_session ? m_session->GetPosition() : 0.0; }
double CMediaPlayer::GetVolume() { return m_session ? m_session->GetVolume() : 0.0; }
void CMediaPlayer::SetVolume(double volume) {
  if (m_session) m_session->SetVolume(volume);
}
bool CMediaPlayer::IsMuted() { return m_session && m_session->IsMuted(); }
void CMediaPlayer::SetMuted(bool muted) {
  if (m_session) m_session->SetMuted(muted);
}
bool CMediaPlayer::IsFullWindow() { return m_session && m_session->IsFullWindow(); }
void CMediaPlayer::SetFullWindow(bool fullWindow) {
  if (m_session) m_session->SetFullWindow(fullWindow);
}

bool CMediaPlayer::Open(IClipStream* clip) {
  const int32_t state = GetState();
  if (state != OS::MediaSessionClosed && state != OS::MediaSessionStopped) ThrowEngineError(ErrorInvalidUse);
  if (!clip) {
    if (m_session) {
      LogMessage(5, "Reset media player");
      m_clip = nullptr;
      ReleaseSession();
    }
    return true;
  }
  // GetMediaSource exists on CMediaClipStream alone, so another IClipStream implementation is
  // refused just like a clip that was not opened.
  auto* ours = dynamic_cast<CMediaClipStream*>(clip);
  OS::IMediaSource* source = ours ? ours->GetMediaSource() : nullptr;
  if (!source) {
    LogMessage(2, "Can't open empty media clip");
    ThrowEngineError(ErrorInvalidParam);
  }
  OS::IMediaLibrary* library = OS::CSystemTools::Instance()->GetMediaLibrary();
  ISmartPtr<OS::IMediaSession> session = library ? library->CreateMediaSession() : nullptr;
  if (!session) {
    LogMessage(2, "Can't create media session");
    ThrowEngineError(ErrorNotImplemented);
  }
  // The old session is kept until the new one exists: AttachPrevious needs both, and a failure
  // above leaves the player as it was.
  if (m_session) {
    session->AttachPrevious(m_session.Get());
    ReleaseSession();
  }
  m_session = std::move(session);
  // Callback and clip are in place before SetSource, so a status sent from inside that call finds
  // a complete player. If SetSource answers false, the new session and clip stay.
  m_session->SetStatusCallback(this);
  m_clip = ISmartPtr<IClipStream>(clip);
  return m_session->SetSource(source);
}

bool CMediaPlayer::Play(uint32_t tickMs) {
  OS::IMediaSession* session = Session();
  m_tickMs = tickMs;
  const bool played = session->Play();
  // Ticks start after the session has accepted Play; assigning m_timer also lets go of an earlier
  // timer.
  if (played && tickMs != 0) m_timer = OS::CSystemTools::Instance()->CreateTimer(this, tickMs);
  return played;
}

bool CMediaPlayer::Pause() { return Session()->Pause(); }

bool CMediaPlayer::Stop() { return Session()->Stop(); }

bool CMediaPlayer::SeekTo(double milliseconds) {
  OS::IMediaSession* session = Session();
  // Session() has raised already if there is no clip, so m_clip can be used here. In a clip of
  // 5000 ms, -20 seeks to 0 and 7000 to 5000.
  const double duration = m_clip->GetDuration();
  const double position = milliseconds <= 0 ? 0.0 : (milliseconds >= duration ? duration : milliseconds);
  return session->SetPosition(position);
}

void CMediaPlayer::OnStatus(int32_t state, int32_t flag) {
  // A callback may drop this player's last other reference.
  ISmartPtr<IPlayer> self(this);
  // Both callbacks are plain uncounted pointers: whoever sets one must set it back to null before
  // the target goes away.
  if (m_extraStatus) m_extraStatus->OnStatus(state, flag);
  if (m_status) m_status->OnStatus(state, flag);
  if (state != OS::MediaSessionPlaying) m_timer = nullptr;
}

}  // namespace TQ::Media
