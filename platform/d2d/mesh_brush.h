#pragma once
// A brush of ours, for targets that keep vectors (the pages of a print job): it paints a gradient
// mesh's patches, in brush space, and nothing outside them, so that a surface writing shadings of
// patches receives the mesh as one, not as pixels.

#include "platform/d2d/d2d1.h"

namespace TQ::Platform::D2D {

// E_INVALIDARG for a mesh that is not the stand-in's.
HRESULT CreateGradientMeshBrush(ID2D1GradientMesh* mesh, const D2D1_BRUSH_PROPERTIES* properties,
                                ID2D1Brush** brush);

}  // namespace TQ::Platform::D2D
