#pragma once
// The properties that line, square, circle, polygon, polyline, ink and free text annotations
// share: border effect (cloudy borders), interior colour, intent and measure, the PDF/A step of
// the interior colour, and the line endings of lines, polylines and free text.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IMeasure;
class IMeasureBBox;
class CConvert2PDFAContext;
struct AppearanceBuilder;

enum BorderEffect : int32_t { BorderEffectNone = 0, BorderEffectCloudy = 1 };

enum LineEnding : int32_t {
  LineEndingNone = 0,
  LineEndingSquare = 1,
  LineEndingCircle = 2,
  LineEndingDiamond = 3,
  LineEndingOpenArrow = 4,
  LineEndingClosedArrow = 5,
  LineEndingButt = 6,
  LineEndingROpenArrow = 7,
  LineEndingRClosedArrow = 8,
  LineEndingSlash = 9,
};

// "None" for codes outside 1 to 9.
const char* LineEndingName(int32_t code);
// Decided by the first letters, as stored names in the wild vary.
int32_t LineEndingCode(std::string_view name);
// Entry `index` (0 start, 1 end) of the LE array.
int32_t GetLineEnding(IDictionary* annot, uint32_t index);
// Writes entry `index`; an empty LE given the end ending gets the name for both ends.
void SetLineEnding(IDictionary* annot, uint32_t index, int32_t code);
// Appends the path of one line ending at `point` pointing along `angle` (degrees) for a line
// of `width`, and its corners to `bounds`. True when the shape is closed (the caller may fill
// it); the caller paints.
bool DrawLineEnding(AppearanceBuilder& builder, const tq_point& point, int32_t code,
                    tq_vector<tq_point>& bounds, double angle, double width);

namespace ShapeOps {
int32_t GetBorderEffect(IDictionary* annot);
void SetBorderEffect(IDictionary* annot, int32_t effect);
// Cloudy borders only (else ErrorInvalidUse); read clamped to 0..2, written as given.
double GetBorderEffectIntensity(IDictionary* annot);
void SetBorderEffectIntensity(IDictionary* annot, double value);
// "IC" as a float grey, RGB or CMYK record; false when IC is missing or holds another count.
bool ReadInteriorColor(IDictionary* annot, ColorRecord& colour);
void SetInteriorColor(IDictionary* annot, const ColorRecord& colour);
ISmartPtr<IStr> GetIntent(IDictionary* annot);
void SetIntent(IDictionary* annot, const char16_t* text);
// The measure of "Measure", made (kind 1 rectilinear, 2 geospatial) when asked to create; with
// a reference. Null without one when not creating.
ISmartPtr<IMeasure> GetMeasure(IDictionary* annot, IMeasureBBox* owner, bool create, int32_t kind);
// A CMYK interior colour becomes RGB (report 0x2037).
void ConvertInteriorColorToPDFA(IDictionary* annot, CConvert2PDFAContext* context);
}  // namespace ShapeOps

}  // namespace PDF
}  // namespace TQ
