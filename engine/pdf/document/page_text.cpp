// The page's text queries: its text as one string and its text with a quadrilateral per
// character.
#include "engine/pdf/document/page_text.h"

#include "engine/content/text_region.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/content/text/text_lines.h"
#include "engine/pdf/document/page.h"

namespace TQ {
namespace PDF {

ISmartPtr<IStr> CPage::ExtractText(const TextOptions& options) {
  Content::IContentStream* content = GetContentStream();
  IResources* resources = GetResources(false, false);
  // Plain text needs neither the page matrix nor the crop box, so both are fetched only when a
  // geometry flag is set.
  if (!(options.flags & Content::kTextGeometryFlags)) {
    Content::CTextExtractor extractor(options.flags);
    return CRefString::CreateFromWide(extractor.ExtractPlain(content, resources));
  }
  tq_matrix matrix;
  // The matrix is taken at 72 dpi and zoom 1 with the page's own rotation, while the crop box
  // stays in page space.
  GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  Content::CTextGeometryExtractor extractor(options.flags);
  tq_rect crop;
  GetPageBox(crop);
  extractor.SetCropBox(crop);
  return CRefString::CreateFromWide(extractor.ExtractWithGeometry(content, resources, matrix));
}

// The caller takes over the reference that Detach gives up.
IRefObject* CPage::GetTextRegions(const TextOptions& options) {
  return Content::BuildTextRegions(this, options.flags).Detach();
}

}  // namespace PDF
}  // namespace TQ
