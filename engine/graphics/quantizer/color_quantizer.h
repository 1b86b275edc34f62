#pragma once
// Colour reduction: an image of at most N distinct colours keeps them exactly; otherwise a median
// cut over a 64 x 64 x 32 histogram of R, G, B picks at most N colours (then moved twice to the
// mean of the cells nearest them), a lazily filled inverse map finds each pixel's nearest colour,
// and Floyd-Steinberg error diffusion can spread the difference.

#include <cstdint>

namespace TQ {
namespace Graphics {

// Reduces R, G, B pixels (3 bytes each, or 4 with `fourBytePixels`, the fourth skipped) to at
// most `colours` (1-256, else ErrorInvalidParam) and writes one index byte per pixel to
// `indices`. `palette` receives the colours: 4 bytes an entry B, G, R (the fourth left as it is)
// with `colourPalette`, else the red value alone; an image of no more colours than asked for
// gets them in the order they first appear. Answers the number of colours; an image without
// pixels has none and nothing is written.
uint32_t QuantizeToPaletteDither(const uint8_t* source, uint8_t* indices, uint8_t* palette, uint32_t width,
                                 uint32_t height, uint32_t colours, bool dither, bool fourBytePixels,
                                 bool colourPalette);

// Reduces an indexed image to at most `colours` entries. Rows are packed with `sourceBits` and
// `outputBits` (1, 2, 4 or 8) per index, (width x bits + 7) / 8 bytes a row. The source palette
// holds `sourceCount` entries (at least one), B, G, R, A with `colourPalette`, else grey bytes;
// an index past the count reads the last entry. The output palette takes the same entry form.
// Answers the number of colours, as above.
uint32_t QuantizeToPalette(const uint8_t* source, uint8_t* output, const uint8_t* sourcePalette,
                           uint32_t sourceCount, uint8_t* outputPalette, uint32_t width, uint32_t height,
                           uint32_t colours, bool colourPalette, uint32_t sourceBits, uint32_t outputBits);

// Maps R, G, B pixels to the nearest of the given `count` colours (R, G, B bytes each, 1-256),
// with error diffusion when `dither` is set; one index byte per pixel. The whole error is carried:
// between a few colours far apart (black and white), an error held small would leave the darker
// and lighter greys solid.
void MapToFixedPalette(const uint8_t* source, uint8_t* indices, const uint8_t* rgbColours, uint32_t count,
                       uint32_t width, uint32_t height, bool dither, bool fourBytePixels);

}  // namespace Graphics
}  // namespace TQ
