#pragma once
// The drawing context: everything that draws goes through one. The interfaces stand here with
// their counted-object operations only; the drawing operations are added in slot order when the
// drawing context itself lands.

#include "engine/foundation/ref_object.h"

namespace TQ::Graphics {

class IDrawingContext : public IRefObject {
 protected:
  ~IDrawingContext() = default;
};

// A drawing context over a Direct2D-style device context.
class ID2DContext : public IDrawingContext {
 protected:
  ~ID2DContext() = default;
};

}  // namespace TQ::Graphics
