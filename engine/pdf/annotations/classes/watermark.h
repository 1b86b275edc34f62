#pragma once
// Watermark annotations. With "FixedPrint" a watermark keeps a size-only rectangle and is placed
// by offsets H and V, fractions of its page's visible box, and by an optional matrix, so that
// it prints at the same relative place on any page size.

#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class IWatermark : public IAnnot {
 public:
  virtual bool IsFixedPrint() = 0;
  // Off removes "FixedPrint" with its matrix and offsets.
  virtual void SetFixedPrint(bool on) = 0;
  // H and V clamped to 0..1; 0 when missing.
  virtual double GetHorizontalOffset() = 0;
  // Clamped to 0..1; a fixed-print watermark on a page moves its rectangle with the offset.
  virtual void SetHorizontalOffset(double h) = 0;
  virtual double GetVerticalOffset() = 0;
  virtual void SetVerticalOffset(double v) = 0;
  // The identity when missing.
  virtual void GetFixedPrintMatrix(tq_matrix& matrix) = 0;
  // The rectangle is mapped back through the old matrix and forward through the new one.
  virtual void SetFixedPrintMatrix(const tq_matrix& matrix) = 0;

 protected:
  ~IWatermark() = default;
};

class CWatermark final : public CAnnot<IWatermark> {
 public:
  explicit CWatermark(IDictionary* dictionary) : CAnnot(dictionary, AnnotKindWatermark) {}

  bool IsFixedPrint() override;
  void SetFixedPrint(bool on) override;
  double GetHorizontalOffset() override;
  void SetHorizontalOffset(double h) override;
  double GetVerticalOffset() override;
  void SetVerticalOffset(double v) override;
  void GetFixedPrintMatrix(tq_matrix& matrix) override;
  void SetFixedPrintMatrix(const tq_matrix& matrix) override;
  void Transform(const tq_matrix& matrix) override;

 private:
  IDictionary* FixedPrint(bool create);
  double Offset(const char* key);
  void SetOffset(const char* key, double value, bool horizontal);
};

}  // namespace PDF
}  // namespace TQ
