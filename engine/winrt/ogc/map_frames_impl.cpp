#include "engine/winrt/ogc/map_frames_impl.h"

#include <limits>
#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/measure/map_frames.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "tq/uwp/graphics/i_points_array.h"
#include "tq/uwp/ogc/coord_ref_system.h"
#include "tq/uwp/ogc/geo_reg_points.h"
#include "tq/uwp/ogc/map_frame.h"
#include "tq/uwp/ogc/map_frames.h"

namespace TQ::UWP::OGC {

namespace Engine = ::TQ::OGC;

Platform::CRuntimePtr<MapFrames> MakeMapFrames(::TQ::PDF::IPageEx* page, ::TQ::PDF::CDoc* doc) {
  if (!page) return nullptr;
  return MapFrames::FromImpl(
      std::make_unique<Impl::CMapFramesObject>(page->GetMapFrames(), Impl::CMeasureAnchor(doc, page)));
}

namespace Impl {

namespace {

::TQ::Graphics::IPointsArray* PagePoints(Engine::CGeoRegPoints* points) { return points; }
// The frame as the counted object that keeps its point lists.
IRefObject* Keeper(Engine::CMapFrame* frame) { return static_cast<Engine::IMapFrame*>(frame); }

}  // namespace

CMapFramesObject::CMapFramesObject(Engine::IMapFrames* frames, const CMeasureAnchor& anchor)
    : m_anchor(anchor), m_frames(frames) {
  if (!m_frames) ThrowEngineError(ErrorInvalidParam);
}

CMapFramesObject::~CMapFramesObject() = default;

Platform::CRuntimePtr<MapFrame> CMapFramesObject::Wrap(ISmartPtr<Engine::CMapFrame> frame) {
  if (!frame) return nullptr;
  return MapFrame::FromImpl(std::make_unique<CMapFrameObject>(std::move(frame), m_anchor));
}

int32_t CMapFramesObject::GetCount() {
  const uint32_t count = m_frames->GetCount();
  return count > uint32_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                               : int32_t(count);
}
Platform::CRuntimePtr<MapFrame> CMapFramesObject::GetAt(int32_t index) {
  return Wrap(m_frames->GetAt(Helpers::EngineIndex(index)));
}
Platform::CRuntimePtr<MapFrame> CMapFramesObject::Add() { return Wrap(m_frames->Add()); }
Platform::CRuntimePtr<MapFrame> CMapFramesObject::Insert(int32_t index) {
  return Wrap(m_frames->Insert(Helpers::EngineIndex(index)));
}
void CMapFramesObject::RemoveAt(int32_t index) { m_frames->RemoveAt(Helpers::EngineIndex(index)); }

CMapFrameObject::~CMapFrameObject() = default;

Platform::HString CMapFrameObject::GetVersion() {
  return Helpers::PlatformStringFromStr(m_engine->GetVersion());
}
void CMapFrameObject::PutVersion(const Platform::HString& value) {
  m_engine->SetVersion(Helpers::TextOrNull(value));
}
Platform::HString CMapFrameObject::GetDescription() {
  return Helpers::PlatformStringFromStr(m_engine->GetDescription());
}
void CMapFrameObject::PutDescription(const Platform::HString& value) {
  m_engine->SetDescription(Helpers::TextOrNull(value));
}

bool CMapFrameObject::GetCTM(double& a, double& b, double& c, double& d, double& e, double& f) {
  ::TQ::tq_matrix m;
  const bool present = m_engine->GetCTM(m);
  if (!present) m = ::TQ::tq_matrix(0, 0, 0, 0, 0, 0);
  a = m.a, b = m.b, c = m.c, d = m.d, e = m.e, f = m.f;
  return present;
}

void CMapFrameObject::SetCTM(double a, double b, double c, double d, double e, double f, bool asText) {
  m_engine->SetCTM(::TQ::tq_matrix(a, b, c, d, e, f), asText);
}

Platform::CRuntimePtr<GeoRegPoints> CMapFrameObject::GetRegistration(bool create, bool asText) {
  Engine::CGeoRegPoints* points = m_engine->GetRegistration(create, asText);
  if (!points) return nullptr;
  return GeoRegPoints::FromImpl(std::make_unique<CGeoRegPointsObject>(points, m_engine, m_anchor));
}

Platform::CRuntimePtr<Graphics::IPointsArray> CMapFrameObject::GetNeatline(bool create, bool asText) {
  return m_anchor.MakePoints(m_engine->GetNeatline(create, asText), Keeper(m_engine.Get()));
}

Platform::CRuntimePtr<CoordRefSystem> CMapFrameObject::GetProjection(bool create) {
  return MakeCoordRefSystem(m_engine->GetProjection(create), m_anchor);
}
Platform::CRuntimePtr<CoordRefSystem> CMapFrameObject::GetDisplay(bool create) {
  return MakeCoordRefSystem(m_engine->GetDisplay(create), m_anchor);
}

CGeoRegPointsObject::CGeoRegPointsObject(Engine::CGeoRegPoints* points, ISmartPtr<Engine::CMapFrame> frame,
                                         const CMeasureAnchor& anchor)
    : CPointsArray(PagePoints(points), Keeper(frame.Get())), m_anchor(anchor), m_points(points) {
  if (!frame) ThrowEngineError(ErrorInvalidParam);
}

CGeoRegPointsObject::~CGeoRegPointsObject() = default;

Graphics::tq_point CGeoRegPointsObject::GetGeoPoint(int32_t index) {
  if (Helpers::EngineIndex(index) >= m_points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  ::TQ::tq_point p{};
  m_points->GetGeoPoint(uint32_t(index), p);
  return Graphics::FromEngine(p);
}
void CGeoRegPointsObject::SetGeoPoint(int32_t index, const Graphics::tq_point& point) {
  m_points->SetGeoPoint(Helpers::EngineIndex(index), Graphics::ToEngine(point));
}

// Samples

SampleFrame NewSampleFrame() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  ISmartPtr<::TQ::PDF::IPageEx> page = doc->GetPages()->AddNewPage();
  Engine::IMapFrames* frames = page->GetMapFrames();
  return SampleFrame{CMeasureAnchor(doc.Get(), page.Get()), frames->Add(), frames};
}

Platform::CRuntimePtr<MapFrames> SampleMapFrames() {
  SampleFrame sample = NewSampleFrame();
  return MapFrames::FromImpl(std::make_unique<CMapFramesObject>(sample.frames, sample.anchor));
}

Platform::CRuntimePtr<MapFrame> SampleMapFrame() {
  SampleFrame sample = NewSampleFrame();
  return MapFrame::FromImpl(std::make_unique<CMapFrameObject>(sample.frame, sample.anchor));
}

Platform::CRuntimePtr<GeoRegPoints> SampleGeoRegPoints() {
  SampleFrame sample = NewSampleFrame();
  Engine::CGeoRegPoints* points = sample.frame->GetRegistration(true, false);
  points->InsertPoint(0, ::TQ::tq_point(10, 20));
  return GeoRegPoints::FromImpl(std::make_unique<CGeoRegPointsObject>(points, sample.frame, sample.anchor));
}

}  // namespace Impl
}  // namespace TQ::UWP::OGC
