#pragma once
// The common side of annotation appearances: placing a form as the normal appearance on
// rotated pages, sizing rectangles on rotated pages, the on-screen rectangle of annotations
// that keep their size or orientation, tinted copies of icon appearances and the conversion of
// appearance text to outlines.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/objects/model/dict_enumerator.h"

namespace TQ {
namespace PDF {

class IAnnot;
class IStreamObject;
namespace Content {
class CCompositeVectorizer;
}

// Gives the normal appearance the page's rotation: "N" becomes a turned copy of the form, so
// that the caller's form and forms shared with other annotations stay as they are. Nothing on
// an unrotated page or without a normal appearance stream.
void RotateAppearanceForPage(IAnnot* annot);
// The rectangle takes the size, keeping the corner that is upper-left on the rotated page.
void SetAnnotRectSize(IAnnot* annot, double width, double height);
// The rectangle an annotation flagged NoZoom or NoRotate is drawn in under `matrix` (page to
// device) at `dpi`; "Rect" for the others.
void AdjustAnnotRectForFixedSize(IAnnot* annot, const tq_matrix& matrix, tq_rect& rect, double dpi);
// A tinted or faded copy of an icon appearance: the first non-black rg (RG with `stroke`)
// takes `colour` (float RGB only), and an opacity below 0.99 sets CA and ca through a graphics
// state of the copy's own resources. The icon itself when neither applies; null when its
// content cannot be read.
IStreamObject* RecolorIconAppearance(IStreamObject* icon, const ColorRecord* colour, double opacity,
                                     bool stroke);

// Converts the text of the appearance forms of one "AP" entry, each form once per run.
class CAppearanceVectorizer final : public IDictEnumerator {
 public:
  explicit CAppearanceVectorizer(Content::CCompositeVectorizer* vectorizer, uint32_t depth = 0)
      : m_vectorizer(vectorizer), m_depth(depth) {}
  bool OnEntry(std::string_view key, IObject* value) override;

 private:
  Content::CCompositeVectorizer* m_vectorizer;
  uint32_t m_depth;
};

}  // namespace PDF
}  // namespace TQ
