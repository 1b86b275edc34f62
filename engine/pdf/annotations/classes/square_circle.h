#pragma once
// Square and circle annotations: a border (width, style, cloudy effect), an interior colour, the
// RD margins between the rectangle and the drawn shape, and a measure. The margins are taken
// and returned as left, upper, right, lower; RD stores them as [left lower right upper].

#include <cstdint>

#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/document/measure/measure.h"

namespace TQ {
namespace PDF {

class IMeasure;
struct AppearanceBuilder;

class ISquareOrCircle : public IMarkupAnnot {
 public:
  virtual double GetBorderWidth() = 0;
  virtual void SetBorderWidth(double width) = 0;
  virtual int32_t GetBorderStyle() = 0;
  virtual void SetBorderStyle(int32_t style) = 0;
  virtual int32_t GetBorderEffect() = 0;
  virtual void SetBorderEffect(int32_t effect) = 0;
  virtual double GetBorderEffectIntensity() = 0;
  virtual void SetBorderEffectIntensity(double value) = 0;
  // Owned by the annotation until the next read; null without IC.
  virtual const ColorRecord* GetInteriorColor() = 0;
  virtual void SetInteriorColor(const ColorRecord& colour) = 0;
  // The inner margins as (left, bottom, right, top); "RD" stores them [left top right bottom].
  virtual void GetRD(double& left, double& bottom, double& right, double& top) = 0;
  // Margins that are negative or do not fit the rectangle raise ErrorInvalidParam.
  virtual void SetRD(double left, double bottom, double right, double top) = 0;
  // Builds the appearance and stores it as "N" under "AP"; ErrorInvalidUse when none can be built.
  virtual void RebuildAppearance() = 0;
  virtual ISmartPtr<IMeasure> GetMeasure(bool create, int32_t kind) = 0;

 protected:
  ~ISquareOrCircle() = default;
};

class ISquare : public ISquareOrCircle {
 protected:
  ~ISquare() = default;
};

class ICircle : public ISquareOrCircle {
 protected:
  ~ICircle() = default;
};

template <class T>
class CSquareAndCircle : public CAnnot<T>, public IMeasureBBox {
 public:
  void SetRect(const tq_rect& rect) override;
  void Transform(const tq_matrix& matrix) override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;

  double GetBorderWidth() override;
  void SetBorderWidth(double width) override;
  int32_t GetBorderStyle() override;
  void SetBorderStyle(int32_t style) override;
  int32_t GetBorderEffect() override;
  void SetBorderEffect(int32_t effect) override;
  double GetBorderEffectIntensity() override;
  void SetBorderEffectIntensity(double value) override;
  const ColorRecord* GetInteriorColor() override;
  void SetInteriorColor(const ColorRecord& colour) override;
  void GetRD(double& left, double& bottom, double& right, double& top) override;
  void SetRD(double left, double bottom, double right, double top) override;
  void RebuildAppearance() override;
  ISmartPtr<IMeasure> GetMeasure(bool create, int32_t kind) override;

  bool GetBBox(tq_rect& rect) override { return this->GetRect(rect); }

 protected:
  CSquareAndCircle(IDictionary* dictionary, uint32_t kind) : CAnnot<T>(dictionary, kind) {}
  bool BuildsOwnAppearance() override { return true; }
  IStreamObject* BuildAppearance() override;
  // The shape inside `inner` for the kind: `plain` its outline, else a cloud of radius `r`.
  virtual void DrawOutline(AppearanceBuilder& builder, const tq_rect& inner, bool cloudy, double r) = 0;

 private:
  ColorRecord m_interior{};
};

class CSquare final : public CSquareAndCircle<ISquare> {
 public:
  explicit CSquare(IDictionary* dictionary) : CSquareAndCircle(dictionary, AnnotKindSquare) {}

 protected:
  void DrawOutline(AppearanceBuilder& builder, const tq_rect& inner, bool cloudy, double r) override;
};

class CCircle final : public CSquareAndCircle<ICircle> {
 public:
  explicit CCircle(IDictionary* dictionary) : CSquareAndCircle(dictionary, AnnotKindCircle) {}

 protected:
  void DrawOutline(AppearanceBuilder& builder, const tq_rect& inner, bool cloudy, double r) override;
};

extern template class CSquareAndCircle<ISquare>;
extern template class CSquareAndCircle<ICircle>;

}  // namespace PDF
}  // namespace TQ
