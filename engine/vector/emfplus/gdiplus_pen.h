#pragma once
// EMF+ pens and the custom line caps they may carry.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/vector/emfplus/gdiplus_objects.h"

namespace TQ::PDF {
namespace Content {
class CPDFGraphics;
}

class CGDIPlusBrush;

// The angle of to − from in degrees, in (−180, 180]; 0 for a vector of zero length.
double DirectionAngle(const tq_point& from, const tq_point& to);

class CGDIPlusCustomLineCap : public CGDIPlusObject {
 public:
  uint32_t GetObjectType() const override { return kGDIPlusCustomLineCap; }
  virtual uint32_t GetCapType() const = 0;
  virtual bool IsFilled() const = 0;
  virtual bool IsStroked() const = 0;
  // Draws the cap at `to` for a line arriving from `from`.
  virtual void Draw(Content::CPDFGraphics& graphics, const tq_point& from, const tq_point& to,
                    double penWidth) const = 0;
};

class CDefaultCustomLineCap final : public CGDIPlusCustomLineCap {
 public:
  CDefaultCustomLineCap(CGDIPlusPath* fillPath, CGDIPlusPath* linePath, float baseInset, float widthScale)
      : m_fill(fillPath), m_line(linePath), m_baseInset(baseInset), m_widthScale(widthScale) {}
  uint32_t GetCapType() const override { return 0; }
  bool IsFilled() const override { return m_fill && m_fill->Count() > 0; }
  bool IsStroked() const override { return m_line && m_line->Count() > 0; }
  void Draw(Content::CPDFGraphics& graphics, const tq_point& from, const tq_point& to,
            double penWidth) const override;
  float BaseInset() const { return m_baseInset; }
  float WidthScale() const { return m_widthScale; }

 private:
  ISmartPtr<CGDIPlusPath> m_fill;
  ISmartPtr<CGDIPlusPath> m_line;
  float m_baseInset;
  float m_widthScale;
};

// An arrow head of the given width and height (in pen widths), its base notched by the middle
// inset; filled with the pen's brush when its fill state says so, else outlined.
class CAdjustableArrowCustomLineCap final : public CGDIPlusCustomLineCap {
 public:
  CAdjustableArrowCustomLineCap(bool filled, float width, float height, float middleInset, float widthScale)
      : m_filled(filled),
        m_width(width),
        m_height(height),
        m_middleInset(middleInset),
        m_widthScale(widthScale) {}
  uint32_t GetCapType() const override { return 1; }
  bool IsFilled() const override { return m_filled; }
  bool IsStroked() const override { return true; }
  void Draw(Content::CPDFGraphics& graphics, const tq_point& from, const tq_point& to,
            double penWidth) const override;
  float WidthScale() const { return m_widthScale; }

 private:
  bool m_filled;
  float m_width;
  float m_height;
  float m_middleInset;
  float m_widthScale;
};

class CGDIPlusPen final : public CGDIPlusObject {
 public:
  uint32_t GetObjectType() const override { return kGDIPlusPen; }

  float width = 0;
  uint32_t unit = 0;
  tq_matrix matrix;
  uint32_t startCap = 0;
  uint32_t endCap = 0;
  uint32_t join = 0;
  float miterLimit = 10.0f;
  uint32_t lineStyle = 0;
  uint32_t dashedLineCap = 0;
  float dashOffset = 0;
  tq_array<float> dashes;
  uint32_t alignment = 0;
  tq_array<float> compound;
  ISmartPtr<CGDIPlusCustomLineCap> customStartCap;
  ISmartPtr<CGDIPlusCustomLineCap> customEndCap;
  ISmartPtr<CGDIPlusBrush> brush;
};

}  // namespace TQ::PDF
