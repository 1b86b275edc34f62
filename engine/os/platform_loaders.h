#pragma once
// Loaders of the platform's imaging, drawing and 3D services: the imaging library
// engine/graphics/bitmaps/wic_library.h, the drawing and 3D loaders engine/graphics/d2d/d2d_library.h and
// d3d_library.h, the font service engine/graphics/d2d/dwrite_library.h.

#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/d3d_library.h"
