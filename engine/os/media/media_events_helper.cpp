/*
 * Forwards four media element events to a session and keeps the registration tokens, so that
 * closing can take the handlers off again. The session pointer is uncounted, so closing must come
 * before the session goes.
 */
#include "engine/os/media/media_events_helper.h"

#include "engine/os/media/media_session.h"
#include "platform/xaml/media_element.h"

namespace TQ::OS {

MediaEventsHelper::MediaEventsHelper(CMediaSession* session, Platform::Xaml::CMediaElement* element)
    : m_session(session), m_element(element) {
  using Args = Platform::Xaml::CRoutedEventArgs;
  m_stateChanged = element->CurrentStateChanged().Add([this](Platform::IRuntimeObject*, Args*) {
    if (!m_disposed) m_session->OnCurrentStateChanged();
  });
  m_opened = element->MediaOpened().Add([this](Platform::IRuntimeObject*, Args*) {
    if (!m_disposed) m_session->OnMediaOpened();
  });
  m_ended = element->MediaEnded().Add([this](Platform::IRuntimeObject*, Args*) {
    if (!m_disposed) m_session->OnMediaEnded();
  });
  m_failed = element->MediaFailed().Add([this](Platform::IRuntimeObject*, Args*) {
    if (!m_disposed) m_session->OnMediaFailed();
  });
}

// Covers a release without an earlier close: the handlers capture a bare `this`, so they must not
// stay registered past here.
MediaEventsHelper::~MediaEventsHelper() { OnClose(); }

void MediaEventsHelper::OnClose() {
  if (m_disposed) return;
  // Set before the removals, so a handler that runs meanwhile returns without touching the
  // session.
  m_disposed = true;
  if (!m_element) return;
  m_element->CurrentStateChanged().Remove(m_stateChanged);
  m_element->MediaOpened().Remove(m_opened);
  m_element->MediaEnded().Remove(m_ended);
  m_element->MediaFailed().Remove(m_failed);
  m_stateChanged = {};
  m_element = nullptr;
}

}  // namespace TQ::OS
