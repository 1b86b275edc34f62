/*
 * Ink strokes and rich-text boxes become PDF drawing here, by two entry points that share no
 * state. Strokes go straight to a graphics interface, while a text box is written through an
 * AppearanceBuilder and returned as a form XObject. For the box, the border is settled first
 * because its width reduces the room for text. The text is laid out next because automatic sizes
 * come from its bounds, and only then are background, border and text written, in that order.
 */
#include "engine/pdf/annotations/appearance/ink_forms.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kInkUnitsToPoints = 72.0 / 2540.0;
// The largest finite float, held as a double so that a width can be clamped before it is narrowed;
// converting a double beyond float range is undefined.
constexpr double kFloatMax = 3.4028234663852886e38;
// The drawing interface's path end that strokes.
constexpr int32_t kPathStroke = 3;

// Border sides of a text box.
constexpr uint32_t kLeftSide = 1, kTopSide = 2, kRightSide = 4, kBottomSide = 8;
constexpr uint32_t kAllSides = 15;
// A border this thin or thinner is not drawn.
constexpr double kMinBorderWidth = 0.01;

ColorRecord Components(const ColorRecord& colour) {
  ColorRecord out{};
  ColorToComponentsFloat(out, &colour);
  return out;
}

// A non-finite alpha counts as opaque. The test comes before the clamp because NaN would pass
// through std::clamp unchanged.
double Alpha(const ColorRecord& colour) {
  ColorRecord rgba{};
  ColorToRGBAFloat(rgba, &colour);
  const double alpha = rgba.GetFloat(3);
  return std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
}

// The dash pattern of a border style, in units of the border width; none for solid borders.
tq_vector<float> BorderDashes(int32_t style, double width) {
  tq_vector<float> dashes;
  switch (style) {
    case 2:
      dashes = {1, 1};
      break;
    case 3:
      dashes = {3, 1};
      break;
    case 4:
      dashes = {3, 1, 1, 1};
      break;
    case 5:
      dashes = {3, 1, 1, 1, 1, 1};
      break;
    // Other styles give an empty pattern, on which the caller sets no dash and the line stays
    // solid.
    default:
      break;
  }
  // Style 3 with a width of 2 turns {3, 1} into {6, 2}.
  for (float& d : dashes) d = static_cast<float>(d * width);
  return dashes;
}

}  // namespace

void DrawInkStrokes(const tq_vector<InkStroke>& strokes, Content::IPDFGraphics* graphics) {
  if (!graphics) ThrowEngineError(ErrorInvalidParam);
  tq_vector<tq_point> points;
  for (const InkStroke& stroke : strokes) {
    if (stroke.points.size() < 2) continue;
    // The stroke's matrix moves the points but does not touch the pen: a penWidth of 254 is 7.2
    // points whatever the matrix scales by.
    const double width = stroke.penWidth * kInkUnitsToPoints;
    tq_matrix matrix = stroke.matrix;
    matrix.Scale(kInkUnitsToPoints, kInkUnitsToPoints, true);
    points.assign(stroke.points.begin(), stroke.points.end());
    matrix.TransformPoints(points.data(), static_cast<uint32_t>(points.size()));
    bool finite = std::isfinite(width);
    // Tested after the transformation, since finite input can still overflow in it, and before the
    // first graphics call, so a skipped stroke leaves no state behind.
    for (const tq_point& p : points) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    if (!finite) continue;
    ColorRecord rgba{};
    // The record starts zeroed, so a stroke without a colour only needs its alpha set to come out
    // as opaque black.
    if (stroke.colour.tag == ColorTagNone) {
      rgba.tag = ColorTagRGBAFloat;
      rgba.SetFloat(3, 1);
    } else {
      ColorToRGBAFloat(rgba, &stroke.colour);
    }
    ColorRecord rgb{};
    rgb.tag = ColorTagRGBFloat;
    for (int i = 0; i < 3; ++i) rgb.SetFloat(i, std::clamp(rgba.GetFloat(i), 0.0f, 1.0f));
    graphics->SetLineWidth(static_cast<float>(std::clamp(width, 0.0, kFloatMax)));
    graphics->SetTransparency(-1, std::clamp(rgba.GetFloat(3), 0.0f, 1.0f), nullptr);
    graphics->SetColor(rgb, true, nullptr, nullptr);
    graphics->SetLineCap(1);
    graphics->SetLineJoin(1);
    graphics->MoveTo(points[0]);
    // The first point went to MoveTo. The size test at the top of the loop leaves at least one
    // point for this call.
    graphics->LineTo(points.data() + 1, static_cast<uint32_t>(points.size() - 1));
    graphics->EndPath(kPathStroke);
  }
}

ISmartPtr<IRefObject> TextBoxToFormXObject(IRefObject* textBox, IDOMService* document, double width,
                                           double height) {
  auto* box = dynamic_cast<XHTML::ITextBoxEx*>(textBox);
  if (!box || !document || !std::isfinite(width) || !std::isfinite(height))
    ThrowEngineError(ErrorInvalidParam);
  const ColorRecord* fill = box->GetFillColor();
  const ColorRecord* stroke = box->GetBorderColor();
  const bool background = fill && fill->tag != ColorTagNone;
  const int32_t style = box->GetBorderStyle();
  const uint32_t sides = static_cast<uint32_t>(box->GetEdgeValue()) & kAllSides;
  double bw = box->GetBorderWidth();
  // A NaN or infinite width fails here, so the box is treated as having no border instead of being
  // refused.
  const bool border = stroke && stroke->tag != ColorTagNone && style != 0 && std::isfinite(bw) &&
                      bw > kMinBorderWidth && sides;
  // A border that is not drawn must not take space from the text either.
  if (!border) bw = 0;
  const double left = box->GetLeftInset(), top = box->GetTopInset(), right = box->GetRightInset(),
               bottom = box->GetBottomInset();
  // With insets of 5 left and right and a border of 2, extraWidth is 14, so a box 100 wide leaves
  // 86 for the text.
  const double extraWidth = left + right + 2 * bw, extraHeight = top + bottom + 2 * bw;
  if (!std::isfinite(extraWidth) || !std::isfinite(extraHeight)) ThrowEngineError(ErrorInvalidParam);

  ISmartPtr<XHTML::CXHTMLText> text = box->GetRichText();
  const bool hasText = text && text->GetLength() > 0;
  const bool autoWidth = width < 1, autoHeight = height < 1;
  if (hasText) {
    // Equality is refused too, as it would leave the text no room at all.
    if ((!autoWidth && width <= extraWidth) || (!autoHeight && height <= extraHeight)) return nullptr;
  } else if (autoWidth || autoHeight || (!background && !border)) {
    return nullptr;
  }
  double contentWidth = autoWidth ? 0 : width - extraWidth;
  double contentHeight = autoHeight ? 0 : height - extraHeight;

  ISmartPtr<IXOFormEx> textForm;
  if (hasText) {
    const AppearanceRichTextLayout layout = AppearanceLayOutRichText(text.Get(), contentWidth, !autoWidth);
    if (::TQ::Content::IRichContentEx* content = layout.content.Get()) {
      const tq_rect& bounds = layout.bounds;
      double scale = box->GetFactor();
      // Written as a negation so that NaN also becomes 1. A factor above 1 does not enlarge the
      // text.
      if (!(scale < 1) || !std::isfinite(scale)) scale = 1;
      if (autoWidth) contentWidth = bounds.width * scale;
      if (autoHeight) contentHeight = bounds.height * scale;
      // Text laid out without a width of its own starts where its bounds do.
      const double dx = autoWidth ? -bounds.x * scale : 0;
      double dy = 0;
      // With 100 of content height and 60 of scaled text, 40 is free: alignment 2 shifts by 20,
      // alignment 3 by 40. An automatic height leaves 0 free, so alignment then has no effect.
      const double free = contentHeight - bounds.height * scale;
      if (box->GetVerticalAlignment() == 2) dy = free / 2;
      if (box->GetVerticalAlignment() == 3) dy = free;
      tq_matrix place = tq_matrix::MakeScale(scale, scale);
      // The shift is applied after the scaling, which is why dx and dy are already in scaled
      // units.
      place.Translate(dx, dy, true);
      ::TQ::Content::IRichCollectionEx* children = content->GetRootCollection();
      if (children->GetCount() > 0) {
        ::TQ::Content::IRichObject* first = children->GetAt(0);
        if (first && first->GetType() == ::TQ::Content::RichObjectGroup)
          children = static_cast<::TQ::Content::IRichGroupEx*>(first)->GetChildren();
      }
      if (scale != 1 || dx != 0 || dy != 0) {
        for (uint32_t i = 0, n = children->GetCount(); i < n; ++i) {
          if (::TQ::Content::IRichObject* child = children->GetAt(i)) child->Transform(place);
        }
      }
      // Content under 1 point in either direction gives no text form; the background and border
      // are still drawn.
      if (contentWidth >= 1 && contentHeight >= 1 && content->SetPageBox(contentWidth, contentHeight, 0, 0))
        textForm = RichObjectToFormXObject(document, content);
    }
  }

  const double outerWidth = contentWidth + extraWidth, outerHeight = contentHeight + extraHeight;
  AppearanceBuilder b;
  AppearanceBuilderInit(b, document);
  tq_rect r(0, 0, outerWidth, outerHeight);
  const double fillAlpha = background ? Alpha(*fill) : 1;
  if (border) {
    // A stroke is centred on its path, so the path moves in by half the width. A 100 by 50 box
    // with a border of 4 strokes the rectangle 2, 2, 96, 46, and the line stays within the box.
    r = tq_rect(r.x + bw / 2, r.y + bw / 2, r.width - bw, r.height - bw);
    const double strokeAlpha = Alpha(*stroke);
    AppearanceSave(b);
    if (fillAlpha < 1 || strokeAlpha < 1) AppearanceSetAlpha(b, fillAlpha, strokeAlpha);
    if (background) AppearanceSetFillColor(b, Components(*fill));
    AppearanceSetStrokeColor(b, Components(*stroke));
    if (const tq_vector<float> dashes = BorderDashes(style, bw); !dashes.empty())
      AppearanceSetDash(b, dashes, 0);
    AppearanceSetLineWidth(b, bw);
    if (sides == kAllSides) {
      AppearanceRect(b, r);
      AppearancePaint(b, background ? PaintFillStroke : PaintCloseStroke);
    } else {
      // With only some sides drawn, the background needs a paint of its own, made first so that
      // the lines lie over it.
      if (background) {
        AppearanceRect(b, r);
        AppearancePaint(b, PaintFill);
      }
      const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
      if (sides & kLeftSide) AppearanceLine(b, {x0, y0}, {x0, y1});
      // The form's y axis points up, so the top side is at y1.
      if (sides & kTopSide) AppearanceLine(b, {x0, y1}, {x1, y1});
      if (sides & kRightSide) AppearanceLine(b, {x1, y0}, {x1, y1});
      if (sides & kBottomSide) AppearanceLine(b, {x0, y0}, {x1, y0});
      AppearancePaint(b, PaintCloseStroke);
    }
    AppearanceRestore(b);
  } else if (background) {
    AppearanceSave(b);
    if (fillAlpha < 1) AppearanceSetAlpha(b, fillAlpha, fillAlpha);
    AppearanceSetFillColor(b, Components(*fill));
    AppearanceRect(b, r);
    AppearancePaint(b, PaintFill);
    AppearanceRestore(b);
  }
  if (textForm) {
    // The text is placed from the lower left corner, hence the bottom inset. It is drawn after the
    // restore, so the box's opacity, colours and dashes do not carry over to it.
    const tq_matrix at = tq_matrix::MakeTranslate(left + bw, bottom + bw);
    AppearanceDrawForm(b, textForm.Get(), &at, nullptr);
  }
  IStreamObject* stream = AppearanceBuilderFinish(b, tq_rect(0, 0, outerWidth, outerHeight), nullptr);
  if (!stream) return nullptr;
  return ISmartPtr<IRefObject>(GetXObject(stream));
}

}  // namespace PDF
}  // namespace TQ
