#pragma once
// Polygon and polyline annotations: the annotation is itself an editable list of points over
// its "Vertices" array. Polygons close their outline, fill it with the interior colour and may
// have a cloudy border; polylines stay open and may end in line endings, which point outward
// as on lines.

#include <cstdint>

#include "engine/graphics/geometry/points_array.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/document/measure/measure.h"

namespace TQ {
namespace PDF {

class IMeasure;
struct AppearanceBuilder;

class IPolyShape : public IMarkupAnnot {
 public:
  virtual double GetBorderWidth() = 0;
  virtual void SetBorderWidth(double width) = 0;
  virtual int32_t GetBorderStyle() = 0;
  virtual void SetBorderStyle(int32_t style) = 0;
  // Owned by the annotation until the next read; null without IC.
  virtual const ColorRecord* GetInteriorColor() = 0;
  virtual void SetInteriorColor(const ColorRecord& colour) = 0;
  virtual ISmartPtr<IStr> GetIntent() = 0;
  virtual void SetIntent(const char16_t* text) = 0;
  virtual ISmartPtr<IMeasure> GetMeasure(bool create, int32_t kind) = 0;
  // Builds the appearance, fits the rectangle to it and stores it under "AP"; ErrorInvalidUse
  // with fewer than two points.
  virtual void RebuildAppearance() = 0;

 protected:
  ~IPolyShape() = default;
};

class IPolygon : public IPolyShape {
 public:
  virtual int32_t GetBorderEffect() = 0;
  virtual void SetBorderEffect(int32_t effect) = 0;
  virtual double GetBorderEffectIntensity() = 0;
  virtual void SetBorderEffectIntensity(double value) = 0;

 protected:
  ~IPolygon() = default;
};

class IPolyline : public IPolyShape {
 public:
  virtual int32_t GetStartEnding() = 0;
  virtual void SetStartEnding(int32_t code) = 0;
  virtual int32_t GetEndEnding() = 0;
  virtual void SetEndEnding(int32_t code) = 0;

 protected:
  ~IPolyline() = default;
};

template <class T>
class CPolygonAndPolyline : public CAnnot<T>, public Graphics::IPointsArray, public IMeasureBBox {
 public:
  void Transform(const tq_matrix& matrix) override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;

  // Graphics::IPointsArray over "Vertices"
  uint32_t GetCount() override;
  void GetPoint(uint32_t index, tq_point& point) override;
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;

  double GetBorderWidth() override;
  void SetBorderWidth(double width) override;
  int32_t GetBorderStyle() override;
  void SetBorderStyle(int32_t style) override;
  const ColorRecord* GetInteriorColor() override;
  void SetInteriorColor(const ColorRecord& colour) override;
  ISmartPtr<IStr> GetIntent() override;
  void SetIntent(const char16_t* text) override;
  ISmartPtr<IMeasure> GetMeasure(bool create, int32_t kind) override;
  void RebuildAppearance() override;

  bool GetBBox(tq_rect& rect) override { return this->GetRect(rect); }

 protected:
  CPolygonAndPolyline(IDictionary* dictionary, uint32_t kind) : CAnnot<T>(dictionary, kind) {}
  bool BuildsOwnAppearance() override { return true; }
  IStreamObject* BuildAppearance() override;
  // Draws and paints the points after the common set-up; adds what it draws to `bounds`.
  virtual void DrawShape(AppearanceBuilder& builder, const tq_vector<tq_point>& points, bool hasStroke,
                         bool hasFill, double width, tq_vector<tq_point>& bounds, double& margin) = 0;

 private:
  IStreamObject* Build(tq_rect& bbox);
  ColorRecord m_interior{};
};

class CPolygon final : public CPolygonAndPolyline<IPolygon> {
 public:
  explicit CPolygon(IDictionary* dictionary) : CPolygonAndPolyline(dictionary, AnnotKindPolygon) {}

  int32_t GetBorderEffect() override;
  void SetBorderEffect(int32_t effect) override;
  double GetBorderEffectIntensity() override;
  void SetBorderEffectIntensity(double value) override;

 protected:
  void DrawShape(AppearanceBuilder& builder, const tq_vector<tq_point>& points, bool hasStroke, bool hasFill,
                 double width, tq_vector<tq_point>& bounds, double& margin) override;
};

class CPolyline final : public CPolygonAndPolyline<IPolyline> {
 public:
  explicit CPolyline(IDictionary* dictionary) : CPolygonAndPolyline(dictionary, AnnotKindPolyLine) {}

  int32_t GetStartEnding() override;
  void SetStartEnding(int32_t code) override;
  int32_t GetEndEnding() override;
  void SetEndEnding(int32_t code) override;

 protected:
  void DrawShape(AppearanceBuilder& builder, const tq_vector<tq_point>& points, bool hasStroke, bool hasFill,
                 double width, tq_vector<tq_point>& bounds, double& margin) override;
};

extern template class CPolygonAndPolyline<IPolygon>;
extern template class CPolygonAndPolyline<IPolyline>;

}  // namespace PDF
}  // namespace TQ
