#pragma once
// The appearance streams the engine draws for form widgets: the frame shared by every kind
// (background, border, beveled and inset shading, rotation by MK R), push buttons with their
// captions and icons, check boxes and radio buttons with their on, off and down states, text
// fields (single line, multiline, password, comb), combo boxes and list boxes.
//
// The widget object gathers what one build needs into a WidgetDesign (its dictionaries, the
// form, and the value, state or options to draw) and calls BuildWidgetAppearance, which stores
// the streams in the widget's AP. Text is written with the font of the DA found in the form's
// DR (a standard font stands in when DR lacks it), encoded and measured through that font.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IDOMService;
struct AppearanceBuilder;

// Field type codes of the widget's field.
enum WidgetFieldType : int32_t {
  WidgetFieldNone = 0,
  WidgetFieldButton = 1,
  WidgetFieldText = 2,
  WidgetFieldChoice = 4,
  WidgetFieldSignature = 8,
};

// Button kinds.
enum WidgetButtonKind : int32_t { WidgetPushButton = 1, WidgetRadioButton = 2, WidgetCheckBox = 3 };

// Everything one appearance build reads: filled by the widget object from its field, valid for
// one call. Dictionaries are borrowed.
struct WidgetDesign {
  IDictionary* widget = nullptr;  // the widget annotation dictionary (required)
  IDictionary* field = nullptr;   // the terminal field (the widget itself for a merged field)
  IDictionary* form = nullptr;    // the AcroForm dictionary (DR, DA); may be null
  int32_t fieldType = WidgetFieldNone;

  // Buttons.
  int32_t buttonKind = WidgetPushButton;
  // The widget's on-state name (check boxes and radio buttons).
  AString onState;
  // A push button bound to a button of the form's XFA description, with that button's plain and
  // rich captions by state (normal, down, rollover); a rich caption is an XHTML::IRichTextEx.
  bool xfaButton = false;
  WString xfaCaptions[3];
  ISmartPtr<IRefObject> xfaRichCaptions[3];

  // Text fields.
  bool hasValue = false;
  WString value;
  bool multiline = false;
  bool password = false;
  bool comb = false;
  bool richText = false;
  int32_t maxLen = 0;
  // The field's rich text (an XHTML::IRichTextEx, for a rich-text field with RV), or null.
  ISmartPtr<IRefObject> richContent;

  // Choice fields: display texts of the options in order, their selection flags (may be shorter
  // than the options: missing flags read as not selected), the top index and, for combo boxes,
  // the text shown.
  bool combo = false;
  tq_vector<WString> options;
  tq_vector<uint8_t> selected;
  int32_t topIndex = 0;
  bool hasSelectedText = false;
  WString selectedText;

  // The format event of the field: may replace the text about to be drawn. Empty when the
  // document has no event sink.
  std::function<void(WString& text)> formatEvent;
};

// Frame values read once per build.
struct WidgetFrame {
  double borderWidth = 1;
  int32_t borderStyle = 1;  // 0 none, 1 solid, 2 dashed, 3 beveled, 4 inset, 5 underline
  ColorRecord background{};
  ColorRecord borderColour{};
  int32_t rotation = 0;      // 0, 90, 180 or 270
  tq_rect area{0, 0, 0, 0};  // the appearance rectangle at the origin, turned by the rotation
};

// Regenerates the appearance streams of the widget for its field type and stores them in its AP
// (N, and for buttons D and R as the kind asks). Signature fields and fields without a type get
// nothing. Errors of the builder and the design propagate as CException.
void BuildWidgetAppearance(const WidgetDesign& design);

// The frame of the widget: border, colours and rotation from its design, and the rectangle from
// Rect (an unusable Rect gives an empty one).
WidgetFrame ReadWidgetFrame(const WidgetDesign& design);

// The content rectangle inside the border; may drop the border (style and width 0) or turn a
// beveled or inset border into a solid one when the rectangle is too small.
tq_rect ApplyBorderInset(const tq_rect& area, int32_t& style, double& borderWidth);

// Background shading and the border around `area`; `pressed` for the down state.
void DrawWidgetBorder(AppearanceBuilder& builder, double borderWidth, const tq_rect& area,
                      const ColorRecord& background, const ColorRecord& borderColour, int32_t style,
                      bool pressed, const tq_vector<float>& dashes);
// The shading colour of a beveled (3) or inset (4) border's part (1 upper-left, 0 lower-right).
ColorRecord BevelColor(int32_t style, int32_t part, bool pressed, const ColorRecord& background);
// The border of a round radio button.
void DrawRoundBorder(AppearanceBuilder& builder, double borderWidth, const tq_rect& area,
                     const ColorRecord& borderColour, const ColorRecord& background, int32_t style,
                     bool pressed, const tq_vector<float>& dashes);

// The placeholder appearance of a check box or radio button without a rectangle.
void EnsureOnStateAppearance(const WidgetDesign& design, std::string_view stateName);

// The line height of the list items of a choice field in the text area `area` with the form's
// font `fontName`; a size below 1 is set to the automatic size that fits the longest option.
// 0 when the font is unknown.
double ListItemHeight(const WidgetDesign& design, std::string_view fontName, const tq_size& area,
                      double& fontSize);

}  // namespace PDF
}  // namespace TQ
