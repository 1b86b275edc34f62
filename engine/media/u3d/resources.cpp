/*
 * Builds tagged float colours and hands out passes and texture layers by index, throwing on a bad
 * index rather than returning null.
 */
#include "engine/media/u3d/resources.h"

#include <algorithm>

#include "engine/foundation/errors.h"

namespace TQ {
namespace U3D {

ColorRecord MakeRGBFloat(float r, float g, float b) {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  c.SetFloat(0, r);
  c.SetFloat(1, g);
  c.SetFloat(2, b);
  return c;
}

ColorRecord MakeRGBAFloat(float r, float g, float b, float a) {
  // Reuses the three-component record, then changes its tag and fills slot 3.
  ColorRecord c = MakeRGBFloat(r, g, b);
  c.tag = ColorTagRGBAFloat;
  c.SetFloat(3, a);
  return c;
}

CRenderPass* CViewResource::GetPass(uint32_t i) {
  if (i >= m_passes.size()) ThrowEngineError(ErrorOutOfRange);
  return &m_passes[i];
}

void CLitTextureShader::SetAlphaTestReference(float value) {
  // NaN fails both comparisons and becomes 0; 1.5 becomes 1.
  m_alphaReference = value >= 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
}

CTextureLayer* CLitTextureShader::GetTextureLayer(uint32_t i) {
  if (i >= kLayerCount) ThrowEngineError(ErrorOutOfRange);
  return &m_layers[i];
}

}  // namespace U3D
}  // namespace TQ
