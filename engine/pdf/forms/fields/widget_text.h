#pragma once
// Text of generated widget appearances: the form's font of a DA font name, text encoded and
// measured through that font, and lines and wrapped blocks written into an appearance builder.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class CFont;
class IDictionary;
struct AppearanceBuilder;

// One font of the form for one build: the DR font of the name, else the standard font the form
// adds to DR for it (under the resource name the form gives it), else, without a form, a
// standard font of the appearance's own.
class CWidgetFont {
 public:
  // `form` may be null; `checkBox` picks the symbol font for a name the form lacks. Dictionaries
  // and the font object belong to the document.
  CWidgetFont(IDictionary* form, IDictionary* anyObject, std::string_view name, bool checkBox = false);

  // The resource name the text is written with.
  const AString& Name() const { return m_name; }
  IDictionary* Dictionary() const { return m_dictionary; }
  // True when the font came from the form's DR.
  bool FromForm() const { return m_fromForm; }
  // Ascent and descent (negative) as fractions of the size; false when the font tells neither.
  bool GetAscentDescent(double& ascent, double& descent) const;
  // The font's bounding box (bottom, top and height) as fractions of the size; 0 when unknown.
  double BoundingBottom() const { return m_bboxBottom; }
  double BoundingTop() const { return m_bboxTop; }
  double BoundingHeight() const;

  // The codes that show `text` (characters without a code are left out) and their advance in
  // units of the size.
  AString Encode(std::u16string_view text, double& width) const;
  double Measure(std::u16string_view text) const;

  // Registers the font in the builder's resources under its name.
  void Register(AppearanceBuilder& builder) const;

 private:
  AString m_name;
  IDictionary* m_dictionary = nullptr;
  CFont* m_font = nullptr;
  bool m_fromForm = false;
  bool m_symbolic = false;
  double m_ascent = 0;
  double m_descent = 0;
  bool m_hasMetrics = false;
  double m_bboxBottom = 0;
  double m_bboxTop = 0;
};

// The size at which `text` fills `rect` on one line (height and width), never above the
// height's size; 0 when nothing fits.
double AutoLineSize(const CWidgetFont& font, std::u16string_view text, const tq_rect& rect);

// One line of text in `rect`: `size` 0 picks AutoLineSize; alignment 0 left, 1 centre, 2 right;
// with `combCount` > 0 each character sits centred in its own of `combCount` cells separated by
// `combGap`. Returns the box the text takes.
tq_rect DrawWidgetTextLine(AppearanceBuilder& builder, const CWidgetFont& font, std::u16string_view text,
                           const tq_rect& rect, double size, const ColorRecord& colour, int32_t hAlign,
                           bool vCentre, int32_t combCount, double combGap);

// Text wrapped at the width of `rect` from its top (line breaks CR, LF or CR LF), lines
// aligned as `hAlign`; lines below the rectangle are not written.
tq_rect DrawWidgetTextBlock(AppearanceBuilder& builder, const CWidgetFont& font, std::u16string_view text,
                            const tq_rect& rect, double size, const ColorRecord& colour, int32_t hAlign);

}  // namespace PDF
}  // namespace TQ
