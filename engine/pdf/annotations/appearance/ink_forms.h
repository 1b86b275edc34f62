#pragma once
// Content from outside PDF drawn as form XObjects: ink drawings (strokes in 2540 units per inch)
// and rich-text text boxes. The ink image and the text box come from the multimedia and rich-text
// support; here they are drawn.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace PDF {

class IDOMService;
namespace Content {
class IPDFGraphics;
}

// One stroke of an ink drawing, in ink units (2540 per inch).
struct InkStroke {
  tq_vector<tq_point> points;
  tq_matrix matrix;
  double penWidth = 0;
  ColorRecord colour{};  // tag 0: opaque black
};

// Draws every stroke of more than one point through `graphics` (a drawing interface over a form
// the caller prepared): round caps and joins, the pen width and points scaled to points (72 per
// inch) after the stroke's matrix, the colour's alpha as stroke opacity (the fill opacity stays).
// A stroke whose scaled points or width are no numbers is left out.
void DrawInkStrokes(const tq_vector<InkStroke>& strokes, Content::IPDFGraphics* graphics);

// A text box (an XHTML::ITextBoxEx, else ErrorInvalidParam) as a form XObject of the document:
// background, border (drawn with a colour, a style, a width above 0.01 and a side), and the rich
// text laid out inside the insets and the border. A width or height below 1 is taken from the
// laid-out text. Null when the text does not fit a fixed size, or when a box without text has
// an automatic size or nothing to draw.
ISmartPtr<IRefObject> TextBoxToFormXObject(IRefObject* textBox, IDOMService* document, double width,
                                           double height);

}  // namespace PDF
}  // namespace TQ
