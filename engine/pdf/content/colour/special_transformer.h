#pragma once
// Separation and DeviceN spaces (a tint function over an alternate transformer), and Pattern
// spaces, which convert nothing of their own.

#include "engine/pdf/content/colour/base_transformer.h"
#include "engine/pdf/content/colour/pdf_function.h"

namespace TQ {
namespace PDF {

class CSpecialTransformer final : public CBaseTransformer {
 public:
  CSpecialTransformer(int32_t family, CDom* owner, IArray* array);

  int32_t GetOutputKind() const override;
  uint32_t GetComponentCount() const override { return m_colorants; }
  void ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) override;
  void ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) override;
  void ConvertImagePixels(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent,
                          uint64_t imagePixels) override;

  ICSTransformer* GetAlternate() const { return m_alternate.Get(); }
  bool HasTintFunction() const { return static_cast<bool>(m_function); }

 private:
  // The tint function at `inputs` (one per colorant), its outputs made exactly `outputCount`
  // (missing ones 0, NaN 0). False when the function could not be evaluated: all 0.
  bool EvaluateTint(const float* inputs, tq_array<float>& outputs, uint32_t outputCount);

  ISmartPtr<ICSTransformer> m_alternate;
  uint32_t m_colorants = 0;
  CPDFFunction::Ptr m_function;
};

}  // namespace PDF
}  // namespace TQ
