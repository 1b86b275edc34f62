#pragma once
// The map frames of a page as public classes: the page's frame list, one frame with its matrix,
// registration points, neatline and coordinate systems, and the registration points that tie
// page points to map points.
//
// Every object is bound to the page the frames belong to: once the document replaced its
// content or the page was removed, every member raises ErrorInvalidUse.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/points_array_impl.h"
#include "engine/winrt/ogc/coord_ref_system_impl.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::OGC {
class CGeoRegPoints;
class CMapFrame;
class IMapFrames;
}  // namespace TQ::OGC

namespace TQ::PDF {
class CDoc;
class IPageEx;
}  // namespace TQ::PDF

namespace TQ::UWP::Graphics {
class IPointsArray;
}

namespace TQ::UWP::OGC {

class GeoRegPoints;
class MapFrame;
class MapFrames;

// The frame list of `page` (which keeps the engine list); null gives null.
Platform::CRuntimePtr<MapFrames> MakeMapFrames(::TQ::PDF::IPageEx* page, ::TQ::PDF::CDoc* doc);

namespace Impl {

class CMapFramesObject {
 public:
  CMapFramesObject(::TQ::OGC::IMapFrames* frames, const CMeasureAnchor& anchor);
  ~CMapFramesObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }

  int32_t GetCount();
  // At or past the count (a negative index too) ErrorOutOfRange.
  Platform::CRuntimePtr<MapFrame> GetAt(int32_t index);
  // A new frame dictionary ("Type" "LGIDict"), "LGIDict" made when absent.
  Platform::CRuntimePtr<MapFrame> Add();
  // Past the count ErrorOutOfRange.
  Platform::CRuntimePtr<MapFrame> Insert(int32_t index);
  // Removing the only frame removes "LGIDict".
  void RemoveAt(int32_t index);

 private:
  Platform::CRuntimePtr<MapFrame> Wrap(ISmartPtr<::TQ::OGC::CMapFrame> frame);

  CMeasureAnchor m_anchor;
  ::TQ::OGC::IMapFrames* m_frames;
};

class CMapFrameObject : public CGeoView<::TQ::OGC::CMapFrame> {
 public:
  using CGeoView::CGeoView;
  ~CMapFrameObject();

  Platform::HString GetVersion();
  // Null raises ErrorInvalidParam.
  void PutVersion(const Platform::HString& value);
  Platform::HString GetDescription();
  void PutDescription(const Platform::HString& value);
  // False without "CTM", the six values then 0.
  bool GetCTM(double& a, double& b, double& c, double& d, double& e, double& f);
  // With `asText` six number texts of twelve significant digits.
  void SetCTM(double a, double b, double c, double d, double e, double f, bool asText);
  // The frame keeps one list of each once asked for; `asText` of the first request decides how
  // the list writes numbers.
  Platform::CRuntimePtr<GeoRegPoints> GetRegistration(bool create, bool asText);
  Platform::CRuntimePtr<Graphics::IPointsArray> GetNeatline(bool create, bool asText);
  Platform::CRuntimePtr<CoordRefSystem> GetProjection(bool create);
  Platform::CRuntimePtr<CoordRefSystem> GetDisplay(bool create);
};

// The page points of the registration entries as a point list (an entry shorter than two
// values reads zeros for the missing ones; inserting appends a new entry), and their map points.
// The list holds the frame, which owns the engine list.
class CGeoRegPointsObject : public Graphics::Impl::CPointsArray {
 public:
  CGeoRegPointsObject(::TQ::OGC::CGeoRegPoints* points, ISmartPtr<::TQ::OGC::CMapFrame> frame,
                      const CMeasureAnchor& anchor);
  ~CGeoRegPointsObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }

  // Indexes at or past the count raise ErrorOutOfRange.
  Graphics::tq_point GetGeoPoint(int32_t index);
  // A short entry is extended with zeros first.
  void SetGeoPoint(int32_t index, const Graphics::tq_point& point);

 private:
  CMeasureAnchor m_anchor;
  ::TQ::OGC::CGeoRegPoints* m_points;
};

// A frame of a page of a new document, and the anchor of its objects.
struct SampleFrame {
  CMeasureAnchor anchor;
  ISmartPtr<::TQ::OGC::CMapFrame> frame;
  ::TQ::OGC::IMapFrames* frames;
};
SampleFrame NewSampleFrame();

Platform::CRuntimePtr<MapFrames> SampleMapFrames();
Platform::CRuntimePtr<MapFrame> SampleMapFrame();
Platform::CRuntimePtr<GeoRegPoints> SampleGeoRegPoints();

}  // namespace Impl
}  // namespace TQ::UWP::OGC
