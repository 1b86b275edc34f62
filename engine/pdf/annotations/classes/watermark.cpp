/*
 * Keeps a fixed-print watermark's rectangle, offsets and matrix in step. The presence of the
 * FixedPrint dictionary is the mode switch, and it holds H, V and the matrix. The offset and
 * matrix setters read the old value first, then carry the rectangle from the old placement to the
 * new one. Transform works the other way round: it computes the effective rectangle on the page,
 * then splits it into a size and two offsets.
 */
#include "engine/pdf/annotations/classes/watermark.h"

#include <algorithm>
#include <cmath>

#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

// NaN is outside what std::clamp handles, so it is caught first and becomes 0.
double Clamp01(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

// The visible box of the annotation's page: the crop box clipped to the media box, both looked up
// along the page tree. False without a page or a media box.
bool VisibleBox(IDictionary* annot, tq_rect& box) {
  IDictionary* page = annot->GetDictionary("P");
  if (!page) return false;
  auto* media = static_cast<IArray*>(FindInheritedEntry(page, "MediaBox", ObjectArray));
  if (!media) return false;
  ArrayToRect(media, box);
  box.Normalize();
  if (auto* crop = static_cast<IArray*>(FindInheritedEntry(page, "CropBox", ObjectArray))) {
    tq_rect clip;
    ArrayToRect(crop, clip);
    clip.Normalize();
    // A media box of 0..612 with a crop of 50..700 gives 50..612, a width of 562. A crop box that
    // misses the media box leaves the whole media box in use.
    const double x0 = std::max(box.x, clip.x), y0 = std::max(box.y, clip.y);
    const double x1 = std::min(box.x + box.width, clip.x + clip.width);
    const double y1 = std::min(box.y + box.height, clip.y + clip.height);
    if (x1 > x0 && y1 > y0) box = tq_rect(x0, y0, x1 - x0, y1 - y0);
  }
  return std::isfinite(box.width) && std::isfinite(box.height);
}

}  // namespace

IDictionary* CWatermark::FixedPrint(bool create) {
  IDictionary* fixed = Dict()->GetDictionary("FixedPrint");
  if (!fixed && create) {
    IObjectFactory* factory = Dict()->GetObjectFactory();
    fixed = factory->CreateDictionary(nullptr, false);
    fixed->Set("Type", factory->CreateName("FixedPrint", true, false));
    Dict()->Set("FixedPrint", fixed);
  }
  return fixed;
}

bool CWatermark::IsFixedPrint() { return FixedPrint(false) != nullptr; }

void CWatermark::SetFixedPrint(bool on) {
  if (on) {
    FixedPrint(true);
  } else {
    Dict()->Remove("FixedPrint");
  }
}

double CWatermark::Offset(const char* key) {
  IDictionary* fixed = FixedPrint(false);
  INumeric* value = fixed ? fixed->GetNumeric(key) : nullptr;
  return value ? Clamp01(value->GetReal()) : 0;
}

double CWatermark::GetHorizontalOffset() { return Offset("H"); }
double CWatermark::GetVerticalOffset() { return Offset("V"); }

// The rectangle moves by the change of offset times the visible box, the box the offsets are
// fractions of when the watermark is placed.
void CWatermark::SetOffset(const char* key, double value, bool horizontal) {
  value = Clamp01(value);
  tq_rect box, rect;
  if (IsFixedPrint() && VisibleBox(Dict(), box) && GetRect(rect)) {
    // Needs the stored offset, so the shift is worked out before the new value is set: on a box
    // 600 wide, H going from 0.25 to 0.5 moves the rectangle by 150.
    const double shift = (value - Offset(key)) * (horizontal ? box.width : box.height);
    (horizontal ? rect.x : rect.y) += shift;
    if (std::isfinite(rect.x) && std::isfinite(rect.y)) CAnnot::SetRect(rect);
  }
  // Makes FixedPrint when it is missing, so setting an offset also turns fixed print on; the
  // rectangle is not moved in that case.
  FixedPrint(true)->Set(key, Dict()->GetObjectFactory()->CreateNumeric(value, true, false));
}

void CWatermark::SetHorizontalOffset(double h) { SetOffset("H", h, true); }
void CWatermark::SetVerticalOffset(double v) { SetOffset("V", v, false); }

void CWatermark::GetFixedPrintMatrix(tq_matrix& matrix) {
  IDictionary* fixed = FixedPrint(false);
  ArrayToMatrix(fixed ? fixed->GetArray("Matrix") : nullptr, matrix);
}

void CWatermark::SetFixedPrintMatrix(const tq_matrix& matrix) {
  tq_matrix old;
  // Must be read before the new matrix replaces it below.
  GetFixedPrintMatrix(old);
  IDictionary* fixed = FixedPrint(true);
  fixed->Set("Matrix", MatrixToArray(Dict()->GetObjectFactory(), matrix));
  tq_rect rect;
  if (!GetRect(rect)) return;
  // Undo the old matrix, then apply the new one, so that setting a matrix twice does not
  // compound.
  tq_matrix inverse = old;
  // A rectangle 200 wide under an old scale of 2 goes back to 100, then to 300 under a new scale
  // of 3. An old matrix without an inverse leaves the rectangle as it is.
  if (!inverse.Invert()) return;
  inverse.TransformRect(rect);
  matrix.TransformRect(rect);
  if (std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
      std::isfinite(rect.height))
    CAnnot::SetRect(rect);
}

void CWatermark::Transform(const tq_matrix& matrix) {
  if (!IsFixedPrint()) {
    CAnnot::Transform(matrix);
    return;
  }
  tq_rect box;
  // Both sizes are divisors below, so an empty box leaves the watermark unchanged.
  if (!VisibleBox(Dict(), box) || !(box.width > 0) || !(box.height > 0)) return;
  AnnotInfo info;
  AnnotInfoInit(info, Dict());
  tq_rect effective;
  AnnotInfoGetRect(info, effective, box, true);
  matrix.TransformRect(effective);
  // The size goes into a rectangle at the origin and the position into H and V: an effective x of
  // 150 on a box that starts at 0 and is 600 wide becomes H 0.25.
  CAnnot::SetRect(tq_rect(0, 0, effective.width, effective.height));
  IDictionary* fixed = FixedPrint(true);
  IObjectFactory* factory = Dict()->GetObjectFactory();
  fixed->Set("H", factory->CreateNumeric((effective.x - box.x) / box.width, true, false));
  fixed->Set("V", factory->CreateNumeric((effective.y - box.y) / box.height, true, false));
}

}  // namespace PDF
}  // namespace TQ
