#include "platform/xaml/display_information.h"

#include <cmath>

#include "platform/rt/ui_services.h"
#include "platform/xaml/application.h"

namespace TQ::Platform::Xaml {

CDisplayInformation::CDisplayInformation() { PublishLogicalDpi(m_logicalDpi); }

// Without a display the answer is a headless host's again.
CDisplayInformation::~CDisplayInformation() { PublishLogicalDpi(96); }

CRuntimePtr<CDisplayInformation> CDisplayInformation::GetForCurrentView() {
  CRuntimePtr<CApplication> application = CApplication::Current();
  return application ? CRuntimePtr<CDisplayInformation>(application->GetDisplayInformation()) : nullptr;
}

float CDisplayInformation::LogicalDpiSnapshot() { return GetLogicalDpiSnapshot(); }

void CDisplayInformation::SetLogicalDpi(float dpi) {
  CheckNotClosed();
  if (!std::isfinite(dpi) || dpi < 24 || dpi > 960) ThrowRuntimeError(kInvalidArgument);
  if (dpi == m_logicalDpi) return;
  m_logicalDpi = dpi;
  // The snapshot first: handlers and pool threads then read the same value.
  PublishLogicalDpi(dpi);
  CRuntimePtr<CDisplayInformation> self(this);
  m_dpiChanged.Raise(this, nullptr);
}

void CDisplayInformation::SetScreenSize(uint32_t width, uint32_t height) {
  m_screenWidth = width;
  m_screenHeight = height;
}

}  // namespace TQ::Platform::Xaml
