#include "engine/media/u3d/geometry.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace U3D {

void ShadingDescription::SetLayerCount(uint32_t count) {
  if (count > kMaxLayers) ThrowEngineError(ErrorInvalidParam);
  layerCount = count;
}

CAuthorLineSet::CAuthorLineSet(const LineSetCounts& counts) : m_counts(counts) {
  const uint64_t lines = counts.lines;
  linePositions.resize(2 * lines);
  positions.resize(3 * uint64_t{counts.positions});
  if (counts.normals > 0) {
    lineNormals.resize(2 * lines);
    normals.resize(3 * uint64_t{counts.normals});
  }
  if (counts.diffuse > 0) {
    lineDiffuse.resize(2 * lines);
    diffuse.resize(4 * uint64_t{counts.diffuse});
  }
  if (counts.specular > 0) {
    lineSpecular.resize(2 * lines);
    specular.resize(4 * uint64_t{counts.specular});
  }
  if (counts.shadings > 0) {
    lineShadings.resize(lines);
    shadings.resize(counts.shadings);
  }
  textureCoordinates.resize(4 * uint64_t{counts.textureCoordinates});
}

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
