#pragma once
// Device colours by fixed formulas: DeviceRGB, DeviceGray and DeviceCMYK into RGB, and the
// RGB-to-CMYK conversion (gray and RGB into CMYK).

#include "engine/pdf/content/colour/base_transformer.h"

namespace TQ {
namespace PDF {

class CDeviceTransformer final : public CBaseTransformer {
 public:
  CDeviceTransformer(int32_t family, CDom* owner, int32_t outputKind);

  int32_t GetOutputKind() const override { return m_outputKind; }
  uint32_t GetComponentCount() const override;
  void ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) override;
  void ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) override;

 private:
  const int32_t m_outputKind;
};

}  // namespace PDF
}  // namespace TQ
