#pragma once
// The application's date zone for one test, put back after it.

#include <cstdint>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"

namespace TQ::Testing {

// An offset other than the one the system reported at start-up is one fixed zone, without
// daylight saving.
class ScopedDateZone {
 public:
  explicit ScopedDateZone(int32_t minutes) : m_saved(CApp::Instance()->GetSettings()->GetTimeZoneOffset()) {
    CApp::Instance()->GetSettings()->SetTimeZoneOffset(minutes);
  }
  ~ScopedDateZone() { CApp::Instance()->GetSettings()->SetTimeZoneOffset(m_saved); }
  ScopedDateZone(const ScopedDateZone&) = delete;
  ScopedDateZone& operator=(const ScopedDateZone&) = delete;

 private:
  int32_t m_saved;
};

}  // namespace TQ::Testing
