#pragma once
// A measurement viewport: a rectangle of a page (an element of its "VP" array) with an optional
// name and a measure that says how distances inside it become real-world values.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/measure/measure.h"

namespace TQ {
namespace PDF {

class IMeasureViewport : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetName() = 0;
  virtual void SetName(const char16_t* name) = 0;
  virtual bool GetBBox(tq_rect& rect) = 0;
  virtual void SetBBox(const tq_rect& rect) = 0;
  // Null when absent and not created.
  virtual ISmartPtr<IMeasure> GetMeasure(bool create, int32_t kind) = 0;

 protected:
  ~IMeasureViewport() = default;
};

class CMeasureViewport final : public CDocObjectT<IMeasureViewport>, public IMeasureBBox {
 public:
  static constexpr int32_t kKind = DocObjectMeasureViewport;
  explicit CMeasureViewport(IDictionary* viewport) : CDocObjectT(viewport) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetName() override;
  void SetName(const char16_t* name) override;
  // The rectangle of "BBox", normalised; false (and zeros) when "BBox" is not an array.
  bool GetBBox(tq_rect& rect) override;
  // ErrorInvalidParam for a zero width or height, or a value that is not finite.
  void SetBBox(const tq_rect& rect) override;
  // Creating needs a kind (ErrorInvalidParam for 0).
  ISmartPtr<IMeasure> GetMeasure(bool create, int32_t kind) override;

 private:
  ~CMeasureViewport() override = default;
};

// The viewport object of `viewport` with a new reference; null for null.
ISmartPtr<CMeasureViewport> GetOrCreateViewport(IDictionary* viewport);

// The page operations over a page dictionary's "VP" (see CPage).
ISmartPtr<CMeasureViewport> NextPageViewport(IDictionary* page, CMeasureViewport* previous);
ISmartPtr<CMeasureViewport> AddPageViewport(IDictionary* page);
void RemovePageViewport(IDictionary* page, CMeasureViewport* viewport);

}  // namespace PDF
}  // namespace TQ
