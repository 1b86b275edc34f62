#pragma once
// The writers of fixed-page markup that page content is emitted through: geometry text, one
// Path or Glyphs element at a time, the brush of one property, and canvases. They write straight
// into the page's XML tree; what they are told to write is decided by their callers.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/geometry/path_saver.h"

namespace TQ {
struct ColorRecord;
struct tq_matrix;
struct tq_point;
struct tq_rect;
namespace XML {
class Node;
}
namespace XPS {

class CPackageResources;

namespace Import {

// The relationships of the page being written: each resource part its markup uses gets one.
class IRels {
 public:
  // A part name of the package; the sink keeps one relationship per target.
  virtual void AddRelationship(const char16_t* partName) = 0;

 protected:
  ~IRels() = default;
};

// Abbreviated path markup, the value of a Data or Clip attribute.
class IPath : public Graphics::IPathSaver {
 public:
  virtual void Clear() = 0;
  virtual void CubicTo(const tq_point* points, uint32_t count) = 0;
  virtual WString GetData() const = 0;
  virtual bool IsEmpty() const = 0;
  // M (x, y+h), L (x+w, y+h) (x+w, y) (x, y), Z.
  virtual void AddRectFigure(const tq_rect& rect) = 0;

 protected:
  ~IPath() = default;
};

class IBrush;

// One stop of a gradient: an RGB colour and its alpha in 0..1, and its offset along the
// gradient.
struct GradientStopRecord {
  float red = 0, green = 0, blue = 0;
  float offset = 0;
  float alpha = 1;
};

// What every drawn element and canvas has: transform, clip, opacity mask and opacity.
class IDrawItem {
 public:
  // Nothing for a matrix within 1e-5 of the identity.
  virtual void SetRenderTransform(const tq_matrix& matrix) = 0;
  // Nothing for an empty geometry.
  virtual void SetClip(const IPath* clip) = 0;
  virtual IBrush* GetOpacityMaskBrush() = 0;
  virtual void SetOpacity(double) {}

 protected:
  ~IDrawItem() = default;
};

// The brush of one property (Fill, Stroke, OpacityMask) of the element it is bound to.
class IBrush {
 public:
  // `viewbox` in the image's own units; a profile part gives a ColorConvertedBitmap source.
  virtual void SetImageBrush(const char* imagePart, const tq_rect& viewbox, const tq_rect& viewport,
                             const char* profilePart) = 0;
  // The viewbox is the image's pixel size; no viewport takes the same rectangle.
  virtual void SetImageBrushFromPart(const char* imagePart, const tq_rect* viewport) = 0;
  // 1 Tile, 2 FlipX, 3 FlipY, 4 FlipXY.
  virtual void SetTileMode(int32_t mode) = 0;
  // 1 Pad, 2 Repeat, 3 Reflect.
  virtual void SetSpreadMethod(int32_t mode) = 0;
  virtual void SetLinearGradient(const tq_point& start, const tq_point& end) = 0;
  virtual void SetRadialGradient(const tq_point& center, const tq_point& origin, double radius) = 0;
  virtual void SetGradientStops(const GradientStopRecord* stops, uint32_t count) = 0;
  virtual void SetTransform(const tq_matrix& matrix) = 0;
  // A colour of N float components; a profile part gives ContextColor.
  virtual void SetColor(const ColorRecord& color, const char16_t* profilePart, double opacity) = 0;
  virtual void SetOpacity(double opacity) = 0;
  // The property refers to `key`; with `create`, a keyed VisualBrush of the shared dictionary
  // becomes the brush, and its Visual element is returned to be filled (null otherwise).
  virtual XML::Node* SetVisualBrushResource(const char16_t* key, bool create, const tq_rect& box) = 0;
  // An inline VisualBrush; its Visual element is returned to be filled.
  virtual XML::Node* SetVisualBrush(const tq_rect& box) = 0;
  // The property refers to `key`; with `create`, a keyed gradient of the shared dictionary
  // becomes the brush that the gradient setters write into.
  virtual void SetStaticResource(const char16_t* key, bool create, bool radial) = 0;

 protected:
  ~IBrush() = default;
};

class IPathItem : public IDrawItem {
 public:
  virtual void SetData(const IPath* path) = 0;
  virtual IBrush* GetFillBrush() = 0;
  virtual IBrush* GetStrokeBrush() = 0;
  virtual void SetMiterLimit(double value) = 0;
  // Each cap or join only when given.
  virtual void SetLineStyle(const char16_t* dashCap, const char16_t* startCap, const char16_t* endCap,
                            const char16_t* join) = 0;
  // Each length and the offset times `factor`.
  virtual void SetDash(const double* lengths, uint32_t count, double offset, double factor) = 0;
  virtual void SetStrokeThickness(double width) = 0;
  virtual XML::Node* GetElement() = 0;

 protected:
  ~IPathItem() = default;
};

class IGlyphsItem : public IDrawItem {
 public:
  virtual void SetText(const char16_t* text, const char16_t* indices) = 0;
  virtual void SetOrigin(double x, double y) = 0;
  // Simulations: 1 bold, 2 italic, 3 both.
  virtual void SetFont(const char16_t* fontUri, double emSize, int32_t bidiLevel, bool sideways,
                       uint32_t simulations) = 0;
  virtual IBrush* GetFillBrush() = 0;

 protected:
  ~IGlyphsItem() = default;
};

class ICanvas : public IRefObject, public IDrawItem {
 public:
  // The path writer, reset: the next property written makes a new Path element.
  virtual IPathItem* AddPath() = 0;
  virtual ISmartPtr<IPath> NewGeometry() = 0;
  // A new Glyphs element and the writer bound to it.
  virtual IGlyphsItem* AddGlyphs() = 0;
  // A new Canvas child, carrying the pending transform when there is one.
  virtual ISmartPtr<ICanvas> AddCanvas() = 0;
  virtual void ConcatTransform(const tq_matrix& matrix) = 0;
  virtual void GetTransform(tq_matrix& matrix) const = 0;
  virtual bool HasTransform() const = 0;
  virtual CPackageResources* GetResources() = 0;
  virtual void AddRelationship(const char16_t* partName) = 0;
  virtual IRels* GetRels() = 0;
  // Links the element's Resources to a dictionary part, with a relationship to it.
  virtual void SetResourceDictionary(const char* partName, const char16_t* widePartName) = 0;
  virtual XML::Node* GetElement() = 0;

 protected:
  ~ICanvas() = default;
};

}  // namespace Import
}  // namespace XPS
}  // namespace TQ
