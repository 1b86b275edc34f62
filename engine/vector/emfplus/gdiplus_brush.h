#pragma once
// EMF+ brushes and how each becomes PDF paint: a colour with its opacity, a tiling pattern
// (hatch, texture, linear gradient) or, where no pattern can be made, a fallback colour.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/vector/emfplus/gdiplus_objects.h"

namespace TQ::PDF {
class IObject;
class IDictionary;
class IObjectFactory;
namespace Content {
class CPDFGraphics;
}
}  // namespace TQ::PDF

namespace TQ::PDF {

class CGDIPlusImage;

// Colour and opacity of the side being set from one ARGB value; the other side's opacity stays.
void SelectArgbColor(Content::CPDFGraphics& graphics, uint32_t argb, bool stroke);

// A type 2 function dictionary: C0 and C1 of n components, exponent N, domain [0 1].
IDictionary* MakeExponentialFunction(IObjectFactory& factory, const double* c0, const double* c1, uint32_t n,
                                     double exponent);

// A tiling pattern drawing `xobject` over a w × h cell (mirrored copies for the flip modes),
// under the pattern matrix m; null when m or the cell is not usable.
IObject* MakeImagePattern(Content::CPDFGraphics& graphics, IRefObject* xobject, uint32_t wrapMode,
                          const tq_matrix& m, double w, double h);

class CGDIPlusBrush : public CGDIPlusObject {
 public:
  uint32_t GetObjectType() const override { return kGDIPlusBrush; }
  virtual uint32_t GetBrushType() const = 0;
  // Makes the brush the fill (or stroke) paint; `matrix` takes world coordinates to the form.
  virtual void Select(Content::CPDFGraphics& graphics, const tq_matrix& matrix, bool stroke,
                      uint32_t importOptions) = 0;
  virtual double GetAlpha(bool& uniform) const {
    uniform = true;
    return 1.0;
  }
};

class CSolidBrush final : public CGDIPlusBrush {
 public:
  explicit CSolidBrush(uint32_t argb) : m_argb(argb) {}
  uint32_t GetBrushType() const override { return 0; }
  void Select(Content::CPDFGraphics& graphics, const tq_matrix& matrix, bool stroke,
              uint32_t importOptions) override;
  uint32_t Color() const { return m_argb; }

 private:
  uint32_t m_argb;
};

class CPatternBrush : public CGDIPlusBrush {
 public:
  void Select(Content::CPDFGraphics& graphics, const tq_matrix& matrix, bool stroke,
              uint32_t importOptions) final;
  // A pattern object owned by the document, or null.
  virtual IObject* CreatePattern(Content::CPDFGraphics& graphics, const tq_matrix& matrix,
                                 uint32_t importOptions) = 0;
  virtual uint32_t GetFallbackColor() const = 0;
};

class CHatchBrush final : public CPatternBrush {
 public:
  CHatchBrush(uint32_t style, uint32_t fore, uint32_t back) : m_style(style), m_fore(fore), m_back(back) {}
  uint32_t GetBrushType() const override { return 1; }
  IObject* CreatePattern(Content::CPDFGraphics& graphics, const tq_matrix& matrix,
                         uint32_t importOptions) override;
  uint32_t GetFallbackColor() const override { return 0; }
  uint32_t Style() const { return m_style; }
  uint32_t Foreground() const { return m_fore; }
  uint32_t Background() const { return m_back; }

 private:
  uint32_t m_style;
  uint32_t m_fore;
  uint32_t m_back;
  IObject* m_pattern = nullptr;  // owned by the document
};

class CTextureBrush final : public CPatternBrush {
 public:
  CTextureBrush(uint32_t flags, CGDIPlusImage* image, uint32_t wrapMode, const tq_matrix* matrix);
  ~CTextureBrush() override;
  uint32_t GetBrushType() const override { return 2; }
  IObject* CreatePattern(Content::CPDFGraphics& graphics, const tq_matrix& matrix,
                         uint32_t importOptions) override;
  uint32_t GetFallbackColor() const override { return 0; }
  CGDIPlusImage* Image() const { return m_image; }
  uint32_t Flags() const { return m_flags; }
  uint32_t WrapMode() const { return m_wrapMode; }
  const tq_matrix& Matrix() const { return m_matrix; }

 private:
  uint32_t m_flags;
  CGDIPlusImage* m_image;  // counted
  uint32_t m_wrapMode;
  tq_matrix m_matrix;
};

// Blend data of the gradients: one common count of preset colours or factors and positions.
struct SGradientBlend {
  tq_array<uint32_t> colors;
  tq_array<float> factors;
  tq_array<float> positions;
};

class CGradientBrush : public CPatternBrush {
 public:
  uint32_t Flags() const { return m_flags; }
  uint32_t WrapMode() const { return m_wrapMode; }
  const tq_matrix& Matrix() const { return m_matrix; }
  const SGradientBlend& Blend() const { return m_blend; }

 protected:
  CGradientBrush(uint32_t flags, uint32_t wrapMode, const tq_matrix* matrix)
      : m_flags(flags), m_wrapMode(wrapMode) {
    if (matrix) m_matrix = *matrix;
  }
  uint32_t m_flags;
  uint32_t m_wrapMode;
  tq_matrix m_matrix;
  SGradientBlend m_blend;
};

class CLinearGradientBrush final : public CGradientBrush {
 public:
  CLinearGradientBrush(uint32_t flags, uint32_t wrapMode, const tq_rect& rect, uint32_t start, uint32_t end,
                       const tq_matrix* matrix)
      : CGradientBrush(flags, wrapMode, matrix), m_rect(rect), m_start(start), m_end(end) {}
  uint32_t GetBrushType() const override { return 4; }
  IObject* CreatePattern(Content::CPDFGraphics& graphics, const tq_matrix& matrix,
                         uint32_t importOptions) override;
  uint32_t GetFallbackColor() const override { return m_start; }
  double GetAlpha(bool& uniform) const override;
  SGradientBlend& MutableBlend() { return m_blend; }
  SGradientBlend& VerticalBlend() { return m_vertical; }
  const tq_rect& Rect() const { return m_rect; }
  uint32_t StartColor() const { return m_start; }
  uint32_t EndColor() const { return m_end; }

  // The gradient's colour function (a stitching function over the blend, or one exponential).
  IDictionary* MakeGradientFunction(IObjectFactory& factory) const;

 private:
  tq_rect m_rect;
  uint32_t m_start;
  uint32_t m_end;
  SGradientBlend m_vertical;
  IObject* m_shadingForm = nullptr;  // the form that paints the shading; owned by the document
};

class CPathGradientBrush final : public CGradientBrush {
 public:
  CPathGradientBrush(uint32_t flags, uint32_t wrapMode, uint32_t centerColor, const tq_point& center,
                     const tq_matrix* matrix)
      : CGradientBrush(flags, wrapMode, matrix), m_center(centerColor), m_centerPoint(center) {}
  uint32_t GetBrushType() const override { return 3; }
  IObject* CreatePattern(Content::CPDFGraphics&, const tq_matrix&, uint32_t) override { return nullptr; }
  uint32_t GetFallbackColor() const override { return m_center; }
  SGradientBlend& MutableBlend() { return m_blend; }
  tq_array<uint32_t>& SurroundingColors() { return m_surrounding; }
  tq_array<tq_point>& BoundaryPoints() { return m_boundary; }
  void SetBoundaryPath(CGDIPlusPath* path) { m_path.Assign(path); }
  void SetFocusScales(float x, float y) { m_focusX = x, m_focusY = y; }
  const tq_point& CenterPoint() const { return m_centerPoint; }

 private:
  uint32_t m_center;
  tq_point m_centerPoint;
  tq_array<uint32_t> m_surrounding;
  tq_array<tq_point> m_boundary;
  ISmartPtr<CGDIPlusPath> m_path;
  float m_focusX = 1.0f;
  float m_focusY = 1.0f;
};

}  // namespace TQ::PDF
