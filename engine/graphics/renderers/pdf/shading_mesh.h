#pragma once
// The colours and the geometry of PDF shadings that are not a single gradient: function-based
// shadings sampled onto a grid, and the triangle and patch meshes (free-form and lattice
// triangles, Coons and tensor patches) read into tensor patches that the device draws as one
// gradient mesh. Everything is in shading space.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/colour/pdf_function.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace PDF {
class IDictionary;
class IResources;
class ICSTransformer;
}  // namespace PDF

namespace Graphics {

// Turns the values a shading gives a point (colour components, or the inputs of its Function)
// into a straight RGB colour.
class CShadingColours {
 public:
  // False when the shading names no usable colour space: its ColorSpace through the resources,
  // else `fallback`. A Function that cannot be made is ignored for meshes (the vertices then
  // carry components) but leaves a function-based shading without colours (false).
  bool Init(PDF::IDictionary* shading, PDF::IResources* resources, PDF::ICSTransformer* fallback, int32_t intent,
            bool needsFunction);
  bool HasFunction() const { return !m_functions.empty(); }
  // The values each vertex carries: one parameter with a Function, else the space's components.
  uint32_t GetValueCount() const;
  D2D1_COLOR_F Convert(const float* values, uint32_t count);
  // The colours Convert gives the points (first[i], second), i < count, for a device RGB shading
  // of one two-input sampled function, the common function-based shading; false, nothing
  // written, for any other shading.
  bool ConvertRow(const float* first, uint32_t count, float second, D2D1_COLOR_F* colours);

 private:
  ISmartPtr<PDF::ICSTransformer> m_space;
  tq_vector<PDF::CPDFFunction::Ptr> m_functions;
  int32_t m_intent = 2;
  uint32_t m_componentCount = 0;
  bool m_plainRGB = false;
  tq_array<float> m_outputs;
  tq_vector<float> m_rowOutputs;
  tq_array<float> m_components;
};

// A function-based shading (type 1) sampled at the centres of a columns × rows grid over its
// Domain: premultiplied BGRA rows with a transparent border of one pixel, so that a clamped
// bitmap brush paints nothing outside the Domain; `toShading` maps the bitmap's pixels to
// shading space (Matrix applied). Empty when the shading has no usable function.
struct SampledShading {
  uint32_t width = 0;   // columns + 2
  uint32_t height = 0;  // rows + 2
  tq_vector<uint8_t> pixels;
  D2D1_MATRIX_3X2_F toShading{1, 0, 0, 1, 0, 0};
};
// The Domain rectangle under the shading's Matrix (x0, y0, x1, y1 in shading space, as a
// parallelogram's four corners) and the Matrix itself.
bool FunctionShadingGeometry(PDF::IDictionary* shading, float domain[4], D2D1_MATRIX_3X2_F& matrix);
// `area` (x0, x1, y0, y1) is the part of the Domain sampled.
void SampleFunctionShading(PDF::IDictionary* shading, CShadingColours& colours, const float area[4], uint32_t columns,
                           uint32_t rows, SampledShading& out);

// The patches of a mesh shading (types 4 to 7) from its stream, at most `maxPatches` of them;
// triangles become patches with one collapsed edge. Damaged or truncated data ends the mesh
// where it stops making sense; parameters outside what the format allows give no patches.
void ReadMeshShading(PDF::IDictionary* shading, int32_t shadingType, CShadingColours& colours,
                     uint32_t maxPatches, tq_vector<D2D1_GRADIENT_MESH_PATCH>& patches);

// The bounding box (left, top, right, bottom) of the patches' control points; false without
// patches or with non-finite points.
bool MeshBounds(const tq_vector<D2D1_GRADIENT_MESH_PATCH>& patches, D2D1_RECT_F& bounds);

}  // namespace Graphics
}  // namespace TQ
