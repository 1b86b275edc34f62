#pragma once
// The drawing stand-in as a whole: what the engine includes to draw.

#include "platform/com/com_base.h"
#include "platform/d2d/d2d_geometry.h"
#include "platform/d2d/d2d_render_target.h"
#include "platform/d2d/d2d_resources.h"
#include "platform/d2d/d2d_types.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/wic/wic_bitmap.h"
