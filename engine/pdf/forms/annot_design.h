#pragma once
// How an annotation or form field draws its text: the default appearance string (DA) with its
// font resource name, size and colour, and the font that name selects in the form's default
// resources.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IString;

// Reads the DA found on `dictionary` or along its "Parent" chain. Without one the defaults
// stay: font "ZaDb" for a check box, else "Helv", size 0, gray 0. Every Tf sets the font and the
// size, every g, rg and k the colour; later operators win. Malformed DA raises the content
// reader's ErrorInvalidFormat.
void ParseDefaultAppearance(IDictionary* dictionary, AString& fontName, double& size, ColorRecord& colour,
                            bool checkBox);

class CAnnotDesign {
 public:
  // Borrows the annotation's dictionary (a widget, a free text annotation ...).
  explicit CAnnotDesign(IDictionary* annotation) : m_annotation(annotation) {}

  // The font dictionary that the first Tf of the DA names in the form's default resources
  // (the AcroForm's DR Font). The DA is the annotation chain's, else the form's. Null when
  // there is no DA, no Tf or no font of that name in DR.
  IDictionary* GetFontDictionary();

 private:
  // The DA of the annotation chain, else of the AcroForm; null when neither has one.
  IString* FindDefaultAppearance(IDictionary* form);
  // The document's AcroForm dictionary, or null.
  IDictionary* GetForm();

  IDictionary* m_annotation;
};

}  // namespace PDF
}  // namespace TQ
