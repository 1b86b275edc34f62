#pragma once
// Painting the samples of an image where an area covers it, in the image's own sample space: a
// covered sample takes the value that shows white (colour images), paints nothing (stencil
// masks, explicit masks and soft masks), and every other sample keeps its value exactly. Rows
// are rewritten one at a time, so memory follows the row, not the image, and data that ends
// early ends the work.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IStreamObject;
class IDOMService;

namespace Content {

// Which pixels of a width × height image (row 0 at the top) an area covers.
class CPixelCoverage {
 public:
  // `areaQuads` in page space; `imageMatrix` maps the image's unit square to page space.
  // `inverted`: the pixels not wholly inside the area count as covered instead.
  CPixelCoverage(const std::vector<tq_quad>& areaQuads, const tq_matrix& imageMatrix, uint32_t width,
                 uint32_t height, bool inverted);

  // False when the matrix maps the image to nothing.
  bool IsValid() const { return m_valid; }
  // The covered pixel ranges [first, last) of row `row`, sorted and merged.
  void RowSpans(uint32_t row, std::vector<std::pair<uint32_t, uint32_t>>& spans) const;

 private:
  std::vector<std::vector<tq_point>> m_polygons;  // in pixel space
  uint32_t m_width, m_height;
  bool m_inverted;
  bool m_valid = true;
};

// What the samples of an image are and which value each component gets where covered.
struct SampleLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerComponent = 0;
  uint32_t components = 0;
  // Per component, the covered value (0 .. 2^bits − 1).
  std::vector<uint32_t> blank;

  uint64_t RowBytes() const { return (uint64_t(width) * components * bitsPerComponent + 7) / 8; }
};

// Rewrites `rows` (the samples, row after row) into `out` with covered samples blanked. Rows
// the data lacks are not written.
void PaintSampleRows(IStream* rows, IStream* out, const SampleLayout& layout, const CPixelCoverage& coverage);

// The role an image stream plays where it is drawn.
enum class ImageRole { Picture, Stencil, SoftMask };

// Paints the covered samples of an image XObject stream in place: its data becomes the painted
// samples (Flate), its filters go; an Indexed image whose palette has no white becomes an image of
// the palette's base space. False when the image cannot be rewritten (a colour space, size or
// data this cannot read): the caller must then not let the image show. Samples the filters
// cannot decode whole raise ErrorInvalidFormat (or the filters' own error).
bool PaintImageStream(IDOMService* dom, IStreamObject* image, ImageRole role, const CPixelCoverage& coverage);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
