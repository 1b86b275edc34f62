// Paths, painting, XObjects and inline images of the PDF-to-rich-content conversion.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rich_pdf_converter.h"
#include "engine/pdf/content/xobjects/image_decode.h"
#include "engine/pdf/content/xobjects/image_inline.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"

namespace TQ {
namespace PDF {
namespace RichConversion {

using namespace ::TQ::Content;
using namespace ::TQ::PDF::Content;

namespace {

// A null operand gives an empty view. The view points into the operand's own bytes without copying
// them, so it must not outlive the operand.
std::string_view TextOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// Inserting at the index equal to the segment count appends. A line reads only p[0]; a cubic needs
// p[0] and p[1] as control points and p[2] as its end.
void AddSegment(IFigure* figure, int32_t kind, const SegmentData& data) {
  ISegment* segment = figure->InsertSegments(kind, figure->GetSegmentCount(), 1);
  segment->SetData(data);
}

}  // namespace

// Builds the path in c.path and c.figure, where it stays until EndPath takes it for painting or
// clipping. Points are stored as the operands give them; the CTM reaches them later through the
// matrix that CreateRichObject sets on the object.
void CConverter::PathOperator(Content::IOperator* op) {
  // The path is made by the first m or re, so a painting operator with nothing built before it
  // finds c.path null and EndPath does nothing.
  auto ensurePath = [&] {
    if (!c.path) c.path = c.target->CreatePath();
  };
  switch (op->GetType()) {
    case OpId_m: {
      auto* o = static_cast<Operator_m*>(op);
      c.currentPoint = {o->x, o->y};
      ensurePath();
      // Each m opens a new figure even if the one before has no segments; Paint looks for such
      // empty figures.
      c.figure = c.path->InsertFigure(c.path->GetFigureCount());
      c.figure->SetStartPoint(c.currentPoint);
      break;
    }
    case OpId_l: {
      // Without a figure there is no start point to draw from: the operator is dropped and the
      // current point stays as it was.
      if (!c.figure) return;
      auto* o = static_cast<Operator_l*>(op);
      c.currentPoint = {o->x, o->y};
      SegmentData data;
      data.p[0] = c.currentPoint;
      AddSegment(c.figure, SegmentLine, data);
      break;
    }
    case OpId_c: {
      if (!c.figure) return;
      auto* o = static_cast<Operator_c*>(op);
      SegmentData data;
      data.p[0] = {o->x1, o->y1};
      data.p[1] = {o->x2, o->y2};
      data.p[2] = {o->x3, o->y3};
      AddSegment(c.figure, SegmentCubic, data);
      c.currentPoint = data.p[2];
      break;
    }
    case OpId_v: {
      if (!c.figure) return;
      auto* o = static_cast<Operator_v*>(op);
      SegmentData data;
      // The current point serves as the first control point, so it must be read before it moves to
      // the curve's end. After "0 0 m", the operands 10 20 30 0 give controls (0, 0) and (10, 20)
      // and the end (30, 0).
      data.p[0] = c.currentPoint;
      data.p[1] = {o->x2, o->y2};
      data.p[2] = {o->x3, o->y3};
      AddSegment(c.figure, SegmentCubic, data);
      c.currentPoint = data.p[2];
      break;
    }
    case OpId_y: {
      if (!c.figure) return;
      auto* o = static_cast<Operator_y*>(op);
      SegmentData data;
      data.p[0] = {o->x1, o->y1};
      // The second control point coincides with the end point, which is why x3, y3 is stored
      // twice.
      data.p[1] = {o->x3, o->y3};
      data.p[2] = {o->x3, o->y3};
      AddSegment(c.figure, SegmentCubic, data);
      c.currentPoint = data.p[2];
      break;
    }
    case OpId_re: {
      auto* o = static_cast<Operator_re*>(op);
      // The figure starts at (x, y) and turns as the operands say: a negative width or height
      // turns it the other way, which the winding rule and a stroke's dashes show.
      const double x = o->x, y = o->y, w = o->width, h = o->height;
      ensurePath();
      c.figure = c.path->InsertFigure(c.path->GetFigureCount());
      c.figure->SetStartPoint(tq_point{x, y});
      // Three lines are enough, as closing the figure draws the fourth side. For 10 10 -5 20 the
      // start is (10, 10) and the corners are (5, 10), (5, 30) and (10, 30).
      ISegment* segment = c.figure->InsertSegments(SegmentLine, 0, 3);
      const tq_point corners[3] = {{x + w, y}, {x + w, y + h}, {x, y + h}};
      for (const tq_point& corner : corners) {
        SegmentData data;
        data.p[0] = corner;
        segment->SetData(data);
        segment = segment->GetNext();
      }
      c.figure->SetClosed(true);
      break;
    }
    case OpId_h:
      if (c.figure) c.figure->SetClosed(true);
      break;
    default:
      break;
  }
}

// Turns the operator into close, fill, stroke and rule flags, then makes one vector object from
// the path. The object takes the path itself, not a copy, so EndPath copies it when the same path
// also has to clip.
void CConverter::Paint(int32_t id, IPath* path) {
  bool close = false, fill = false, stroke = false, evenOdd = false;
  switch (id) {
    case OpId_f:
    case OpId_F:
      fill = true;
      break;
    case OpId_f_a:
      fill = evenOdd = true;
      break;
    case OpId_S:
      stroke = true;
      break;
    case OpId_s:
      close = stroke = true;
      break;
    case OpId_B:
      fill = stroke = true;
      break;
    case OpId_B_a:
      fill = stroke = evenOdd = true;
      break;
    case OpId_b:
      close = fill = stroke = true;
      break;
    case OpId_b_a:
      close = fill = stroke = evenOdd = true;
      break;
    default:
      return;
  }
  // Only the last figure is closed, since the closing operators act on the current subpath;
  // earlier open figures stay open.
  if (close && path->GetFigureCount() > 0) path->GetFigure(path->GetFigureCount() - 1)->SetClosed(true);
  // A path of points alone (moves without segments) paints nothing: no object is made for it.
  bool segments = false;
  for (uint32_t f = 0, figures = path->GetFigureCount(); f < figures && !segments; ++f) {
    IFigure* figure = path->GetFigure(f);
    segments = figure && figure->GetSegmentCount() > 0;
  }
  // Leaving here affects painting only: EndPath still uses the path as a clip if one is pending.
  if (!segments) return;
  if (fill) {
    // Only the winding bit changes. A path that is just stroked keeps its flags untouched.
    const uint32_t flags = path->GetFlags();
    path->SetFlags(evenOdd ? (flags & ~static_cast<uint32_t>(PathFillNonZero)) : (flags | PathFillNonZero));
  }
  CRichPDFState& state = State();
  IRichObject* object = CreateRichObject(Top(), RichObjectVector, state);
  auto* vector = static_cast<IRichVectorEx*>(object);
  vector->AttachPath(path);
  IBrush* fillBrush = fill ? FillBrush() : nullptr;
  IBrush* strokeBrush = stroke ? StrokeBrush() : nullptr;
  // This opacity comes from the enclosing groups and multiplies with that of the brushes, so the
  // two have to be balanced to show the alpha the state asks for.
  const double o = object->GetOpacity();
  if (o < 0.99) {
    const bool above =
        (fillBrush && fillBrush->GetOpacity() > o) || (strokeBrush && strokeBrush->GetOpacity() > o);
    // A brush more opaque than the object cannot be balanced by division: 0.8 over 0.5 would need
    // 1.6. The object then becomes opaque and both brushes keep their own alpha.
    if (above) {
      Ex(object).GetCommonFields()->opacity = 1.0;
    } else {
      // The state's brushes are shared by later objects: this object divides its own copies.
      for (IBrush** brush : {&fillBrush, &strokeBrush}) {
        if (!*brush) continue;
        // With an object at 0.5 and a brush at 0.25 the brush becomes 0.5, and the product is 0.25
        // again. Below 0.01 the quotient is not taken, which also avoids dividing by zero.
        const double divided = o < 0.01 ? 1.0 : (*brush)->GetOpacity() / o;
        // Here a quotient equal to the brush's opacity means a fully transparent brush, which
        // needs no copy.
        if (divided == (*brush)->GetOpacity()) continue;
        *brush = CopyBrush(*brush);
        (*brush)->SetOpacity(std::min(1.0, divided));
      }
    }
  }
  if (fillBrush) vector->SetFillBrush(fillBrush);
  if (strokeBrush) {
    vector->SetStrokeBrush(strokeBrush);
    vector->SetPen(PenForState());
  }
}

void CConverter::PlacedOpacity(IRichObject* object) {
  // The opacity recorded with the object ("op") is the one the writer drew it with, as its fill
  // alpha too: it is taken as it is. Without one the fill alpha is the object's opacity.
  const double o = object->GetOpacity();
  const double a = State().fill.alpha;
  const double opacity = o >= 0.99 ? a : o;
  Ex(object).GetCommonFields()->opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
}

// Places a form as a composite that refers to it, without converting its content here, and an
// image as a raster. A lookup that throws is noted in the status.
void CConverter::XObject(const COperandText& name) {
  if (!name.bytes) return;
  IRefObject* found = nullptr;
  try {
    found = c.resources->FindXObject(TextOf(name));
  } catch (const CException&) {
    c.status |= RichStatusObjectSkipped;
    return;
  }
  auto* placed = dynamic_cast<IImageObject*>(found);
  if (!placed) return;
  CRichPDFState& state = State();
  if (!placed->IsImage()) {
    IRichObject* composite = CreateRichObject(Top(), RichObjectComposite, state);
    dynamic_cast<IDataEx*>(composite)->SetData(found);
    PlacedOpacity(composite);
    return;
  }
  auto* image = dynamic_cast<IXOImage*>(found);
  if (!image) return;
  uint32_t width = 0, height = 0;
  try {
    width = image->GetWidth();
    height = image->GetHeight();
  } catch (const CException&) {
    width = height = 0;
  }
  // Checked before the raster is created, so an unreadable or empty image leaves no object behind
  // and the scale below never divides by zero.
  if (width == 0 || height == 0) {
    c.status |= RichStatusObjectSkipped;
    return;
  }
  IRichObject* raster = CreateRichObject(Top(), RichObjectRaster, state);
  dynamic_cast<IDataEx*>(raster)->SetData(found);
  PlacedOpacity(raster);
  // A mask that cannot be read costs only the mask; the raster already placed stays.
  IRasterImage* mask = nullptr;
  try {
    mask = image->GetMaskImage();
  } catch (const CException&) {
    mask = nullptr;
  }
  if (mask) {
    IRichObject* maskRaster = c.target->CreateRichObject(RichObjectRaster, raster->GetCollection());
    dynamic_cast<IDataEx*>(maskRaster)->SetData(mask);
    Ex(raster).GetCommonFields()->mask = maskRaster;
  }
  // A stencil image has no colours of its own: it is painted with the current fill brush.
  if (image->IsImageMask()) {
    if (IBrush* brush = FillBrush()) static_cast<IRichRasterEx*>(raster)->SetMaskBrush(brush);
  }
  RichObjectFields* fields = Ex(raster).GetCommonFields();
  // PDF draws an image on the unit square, while the raster is measured in pixels, so the scale
  // goes in front of the matrix. For a 200 by 100 image under "50 0 0 25 0 0 cm", pixel (200, 100)
  // goes to (1, 1) and then to (50, 25).
  fields->matrix = tq_matrix::MakeScale(1.0 / width, 1.0 / height).Multiplied(fields->matrix);
}

// Decoding comes first and also fills in the size and the mask flag, so a failure marks the status
// and leaves no half-made raster in the group.
void CConverter::InlineImage(Content::IOperator* op) {
  auto* image = static_cast<Operator_BI*>(op);
  InlineImageInfo info;
  ISmartPtr<Graphics::IBitmapDataEx> bitmap;
  try {
    bitmap = DecodeInlineBitmap(*image, c.resources, info);
  } catch (const CException&) {
    c.status |= RichStatusObjectSkipped;
    return;
  }
  CRichPDFState& state = State();
  IRichObject* raster = CreateRichObject(Top(), RichObjectRaster, state);
  dynamic_cast<IDataEx*>(raster)->SetData(bitmap.Get());
  Ex(raster).ChangeInternalFlags(RichFlagInlineImage, 0);
  PlacedOpacity(raster);
  if (info.isMask) {
    if (IBrush* brush = FillBrush()) static_cast<IRichRasterEx*>(raster)->SetMaskBrush(brush);
  }
  RichObjectFields* fields = Ex(raster).GetCommonFields();
  // The same step from pixels to the unit square as for image XObjects, with the size found while
  // decoding. It has to follow CreateRichObject, which writes the matrix being extended.
  fields->matrix = tq_matrix::MakeScale(1.0 / info.width, 1.0 / info.height).Multiplied(fields->matrix);
}

}  // namespace RichConversion
}  // namespace PDF
}  // namespace TQ
