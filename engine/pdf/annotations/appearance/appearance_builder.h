#pragma once
// The one tool every generated appearance is drawn with: operators collected in memory, the
// resources they name registered in a resource dictionary of the builder's own, and the whole
// turned into a form XObject at the end. It also holds the shared geometry of appearances:
// circles, ellipses, arcs, cloudy borders, zigzag lines, quadrilaterals and icon placement.
//
// Operands are stored as 32-bit floats: values beyond that range are clamped, and a value that
// is no number (NaN, infinity) spoils the build: Finish then gives no appearance at all rather
// than a drawing with a piece missing.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace Content {
class IRichContentEx;
}
namespace XHTML {
class IRichTextEx;
class IRichTextDocumentEx;
}  // namespace XHTML
namespace PDF {

class IDOMService;
class IDictionary;
class IResources;
class IStreamObject;
class CAnnotDesign;
namespace Content {
class CContentStream;
}

struct AppearanceBuilder {
  AppearanceBuilder();
  ~AppearanceBuilder();
  AppearanceBuilder(const AppearanceBuilder&) = delete;
  AppearanceBuilder& operator=(const AppearanceBuilder&) = delete;

  ISmartPtr<Content::CContentStream> content;
  IDOMService* document = nullptr;
  IDictionary* resources = nullptr;  // made by the first operation that needs a resource
  bool spoiled = false;              // a non-finite operand was given
};

// Paint modes of AppearancePaint.
enum AppearancePaintMode : int32_t {
  PaintFill = 0,
  PaintStroke = 1,
  PaintCloseStroke = 2,
  PaintFillStroke = 3,
  PaintCloseFillStroke = 4,
};

// While one lives, the appearances built on this thread are only drawn (they stay in the
// annotation object's cache and are never written as they stand): their content is stored as
// written, since compressing it would be undone at once.
class CDrawingOnlyAppearances {
 public:
  CDrawingOnlyAppearances();
  ~CDrawingOnlyAppearances();
  CDrawingOnlyAppearances(const CDrawingOnlyAppearances&) = delete;
  CDrawingOnlyAppearances& operator=(const CDrawingOnlyAppearances&) = delete;
  static bool Active();
};

void AppearanceBuilderInit(AppearanceBuilder& builder, IDOMService* document);
// The form XObject of everything appended (content of more than 10 bytes Flate-compressed),
// with BBox, the matrix when given, and the resources when any were registered. Null when a
// non-finite operand spoiled the build.
IStreamObject* AppearanceBuilderFinish(AppearanceBuilder& builder, const tq_rect& bbox,
                                       const tq_matrix* matrix);
IResources* AppearanceGetResources(AppearanceBuilder& builder);

void AppearanceSave(AppearanceBuilder& builder);
void AppearanceRestore(AppearanceBuilder& builder);
void AppearanceConcat(AppearanceBuilder& builder, const tq_matrix& matrix);
// A negative width counts as 0.
void AppearanceSetLineWidth(AppearanceBuilder& builder, double width);
void AppearanceSetLineCap(AppearanceBuilder& builder, int32_t cap);
void AppearanceSetLineJoin(AppearanceBuilder& builder, int32_t join);
void AppearanceSetDash(AppearanceBuilder& builder, const tq_vector<float>& dashes, double phase);
// N-component colours (tag 255): 1 component gray, 3 RGB, 4 CMYK; other counts append nothing.
void AppearanceSetFillColor(AppearanceBuilder& builder, const ColorRecord& colour);
void AppearanceSetStrokeColor(AppearanceBuilder& builder, const ColorRecord& colour);
void AppearanceSetExtGState(AppearanceBuilder& builder, std::string_view name);
void AppearanceMoveTo(AppearanceBuilder& builder, double x, double y);
void AppearanceLineTo(AppearanceBuilder& builder, double x, double y);
void AppearanceCurveTo(AppearanceBuilder& builder, double x1, double y1, double x2, double y2, double x3,
                       double y3);
void AppearanceClosePath(AppearanceBuilder& builder);
void AppearanceLine(AppearanceBuilder& builder, const tq_point& end, const tq_point& start);
void AppearanceRect(AppearanceBuilder& builder, const tq_rect& rect);
void AppearanceClipRect(AppearanceBuilder& builder, const tq_rect& rect);
// The four points in QuadPoints order; the path is left open.
void AppearanceQuad(AppearanceBuilder& builder, const tq_point& q1, const tq_point& q2, const tq_point& q3,
                    const tq_point& q4);
void AppearancePaint(AppearanceBuilder& builder, int32_t mode);
void AppearanceBeginMarked(AppearanceBuilder& builder, std::string_view tag);
void AppearanceEndMarked(AppearanceBuilder& builder);

// A graphics state with AIS false, CA the stroke alpha and ca the fill alpha.
void AppearanceSetAlpha(AppearanceBuilder& builder, double fillAlpha, double strokeAlpha);
// Bit 1 of `which` sets the fill alpha, bit 2 the stroke alpha; the other stays 1.
void AppearanceSetOpacity(AppearanceBuilder& builder, double opacity, int32_t which);
// Registers the XObject stream ("I" + number) and draws it.
void AppearanceDrawXObject(AppearanceBuilder& builder, IStreamObject* xobject);
// Draws the form of a form XObject object, under `matrix` and inside `clip` when given.
void AppearanceDrawForm(AppearanceBuilder& builder, IRefObject* form, const tq_matrix* matrix,
                        const tq_rect* clip);
// An icon (image or form XObject object) fitted into `rect` by the icon fit of `design`; with
// `measureOnly` nothing is appended. Returns the matrix that places the icon.
tq_matrix AppearanceDrawImage(AppearanceBuilder& builder, CAnnotDesign& design, const tq_rect& rect,
                              IRefObject* xobject, bool measureOnly);

void AppearanceCircle(AppearanceBuilder& builder, const tq_rect& rect);
void AppearanceEllipse(AppearanceBuilder& builder, const tq_rect& rect);
// Appends four points per Bezier piece (start, two control points, end) of the arc from
// `startDeg` to `endDeg` about `centre`; no operator.
void AppearanceArcPoints(const tq_point& centre, double radius, double startDeg, double endDeg,
                         tq_vector<tq_point>& points);
// A cloudy border along the closed polygon `points` (the last point repeats the first), each
// arc its own subpath. A radius that is not positive and finite draws the plain polygon; a
// polygon that would take more than 10,000 arcs gets arcs large enough to stay below that.
void AppearanceCloud(AppearanceBuilder& builder, const tq_vector<tq_point>& points, double radius);
// The cloudy border of the ellipse in `rect`, along a polygon sampled from it.
void AppearanceCloudEllipse(AppearanceBuilder& builder, const tq_rect& rect, double radius);
// A squiggly line of teeth `width` high from `from` to `to`; a width under 0.01 or more than
// 65,536 teeth draw a straight line.
void AppearanceZigzag(AppearanceBuilder& builder, const tq_point& from, const tq_point& to, double width);

// Text in the form's resource font of `fontName` (the default resources' font of that name,
// else the standard font it stands for, made when missing), laid out by the rich content model.
// Empty text draws nothing. Measuring gives (0, 0) for empty text or a size below 1.
tq_size AppearanceMeasureText(AppearanceBuilder& builder, const char16_t* text, std::string_view fontName,
                              double fontSize);
// One line (line ends become blanks) resting on the bottom of `rect`, or centred in it with
// `vCentre`; hAlign 0 left, 1 centre, 2 right. A size below 1 is automatic: the height / 1.35,
// scaled down to fit the width. With `combCount` cells the characters go one per cell (those
// beyond the last cell are not shown). Answers the rectangle the text covers ((0, 0, 0, 0)
// for empty text).
tq_rect AppearanceDrawTextLine(AppearanceBuilder& builder, const char16_t* text, const tq_rect& rect,
                               double fontSize, std::string_view fontName, const ColorRecord& colour,
                               int32_t hAlign, bool vCentre, int32_t combCount, double combGap);
// Lines of text (a size below 3 is 12, lines 1.5 sizes apart), wrapped to the width with
// `wrap`; the block's top lies on the top of `rect` (vMode 0), is centred on it (1) or stands on
// it (2). Answers the rectangle the text covers.
tq_rect AppearanceDrawTextBlock(AppearanceBuilder& builder, const char16_t* text, const tq_rect& rect,
                                double fontSize, std::string_view fontName, const ColorRecord& colour,
                                int32_t hAlign, bool wrap, int32_t vMode);
// Rich text (an XHTML::IRichTextEx; another object is ErrorInvalidParam) laid out to the
// rectangle's width, wrapped with `wrap`: its top on the rectangle's top, or its box centred in
// the rectangle across with `hCentre` and up and down with `vCentre`. An empty text draws nothing.
void AppearanceDrawRichText(AppearanceBuilder& builder, IRefObject* richText, const tq_rect& rect, bool wrap,
                            bool vCentre, bool hCentre);

// Rich text laid out as one rich content whose y axis runs downwards from its top at 0. The
// document that laid it out keeps the content's pages, so the two stay together.
struct AppearanceRichTextLayout {
  AppearanceRichTextLayout();
  ~AppearanceRichTextLayout();
  AppearanceRichTextLayout(AppearanceRichTextLayout&&) noexcept;
  AppearanceRichTextLayout& operator=(AppearanceRichTextLayout&&) noexcept;

  ISmartPtr<XHTML::IRichTextDocumentEx> document;
  ISmartPtr<::TQ::Content::IRichContentEx> content;  // null for an empty text
  // What the text shows, in the content's downward space; empty without text.
  tq_rect bounds{0, 0, 0, 0};
};

// The rich text laid out `width` points wide (unlimited below 1), wrapped with `wrap`.
AppearanceRichTextLayout AppearanceLayOutRichText(XHTML::IRichTextEx* text, double width, bool wrap);

}  // namespace PDF
}  // namespace TQ
