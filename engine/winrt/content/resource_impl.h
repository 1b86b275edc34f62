/*
 * Declares a small hierarchy of wrappers, with CResource as the base for what belongs to a content
 * and CBrush as the base for the brush kinds. Each level stores its own typed pointer to the same
 * engine object, so methods at that level call it without casting. None of these raw pointers owns
 * anything, so a wrapper relies on its anchor. Pens refer to dash styles and gradient brushes to
 * colour stops, and these are handed out as wrappers on the same anchor.
 */
#pragma once
// The paint resources of a rich content: brushes, colour-stop lists, pens and dash styles. They
// live in their content, so their wrappers are anchored on it; every brush answers IBrush through
// CBrush and every resource IResource through CResource.

#include <cstdint>

#include "engine/winrt/content/rich_object_impl.h"
#include "tq/uwp/content/brush.h"
#include "tq/uwp/content/color_stops.h"
#include "tq/uwp/content/dash_style.h"
#include "tq/uwp/content/i_brush.h"
#include "tq/uwp/content/image_brush.h"
#include "tq/uwp/content/linear_gradient_brush.h"
#include "tq/uwp/content/pattern_brush.h"
#include "tq/uwp/content/pen.h"
#include "tq/uwp/content/radial_gradient_brush.h"
#include "tq/uwp/content/resource.h"
#include "tq/uwp/content/solid_brush.h"

namespace TQ::Content {
// Only names are needed here. The downcasts between these interfaces are in the source file, where
// the full types are included.
class IResource;
class IBrush;
class IColorStops;
class IDashStyle;
class IPen;
class ISolidBrush;
class IGradientBrushEx;
class ILinearGradientBrushEx;
class IRadialGradientBrushEx;
class IImageBrushEx;
class IPatternBrushEx;
}  // namespace TQ::Content

namespace TQ::UWP {
class tq_color;
}
namespace TQ::UWP::Graphics {
class BitmapData;
}

namespace TQ::UWP::Content {

class RichContent;

// Gives the IBrush view of the untyped object that WrapBrush returns.
Platform::CRuntimePtr<IBrush> AsBrush(const Impl::ObjectPtr& brush);
Platform::CRuntimePtr<ColorStops> MakeColorStops(const CAnchor& anchor, ::TQ::Content::IColorStops* stops);
Platform::CRuntimePtr<Pen> MakePen(const CAnchor& anchor, ::TQ::Content::IPen* pen);
Platform::CRuntimePtr<DashStyle> MakeDashStyle(const CAnchor& anchor, ::TQ::Content::IDashStyle* style);
// The engine brush of a public brush; null for null, ErrorInvalidParam for a foreign object.
::TQ::Content::IBrush* EngineBrushOf(IBrush* brush);

namespace Impl {

// Concrete class and base at once: it can be wrapped by itself as Resource. Its constructor
// refuses null, which covers the derived wrappers too.
class CResource : public CContentPart {
 public:
  CResource(const CAnchor& anchor, ::TQ::Content::IResource* resource);
  virtual ~CResource() = default;
  Platform::CRuntimePtr<RichContent> GetContent();

 private:
  ::TQ::Content::IResource* m_resource;
};

// Implements IEngineHandle because several public classes lead to an engine brush. Code that
// receives one can ask for the family and pointer without knowing the class.
class CBrush : public CResource, public IEngineHandle {
 public:
  CBrush(const CAnchor& anchor, ::TQ::Content::IBrush* brush);
  ::TQ::Content::IBrush* Engine() const { return m_brush; }
  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Brush; }
  // The pointer loses its type here and was an IBrush pointer. It must be cast back to exactly
  // IBrush, since casting the void pointer to a derived interface may give a wrong address.
  void* GetEnginePointer() const noexcept override { return m_brush; }

  int32_t GetKind();
  double GetOpacity();
  void PutOpacity(double value);
  Graphics::tq_matrix GetMatrix();
  void PutMatrix(const Graphics::tq_matrix& value);

 private:
  ::TQ::Content::IBrush* m_brush;
};

class CSolidBrush final : public CBrush {
 public:
  // Takes the general IBrush so that all brush wrappers can be built by the same template. The
  // brush must really be solid, because the constructor downcasts unchecked.
  CSolidBrush(const CAnchor& anchor, ::TQ::Content::IBrush* brush);
  Platform::CRuntimePtr<tq_color> GetColor();
  void PutColor(tq_color* value);

 private:
  ::TQ::Content::ISolidBrush* m_solid;
};

// What the two gradient kinds share.
class CGradientBrush : public CBrush {
 public:
  // Valid for linear and radial brushes, which both provide IGradientBrushEx. The derived
  // constructors pass the same brush on and then take their own interface from it.
  CGradientBrush(const CAnchor& anchor, ::TQ::Content::IBrush* brush);
  // The returned list carries the brush's anchor and is a new wrapper on each call.
  Platform::CRuntimePtr<ColorStops> GetStops();
  void PutStops(ColorStops* value);
  int32_t GetExtendMode();
  void PutExtendMode(int32_t value);

 private:
  ::TQ::Content::IGradientBrushEx* m_gradient;
};

class CLinearGradientBrush final : public CGradientBrush {
 public:
  CLinearGradientBrush(const CAnchor& anchor, ::TQ::Content::IBrush* brush);
  Graphics::tq_point GetStartPoint();
  void PutStartPoint(const Graphics::tq_point& value);
  Graphics::tq_point GetEndPoint();
  void PutEndPoint(const Graphics::tq_point& value);

 private:
  ::TQ::Content::ILinearGradientBrushEx* m_linear;
};

class CRadialGradientBrush final : public CGradientBrush {
 public:
  CRadialGradientBrush(const CAnchor& anchor, ::TQ::Content::IBrush* brush);
  // The radius is an output only: it is set to 0 before the engine fills it.
  Graphics::tq_point GetStartCircle(double& radius);
  void SetStartCircle(const Graphics::tq_point& centre, double radius);
  Graphics::tq_point GetEndCircle(double& radius);
  void SetEndCircle(const Graphics::tq_point& centre, double radius);

 private:
  ::TQ::Content::IRadialGradientBrushEx* m_radial;
};

// The picture can be given as plain bitmap data or as a shared Bitmap, which other brushes and
// raster objects may draw as well. Null is accepted by both setters and passed to the engine.
class CImageBrush final : public CBrush {
 public:
  CImageBrush(const CAnchor& anchor, ::TQ::Content::IBrush* brush);
  Platform::CRuntimePtr<Graphics::BitmapData> GetBitmapData();
  void PutBitmapData(Graphics::BitmapData* value);
  Platform::CRuntimePtr<Bitmap> GetBitmap();
  void PutBitmap(Bitmap* value);
  int32_t GetTileMode();
  void PutTileMode(int32_t value);
  // Maps to the engine's viewbox, while the tile rectangle below maps to its viewport.
  Graphics::tq_rect GetSourceRect();
  void PutSourceRect(const Graphics::tq_rect& value);
  Graphics::tq_rect GetTileRect();
  void PutTileRect(const Graphics::tq_rect& value);

 private:
  ::TQ::Content::IImageBrushEx* m_image;
};

class CPatternBrush final : public CBrush {
 public:
  CPatternBrush(const CAnchor& anchor, ::TQ::Content::IBrush* brush);
  // Passes through the engine's 32-bit writer word with its bits unchanged, so no range is
  // enforced here.
  int32_t GetRepeatMode();
  void PutRepeatMode(int32_t value);
  // The content drawn in one cell (this brush's Content stands for it, not for its owner).
  Platform::CRuntimePtr<RichContent> GetContent();
  void PutContent(RichContent* value);
  Graphics::tq_point GetTileSize();
  void PutTileSize(const Graphics::tq_point& value);

 private:
  ::TQ::Content::IPatternBrushEx* m_pattern;
};

class CColorStops final : public CResource {
 public:
  CColorStops(const CAnchor& anchor, ::TQ::Content::IColorStops* stops);
  ::TQ::Content::IColorStops* Engine() const { return m_stops; }
  int32_t GetCount();
  // Throws ErrorOutOfRange unless the index is below GetCount. The result can also be null, if the
  // engine has no colour record for the stop.
  Platform::CRuntimePtr<tq_color> GetColor(int32_t index);
  double GetOffset(int32_t index);
  // An offset above 1 is ignored silently, so a caller that needs to know whether the stop was
  // added must compare GetCount.
  void Add(tq_color* color, double offset);
  void Clear();

 private:
  ::TQ::Content::IColorStops* m_stops;
};

// Forwards its numbers to the engine pen unchanged. Only the dash style gets special treatment, as
// null and an empty style both mean a solid line.
class CPen final : public CResource {
 public:
  CPen(const CAnchor& anchor, ::TQ::Content::IPen* pen);
  ::TQ::Content::IPen* Engine() const { return m_pen; }
  double GetWidth();
  void PutWidth(double value);
  int32_t GetLineCap();
  void PutLineCap(int32_t value);
  int32_t GetLineJoin();
  void PutLineJoin(int32_t value);
  double GetMiterLimit();
  void PutMiterLimit(double value);
  // Null for a pen without a style and also for one whose style has no lengths.
  Platform::CRuntimePtr<DashStyle> GetDashStyle();
  void PutDashStyle(DashStyle* value);

 private:
  ::TQ::Content::IPen* m_pen;
};

// A list of dash lengths with a phase. A style made by CreateDashStyle draws a solid line for as
// long as no length has been added.
class CDashStyle final : public CResource {
 public:
  CDashStyle(const CAnchor& anchor, ::TQ::Content::IDashStyle* style);
  ::TQ::Content::IDashStyle* Engine() const { return m_style; }
  int32_t GetCount();
  double GetPhase();
  void PutPhase(double value);
  // Valid from 0 to GetCount() - 1, and throws ErrorOutOfRange past the end.
  double GetAt(int32_t index);
  void Add(double length);
  void Clear();

 private:
  ::TQ::Content::IDashStyle* m_style;
};

// Each sample creates its own content, so changing one sample leaves the others alone.
Platform::CRuntimePtr<Resource> SampleResource();
Platform::CRuntimePtr<Brush> SampleBrush();
Platform::CRuntimePtr<SolidBrush> SampleSolidBrush();
Platform::CRuntimePtr<LinearGradientBrush> SampleLinearGradientBrush();
Platform::CRuntimePtr<RadialGradientBrush> SampleRadialGradientBrush();
Platform::CRuntimePtr<ImageBrush> SampleImageBrush();
Platform::CRuntimePtr<PatternBrush> SamplePatternBrush();
Platform::CRuntimePtr<ColorStops> SampleColorStops();
Platform::CRuntimePtr<Pen> SamplePen();
Platform::CRuntimePtr<DashStyle> SampleDashStyle();

}  // namespace Impl
}  // namespace TQ::UWP::Content
