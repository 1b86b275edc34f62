#pragma once
// What the viewer's page cache asks of a cached page: its pixels, held still while it copies them.

#include <cstdint>

namespace TQ::Viewer {

class ICacheData {
 public:
  // Premultiplied B, G, R, A rows of width × 4 bytes, valid until UnlockPixels; null when the
  // pixels are not in memory.
  virtual const uint8_t* LockPixels(uint32_t& width, uint32_t& height) = 0;
  virtual void UnlockPixels() = 0;

 protected:
  ~ICacheData() = default;
};

}  // namespace TQ::Viewer
