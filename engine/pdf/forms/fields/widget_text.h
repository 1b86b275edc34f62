#pragma once
// Fonts of generated widget appearances: the form's font of a DA font name and its vertical
// metrics. The text itself is measured and drawn by the appearance builder.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class CFont;
class IDictionary;
struct WidgetDesign;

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

 private:
  AString m_name;
  IDictionary* m_dictionary = nullptr;
  CFont* m_font = nullptr;
  bool m_fromForm = false;
  double m_ascent = 0;
  double m_descent = 0;
  bool m_hasMetrics = false;
  double m_bboxBottom = 0;
  double m_bboxTop = 0;
};

// The resource name the form keeps the font of `name` under (a default name when empty), the
// form's standard font for it added to its resources when missing; `checkBox` picks the symbol
// font for a name the form lacks.
AString WidgetFontName(const WidgetDesign& design, std::string_view name, bool checkBox);

}  // namespace PDF
}  // namespace TQ
