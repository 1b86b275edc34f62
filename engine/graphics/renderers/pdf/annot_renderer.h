#pragma once
// Renderers that draw one annotation or one appearance at a time, synchronously, over the full
// PDF renderer: for a viewer drawing annotations over a cached page, in editing tools and in
// thumbnails of single annotations. The drawing context hands them out; they are counted
// through their annotation interface and deleted by the last release.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"

namespace TQ {

struct tq_matrix;

namespace PDF {
class IDictionary;
class IXOForm;
}  // namespace PDF

namespace Graphics {

class IPDFAnnotRenderer : public IRefObject {
 public:
  // The matrix maps page space onto the device (before the device transform the renderer was
  // made under); the clip is in page space.
  virtual void Begin(const tq_matrix& matrix, const tq_rect* clip, uint32_t flags) = 0;
  // The annotation's normal appearance on its rectangle, with the visibility rules of the flags
  // given to Begin. With `suppressBackground`, fills of rectangles covering most of the
  // appearance box are left out.
  virtual void DrawAnnotation(PDF::IDictionary* annotation, bool suppressBackground) = 0;
  // The form fitted into the target rectangle (page space), turned by `angle` degrees.
  virtual void DrawAppearance(PDF::IXOForm* form, const tq_rect& target, bool suppressBackground,
                              double angle) = 0;
  virtual uint32_t GetFlags() const = 0;

 protected:
  ~IPDFAnnotRenderer() = default;
};

// Annotations of XPS documents (xps/xps_annot_renderer.h).
class IXPSAnnotRenderer : public IRefObject {
 public:
  virtual void Begin(const tq_matrix& matrix, const tq_rect* clip) = 0;
  virtual void DrawAnnotation(IRefObject* annotation) = 0;

 protected:
  ~IXPSAnnotRenderer() = default;
};

class CD2DAnnotRenderer final : public CD2DRendererPDF, public CRefCounter<IPDFAnnotRenderer> {
 public:
  CD2DAnnotRenderer(ID2D1DeviceContext* deviceContext, const RenderSettings& settings);

  using CD2DRendererPDF::Begin;
  void Begin(const tq_matrix& matrix, const tq_rect* clip, uint32_t flags) override;
  void DrawAnnotation(PDF::IDictionary* annotation, bool suppressBackground) override;
  void DrawAppearance(PDF::IXOForm* form, const tq_rect& target, bool suppressBackground,
                      double angle) override;
  uint32_t GetFlags() const override { return GetRenderFlags(); }

  using CBaseMemObject::operator new;
  using CBaseMemObject::operator delete;

 private:
  ~CD2DAnnotRenderer() override = default;
  // Device transform, antialiasing, the current CTM and the pattern base set to the base matrix.
  void Prepare();
  // Runs what was pushed to its end, then deactivates and sets the device transform back.
  void Finish();

  D2D1_MATRIX_3X2_F m_initialTransform = {1, 0, 0, 1, 0, 0};
  D2D1_MATRIX_3X2_F m_baseMatrix = {1, 0, 0, 1, 0, 0};
};

}  // namespace Graphics
}  // namespace TQ
