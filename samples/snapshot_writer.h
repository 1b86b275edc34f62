#pragma once
// Pictures of the viewer control's surface written as files.

#include <cstdint>

#include "platform/xaml/surface_image_source_native.h"

namespace TQ::Sample {

// The top-left width × height pixels of `picture` (no more than it has) as PNG when `path` ends in
// ".png", else as binary PPM; false when nothing could be written.
bool WriteSnapshotPicture(const char* path, const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t width,
                          uint32_t height);

}  // namespace TQ::Sample
