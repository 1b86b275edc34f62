#pragma once
// Line annotations: two end points ("L"), line endings, leader lines of dimension lines, a
// caption, an interior colour for closed endings, an intent and a measure. The appearance is
// drawn in the frame of the line (start at the origin, end on the x axis) and placed by the
// content itself, so its BBox is in page space.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/document/measure/measure.h"

namespace TQ {
namespace PDF {

class IMeasure;

enum LineCaption : int32_t { LineCaptionNone = 0, LineCaptionInline = 1, LineCaptionTop = 2 };

class ILine : public IMarkupAnnot {
 public:
  // ErrorInvalidFormat when "L" lacks the point or holds no numbers there.
  virtual tq_point GetStartPoint() = 0;
  virtual void SetStartPoint(const tq_point& point) = 0;
  virtual int32_t GetStartEnding() = 0;
  virtual void SetStartEnding(int32_t code) = 0;
  virtual tq_point GetEndPoint() = 0;
  // On a line without both points, both ends go to the point.
  virtual void SetEndPoint(const tq_point& point) = 0;
  virtual int32_t GetEndEnding() = 0;
  virtual void SetEndEnding(int32_t code) = 0;
  virtual double GetBorderWidth() = 0;
  virtual void SetBorderWidth(double width) = 0;
  virtual int32_t GetBorderStyle() = 0;
  virtual void SetBorderStyle(int32_t style) = 0;
  // Owned by the annotation until the next read; null without IC.
  virtual const ColorRecord* GetInteriorColor() = 0;
  virtual void SetInteriorColor(const ColorRecord& colour) = 0;
  virtual double GetLeaderLength() = 0;
  virtual void SetLeaderLength(double value) = 0;
  virtual double GetLeaderExtension() = 0;
  virtual void SetLeaderExtension(double value) = 0;
  // Kept as a non-negative number.
  virtual double GetLeaderOffset() = 0;
  virtual void SetLeaderOffset(double value) = 0;
  virtual int32_t GetCaption() = 0;
  virtual void SetCaption(int32_t mode) = 0;
  virtual tq_point GetCaptionOffset() = 0;
  virtual void SetCaptionOffset(const tq_point& offset) = 0;
  virtual ISmartPtr<IStr> GetIntent() = 0;
  virtual void SetIntent(const char16_t* text) = 0;
  virtual ISmartPtr<IMeasure> GetMeasure(bool create, int32_t kind) = 0;
  // Builds the appearance, fits the rectangle to it and stores it under "AP"; ErrorInvalidUse
  // when none can be built.
  virtual void RebuildAppearance() = 0;

 protected:
  ~ILine() = default;
};

class CLine final : public CAnnot<ILine>, public IMeasureBBox {
 public:
  explicit CLine(IDictionary* dictionary) : CAnnot<ILine>(dictionary, AnnotKindLine) {}

  void ConvertToPDFA(CConvert2PDFAContext* context) override;

  // The rectangle and both end points move; leader lengths stay as they are.
  void Transform(const tq_matrix& matrix) override;
  tq_point GetStartPoint() override;
  void SetStartPoint(const tq_point& point) override;
  int32_t GetStartEnding() override;
  void SetStartEnding(int32_t code) override;
  tq_point GetEndPoint() override;
  void SetEndPoint(const tq_point& point) override;
  int32_t GetEndEnding() override;
  void SetEndEnding(int32_t code) override;
  double GetBorderWidth() override;
  void SetBorderWidth(double width) override;
  int32_t GetBorderStyle() override;
  void SetBorderStyle(int32_t style) override;
  const ColorRecord* GetInteriorColor() override;
  void SetInteriorColor(const ColorRecord& colour) override;
  double GetLeaderLength() override;
  void SetLeaderLength(double value) override;
  double GetLeaderExtension() override;
  void SetLeaderExtension(double value) override;
  double GetLeaderOffset() override;
  void SetLeaderOffset(double value) override;
  int32_t GetCaption() override;
  void SetCaption(int32_t mode) override;
  tq_point GetCaptionOffset() override;
  void SetCaptionOffset(const tq_point& offset) override;
  ISmartPtr<IStr> GetIntent() override;
  void SetIntent(const char16_t* text) override;
  ISmartPtr<IMeasure> GetMeasure(bool create, int32_t kind) override;
  void RebuildAppearance() override;

  bool GetBBox(tq_rect& rect) override { return GetRect(rect); }

 protected:
  bool BuildsOwnAppearance() override { return true; }
  // Null for a line without both end points.
  IStreamObject* BuildAppearance() override;

 private:
  IStreamObject* Build(tq_rect& bbox);
  double Number(const char* key);
  void SetNumber(const char* key, double value);

  ColorRecord m_interior{};
};

}  // namespace PDF
}  // namespace TQ
