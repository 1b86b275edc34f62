#pragma once
// The image resampler: scales an 8-bit one-sample or 32-bit four-sample pixel buffer to another size
// with a separable filter, one pass along rows and one along columns, each driven by a table of
// 16.16 fixed-point weights.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/graphics/resampling/resize_filter.h"

namespace TQ::Graphics {

// A part of a resize: the whole source and destination sizes, and the rectangle of the destination
// to fill.
struct ResizePart {
  uint32_t sourceWidth;
  uint32_t sourceHeight;
  uint32_t destWidth;
  uint32_t destHeight;
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
};

// A resize whose source comes a strip of rows at a time, top to bottom. Each source row is read
// and filtered once, and only the sums of the destination rows in progress are kept; each
// destination row is written as soon as its last source row is in. The pixels are those of
// CResizeEngine::Resize with the same filter.
class CRowFeedResize {
 public:
  // Sizes and bits per pixel are checked as Resize checks them.
  CRowFeedResize(const CGenericResizeFilter& filter, uint32_t sourceWidth, uint32_t sourceHeight,
                 uint32_t destWidth, uint32_t destHeight, uint32_t bitsPerPixel);
  ~CRowFeedResize();
  CRowFeedResize(const CRowFeedResize&) = delete;
  CRowFeedResize& operator=(const CRowFeedResize&) = delete;

  // The next source row expected; the source height once every row is in.
  uint32_t NextRow() const;
  // Takes `count` source rows (without gaps) from NextRow on, writing the destination rows they
  // finish into `dest`, the whole destination image (rows without gaps).
  void Feed(const uint8_t* rows, uint32_t count, uint8_t* dest);
  // The same, handing each finished destination row (y, its pixels) to `sink` instead.
  void Feed(const uint8_t* rows, uint32_t count, const std::function<void(uint32_t, const uint8_t*)>& sink);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

class CResizeEngine {
 public:
  // The filter of `filterKind` (kinds outside 1-9 give the bilinear filter).
  explicit CResizeEngine(int32_t filterKind);
  ~CResizeEngine();
  CResizeEngine(const CResizeEngine&) = delete;
  CResizeEngine& operator=(const CResizeEngine&) = delete;

  // Fills `dest` (rows without gaps) with `source` scaled to the destination size; `builtInFilter`
  // takes the Catmull-Rom filter instead of the engine's. Missing buffers, a zero size, a size past
  // 2^31 - 1 or bits per pixel other than 8 and 32 raise ErrorInvalidParam; an image past the
  // process-wide pixel budget raises ErrorOutOfMemory. Answers 1.
  int32_t Resize(bool builtInFilter, const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight,
                 uint8_t* dest, uint32_t destWidth, uint32_t destHeight, uint32_t bitsPerPixel);

  // The source rectangle (x, y, width, height) that a part of a resize reads.
  static void PartSource(const CGenericResizeFilter& filter, const ResizePart& part, uint32_t (&rect)[4]);
  const CGenericResizeFilter& GetFilter(bool builtInFilter) const {
    if (builtInFilter) return m_builtInFilter;
    return *m_filter;
  }
  // Fills `dest` (part.width x part.height) with that part of the whole resize, exactly as Resize
  // would; `source` holds the PartSource rectangle only. Tiles of a large image resized one by one
  // so join without seams. Checks as Resize.
  void ResizeTile(bool builtInFilter, const uint8_t* source, uint8_t* dest, const ResizePart& part,
                  uint32_t bitsPerPixel);

 private:
  uint8_t* Scratch(uint64_t bytes);

  std::unique_ptr<CGenericResizeFilter> m_filter;
  CCatmullRomFilter m_builtInFilter;
  uint8_t* m_scratch = nullptr;
  size_t m_scratchSize = 0;
};

}  // namespace TQ::Graphics
