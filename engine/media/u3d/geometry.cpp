/*
 * Refuses layer counts above eight and list indexes past the end by raising an engine error before
 * anything is stored or read; the pointers handed out point into the owners' vectors, so growing
 * those can invalidate them.
 */
#include "engine/media/u3d/geometry.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace U3D {

void ShadingDescription::SetLayerCount(uint32_t count) {
  if (count > kMaxLayers) ThrowEngineError(ErrorInvalidParam);
  layerCount = count;
}

CAuthorLineSet::CAuthorLineSet(const LineSetCounts& counts) : m_counts(counts) {}

const char16_t* CShaderList::GetName(uint32_t i) const {
  if (i >= m_names.size()) ThrowEngineError(ErrorOutOfRange);
  return m_names[i].c_str();
}

CShaderList* CShadingModifier::GetShaderList(uint32_t i) {
  if (i >= m_lists.size()) ThrowEngineError(ErrorOutOfRange);
  return &m_lists[i];
}

}  // namespace U3D
}  // namespace TQ
