#pragma once
// Whether the device has a touch screen: the platform's answer, which a host (or a test) sets.

#include <cstdint>

namespace TQ::Platform::Xaml {

class CTouchCapabilities {
 public:
  // 1 when a touch screen is present, 0 otherwise (0 unless set).
  static int32_t TouchPresent();
  static void SetTouchPresent(int32_t present);
};

}  // namespace TQ::Platform::Xaml
