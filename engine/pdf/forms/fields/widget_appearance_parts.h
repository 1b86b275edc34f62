#pragma once
// What the generators of widget appearances share: the rotation of the frame, the DA of a
// widget, the storing of streams in AP, and the generators of text fields and choice fields.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/forms/fields/widget_appearance.h"

namespace TQ {
namespace PDF {

class IStreamObject;

// The turn of the frame by its rotation about the centre of its rectangle.
tq_matrix WidgetRotationMatrix(const WidgetFrame& frame);
// The widget's AP, made when missing.
IDictionary* WidgetAppearanceDict(IDictionary* widget);
// Stores `stream` as an indirect object under `state` of the widget's AP; false for no stream.
bool StoreWidgetAppearance(IDictionary* widget, std::string_view state, IStreamObject* stream);
// The DA of the widget's chain, else of the form: font name (a default when empty), a size of
// 0 or more (0 automatic) and an N-component colour (black when the DA sets none).
void ParseWidgetDA(const WidgetDesign& design, AString& font, double& size, ColorRecord& colour,
                   bool checkBox);

void BuildTextFieldAppearance(const WidgetDesign& design, const WidgetFrame& frame);
void BuildChoiceAppearance(const WidgetDesign& design, const WidgetFrame& frame);

}  // namespace PDF
}  // namespace TQ
