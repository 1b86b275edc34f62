#pragma once
// What the EMF+ importer needs of the EMF import it runs inside: the PDF drawing, the device
// space (resolution, bounds, the matrix to the form) and the import's options and result flags.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"

namespace TQ::PDF {
class IObjectFactory;
class IDOMService;
class IFontBuilder;
class CFont;
namespace Content {
class CPDFGraphics;
}

class IGDIPlusHost {
 public:
  virtual Content::CPDFGraphics& GetGraphics() = 0;
  // Device pixels to form units, y upwards.
  virtual const tq_matrix& GetDeviceMatrix() const = 0;
  // The metafile's bounds in device units (x, y, width, height).
  virtual tq_rect GetDeviceBounds() const = 0;
  virtual tq_point GetNativeResolution() const = 0;
  virtual uint32_t GetImportOptions() const = 0;
  virtual void AddResultFlags(uint32_t flags) = 0;
  // Makes `matrix` the drawing's current transformation (nothing when it is singular).
  virtual void SetTransform(const tq_matrix& matrix) = 0;
  // The document's object factory (images and nested metafiles are made there).
  virtual IObjectFactory* GetTarget() const = 0;
  virtual IDOMService* GetDOM() const = 0;
  // The import's code chooser for text in `font`, shared with the plain text records.
  virtual IFontBuilder* GetFontBuilder(CFont* font) = 0;
  // Nesting of the import among metafile images.
  virtual uint32_t GetDepth() const = 0;

 protected:
  ~IGDIPlusHost() = default;
};

}  // namespace TQ::PDF
