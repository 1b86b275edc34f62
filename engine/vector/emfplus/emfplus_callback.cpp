// The objects the create operations make: built here from what the reader decoded, so that the
// importer only files them and a receiver of its own gets the same objects.

#include "engine/vector/emfplus/emfplus_callback.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/vector/emfplus/emfplus_bytes.h"
#include "engine/vector/emfplus/gdiplus_brush.h"
#include "engine/vector/emfplus/gdiplus_image.h"
#include "engine/vector/emfplus/gdiplus_pen.h"
#include "engine/vector/emfplus/gdiplus_region.h"

namespace TQ::GDIPlus {

namespace {

// Copies raw bytes, so T has to be a plain type laid out just like the fields in the record. Data
// at an odd address is fine.
template <class T>
void CopyArray(tq_array<T>& out, const uint8_t* data, uint32_t count) {
  // Cleared before the test, so null data or a zero count leaves an empty array and not the old
  // content.
  out.Clear();
  if (!data || !count) return;
  out.Resize(count, false);
  out.SetCount(count);
  std::memcpy(out.Data(), data, sizeof(T) * size_t(count));
}

// A zero count leaves the blend as the brush's constructor made it. Otherwise positions, colours
// and factors share one count, and each source array must hold that many entries. Absent colours
// or factors leave the blend's own in place, while absent positions empty its list.
void CopyBlend(PDF::SGradientBlend& out, const SEMFPlusBlend& b) {
  if (!b.count) return;
  CopyArray(out.positions, b.positions, b.count);
  if (b.colors) CopyArray(out.colors, b.colors, b.count);
  if (b.factors) CopyArray(out.factors, b.factors, b.count);
}

}  // namespace

// Like the other create methods here, it leaves the first argument unused: filing the object under
// a number is up to the caller. The dashes and the compound array are copied, so the pen needs the
// record's bytes for neither of them once it is returned.
ISmartPtr<PDF::CGDIPlusPen> IEMFPlusCallback::CreatePen(uint32_t, const SEMFPlusPenData& d) {
  auto pen = MakeRef<PDF::CGDIPlusPen>();
  pen->width = d.width;
  pen->unit = d.unit;
  // Without a matrix in the record the pen keeps the one it was constructed with.
  if (d.hasMatrix) pen->matrix = d.matrix;
  pen->startCap = d.startCap;
  pen->endCap = d.endCap;
  pen->join = d.join;
  pen->miterLimit = d.miterLimit;
  pen->lineStyle = d.lineStyle;
  pen->dashedLineCap = d.dashedLineCap;
  pen->dashOffset = d.dashOffset;
  CopyArray(pen->dashes, d.dashes, d.dashCount);
  pen->alignment = d.alignment;
  CopyArray(pen->compound, d.compound, d.compoundCount);
  // The caps and the brush are objects of their own, so they must have been created before the pen
  // that uses them.
  pen->customStartCap.Assign(d.customStartCap);
  pen->customEndCap.Assign(d.customEndCap);
  pen->brush.Assign(d.brush);
  return pen;
}

// Returns a default image that takes nothing from the arguments. A receiver that wants the picture
// itself has to override this method and do the decoding.
ISmartPtr<PDF::CGDIPlusImage> IEMFPlusCallback::CreateCompressedImage(uint32_t, const uint8_t*, uint32_t) {
  return MakeRef<PDF::CGDIPlusImage>();
}

// As with compressed images, no argument reaches the result, so the image does not know even its
// size.
ISmartPtr<PDF::CGDIPlusImage> IEMFPlusCallback::CreateBitmapImage(uint32_t, int32_t, int32_t, int32_t,
                                                                  uint32_t, const uint8_t*, const uint8_t*) {
  return MakeRef<PDF::CGDIPlusImage>();
}

// The metafile's bytes are not looked at here, and nothing in them is played.
ISmartPtr<PDF::CGDIPlusImage> IEMFPlusCallback::CreateMetafileImage(uint32_t, uint32_t, const uint8_t*,
                                                                    uint32_t) {
  return MakeRef<PDF::CGDIPlusImage>();
}

ISmartPtr<PDF::CGDIPlusObject> IEMFPlusCallback::CreateFont(uint32_t, const uint8_t* family, uint32_t length,
                                                            uint32_t styleFlags, float emSize,
                                                            uint32_t sizeUnit) {
  // The length counts UTF-16 units, not bytes: a name of 5 units takes 10 bytes from the record.
  // The bytes are copied because the name may begin at an odd address. With a length of zero the
  // family pointer is not touched and the name stays empty.
  std::u16string name(length, u'\0');
  if (length) std::memcpy(name.data(), family, 2 * size_t(length));
  return MakeRef<PDF::CGDIPlusFont>(std::move(name), styleFlags, emSize, sizeUnit);
}

ISmartPtr<PDF::CGDIPlusObject> IEMFPlusCallback::CreateStringFormat(uint32_t,
                                                                    const SEMFPlusStringFormatData& d) {
  // A count without its array is refused before anything is built. CopyArray would take the null
  // pointer for an empty list and hide the mismatch. An array with a zero count passes and gives
  // an empty list.
  if ((d.tabStopCount && !d.tabStops) || (d.rangeCount && !d.ranges)) ThrowEngineError(ErrorInvalidParam);
  auto f = MakeRef<PDF::CGDIPlusStringFormat>();
  f->flags = d.flags;
  f->language = d.language;
  f->alignment = d.alignment;
  f->lineAlign = d.lineAlign;
  f->digitSubstitution = d.digitSubstitution;
  f->digitLanguage = d.digitLanguage;
  f->firstTabOffset = d.firstTabOffset;
  f->hotkeyPrefix = d.hotkeyPrefix;
  f->leadingMargin = d.leadingMargin;
  f->trailingMargin = d.trailingMargin;
  f->tracking = d.tracking;
  f->trimming = d.trimming;
  CopyArray(f->tabStops, d.tabStops, d.tabStopCount);
  CopyArray(f->ranges, d.ranges, d.rangeCount);
  return f;
}

ISmartPtr<PDF::CGDIPlusObject> IEMFPlusCallback::CreateImageAttributes(uint32_t, uint32_t wrapMode,
                                                                       uint32_t clampColor,
                                                                       uint32_t objectClamp) {
  return MakeRef<PDF::CGDIPlusImageAttributes>(wrapMode, clampColor, objectClamp);
}

// The fill and line paths are passed on as they come, so both have to be settled before the cap is
// made.
ISmartPtr<PDF::CGDIPlusCustomLineCap> IEMFPlusCallback::CreateDefaultLineCap(uint32_t,
                                                                             const SEMFPlusLineCapData& c) {
  return MakeRef<PDF::CDefaultCustomLineCap>(c.fillPath, c.linePath, c.baseInset, c.widthScale);
}

ISmartPtr<PDF::CGDIPlusCustomLineCap> IEMFPlusCallback::CreateArrowLineCap(uint32_t,
                                                                           const SEMFPlusArrowCapData& c) {
  return MakeRef<PDF::CAdjustableArrowCustomLineCap>(c.filled, c.width, c.height, c.middleInset,
                                                     c.widthScale);
}

// Sets the fill rule and the number of points only. The coordinates are not among the arguments,
// so the caller has to write them into the returned path before it is used.
ISmartPtr<PDF::CGDIPlusPath> IEMFPlusCallback::CreatePath(uint32_t, uint32_t count, bool winding) {
  auto path = MakeRef<PDF::CGDIPlusPath>(winding);
  path->SetCount(count);
  return path;
}

ISmartPtr<PDF::CGDIPlusRegion> IEMFPlusCallback::CreateEmptyRegion(uint32_t) {
  return MakeRef<PDF::CEmptyRegion>();
}

ISmartPtr<PDF::CGDIPlusRegion> IEMFPlusCallback::CreateInfiniteRegion(uint32_t) {
  return MakeRef<PDF::CInfiniteRegion>();
}

ISmartPtr<PDF::CGDIPlusRegion> IEMFPlusCallback::CreateRectRegion(uint32_t, const tq_rect& rect) {
  return MakeRef<PDF::CRectRegion>(rect, nullptr);
}

// Takes a path object that already exists, so the reader has to decode the path before the region
// around it.
ISmartPtr<PDF::CGDIPlusRegion> IEMFPlusCallback::CreatePathRegion(uint32_t, PDF::CGDIPlusPath* path) {
  return MakeRef<PDF::CPathRegion>(path, nullptr);
}

// Regions form a tree that is built from the leaves up: both operands exist before the node that
// joins them. The mode is passed on unchecked.
ISmartPtr<PDF::CGDIPlusRegion> IEMFPlusCallback::CreateCombineRegion(uint32_t, uint32_t mode,
                                                                     PDF::CGDIPlusRegion* left,
                                                                     PDF::CGDIPlusRegion* right) {
  return MakeRef<PDF::CCombineRegion>(mode, left, right, nullptr);
}

ISmartPtr<PDF::CGDIPlusBrush> IEMFPlusCallback::CreateSolidBrush(uint32_t, uint32_t argb) {
  return MakeRef<PDF::CSolidBrush>(argb);
}

ISmartPtr<PDF::CGDIPlusBrush> IEMFPlusCallback::CreateHatchBrush(uint32_t, uint32_t style, uint32_t fore,
                                                                 uint32_t back) {
  return MakeRef<PDF::CHatchBrush>(style, fore, back);
}

// The image is the object an image method returned, which for the methods above is a default one
// without pixels.
ISmartPtr<PDF::CGDIPlusBrush> IEMFPlusCallback::CreateTextureBrush(uint32_t, uint32_t flags,
                                                                   PDF::CGDIPlusImage* image,
                                                                   uint32_t wrapMode,
                                                                   const tq_matrix* matrix) {
  return MakeRef<PDF::CTextureBrush>(flags, image, wrapMode, matrix);
}

// The constructor takes the centre, the colours and the optional matrix. Blend, surrounding
// colours, boundary and focus scales are filled in afterwards, so the brush is complete only on
// return.
ISmartPtr<PDF::CGDIPlusBrush> IEMFPlusCallback::CreatePathGradientBrush(uint32_t,
                                                                        const SEMFPlusPathGradientData& g) {
  auto b = MakeRef<PDF::CPathGradientBrush>(g.flags, g.wrapMode, g.centerColor, g.center,
                                            g.hasMatrix ? &g.matrix : nullptr);
  CopyBlend(b->MutableBlend(), g.blend);
  CopyArray(b->SurroundingColors(), g.surroundingColors, g.surroundingCount);
  // Set whether or not boundary points follow, so path and points are independent of each other
  // here.
  b->SetBoundaryPath(g.boundaryPath);
  if (g.boundaryPoints && g.boundaryCount) {
    auto& points = b->BoundaryPoints();
    // Each point is a pair of 32-bit floats, x then y: point 2 is read at bytes 16 and 20. They
    // are read by copy, since the record may place them at any address, and appended one by one
    // instead of going through CopyArray.
    for (uint32_t i = 0; i < g.boundaryCount; ++i)
      points.Append(
          {ReadF32(g.boundaryPoints + 8 * size_t(i)), ReadF32(g.boundaryPoints + 8 * size_t(i) + 4)});
  }
  b->SetFocusScales(g.focusX, g.focusY);
  return b;
}

// The rectangle and the two end colours go to the constructor, and null stands for an absent
// matrix.
ISmartPtr<PDF::CGDIPlusBrush> IEMFPlusCallback::CreateLinearGradientBrush(
    uint32_t, const SEMFPlusLinearGradientData& g) {
  auto b = MakeRef<PDF::CLinearGradientBrush>(g.flags, g.wrapMode, g.rect, g.startColor, g.endColor,
                                              g.hasMatrix ? &g.matrix : nullptr);
  CopyBlend(b->MutableBlend(), g.blend);
  // The vertical blend is independent of the first one: either may have a zero count, and then
  // only that one keeps its initial content.
  CopyBlend(b->VerticalBlend(), g.verticalBlend);
  return b;
}

}  // namespace TQ::GDIPlus
