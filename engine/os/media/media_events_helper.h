#pragma once
// The handlers a media session registers on its media element: state changes, opened, ended and
// failed go to the session. Disposing (closing) unregisters them; the last release does too.

#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::Platform::Xaml {
class CMediaElement;
}

namespace TQ::OS {

class CMediaSession;

class MediaEventsHelper final : public Platform::CRtObject {
 public:
  // Registers on `element` for `session` (not counted: the session disposes the helper before it
  // goes).
  MediaEventsHelper(CMediaSession* session, Platform::Xaml::CMediaElement* element);
  ~MediaEventsHelper() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.OS.MediaEventsHelper"; }
  bool IsDisposed() const { return m_disposed; }

 protected:
  // The first call unregisters the four handlers; later ones do nothing.
  void OnClose() override;

 private:
  CMediaSession* m_session;
  Platform::CRuntimePtr<Platform::Xaml::CMediaElement> m_element;
  Platform::EventRegistrationToken m_stateChanged{}, m_opened{}, m_ended{}, m_failed{};
  bool m_disposed = false;
};

}  // namespace TQ::OS
