/*
 * Exposes the engine's measuring objects of a PDF page as runtime classes: viewports lead to
 * measures, and measures to number formats, units, geographic points, coordinate systems and
 * providers. Wrap functions pick the public class from the engine's kind, and the accessors then
 * convert values and forward to the engine. A CMeasureAnchor is copied from parent to child
 * wrapper, so everything reached from one measure is bound to the same document and holder. Where
 * the engine returns a bare pointer into a measure, the wrapper takes a counted reference to that
 * measure too. The samples at the end build such objects over new documents.
 */
#include "engine/winrt/pdf/measures_impl.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/measure/measure.h"
#include "engine/pdf/document/measure/measure_geospatial.h"
#include "engine/pdf/document/measure/measure_rectilinear.h"
#include "engine/pdf/document/measure/measure_viewport.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/graphics/points_array_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "tq/uwp/graphics/points_array.h"
#include "tq/uwp/pdf/geo_coord_system.h"
#include "tq/uwp/pdf/geo_points.h"
#include "tq/uwp/pdf/geospatial_provider.h"
#include "tq/uwp/pdf/i_measure.h"
#include "tq/uwp/pdf/measure_formatter.h"
#include "tq/uwp/pdf/measure_geospatial.h"
#include "tq/uwp/pdf/measure_rectilinear.h"
#include "tq/uwp/pdf/measure_unit.h"
#include "tq/uwp/pdf/measure_viewport.h"
#include "tq/uwp/pdf/rectilinear_provider.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

// Takes the reference over and chooses the wrapper by the kind the engine reports. A kind other
// than these two gives null, and the reference is then released with the parameter. The holder is
// the object the measure belongs to, such as the page; null binds the measure to the document
// alone.
Platform::CRuntimePtr<IMeasure> WrapMeasure(ISmartPtr<Engine::IMeasure> measure, Engine::CDoc* doc,
                                            IRefObject* holder) {
  if (!measure) return nullptr;
  switch (measure->GetMeasureType()) {
    case Engine::MeasureKindRectilinear:
      return MeasureRectilinear::FromImpl(
          std::make_unique<Impl::CMeasureRectilinearObject>(std::move(measure), doc, holder));
    case Engine::MeasureKindGeospatial:
      return MeasureGeospatial::FromImpl(
          std::make_unique<Impl::CMeasureGeospatialObject>(std::move(measure), doc, holder));
    default:
      return nullptr;
  }
}

// Null comes back both for a null argument and for an implementation of the interface that is
// neither of the two classes here, so a caller that needs a measure must test the result, as
// CopyTo does. The returned pointer carries no added reference.
Engine::IMeasure* UnwrapMeasure(IMeasure* measure) {
  if (!measure) return nullptr;
  if (auto* rectilinear = dynamic_cast<MeasureRectilinear*>(measure))
    return rectilinear->GetImplementation()->GetMeasure();
  if (auto* geospatial = dynamic_cast<MeasureGeospatial*>(measure))
    return geospatial->GetImplementation()->GetMeasure();
  return nullptr;
}

// The page becomes the holder in the viewport's anchor, and GetMeasure later passes it on to the
// measures it wraps.
Platform::CRuntimePtr<MeasureViewport> MakeMeasureViewport(ISmartPtr<Engine::IMeasureViewport> viewport,
                                                           Engine::CDoc* doc, IRefObject* page) {
  if (!viewport) return nullptr;
  return MeasureViewport::FromImpl(
      std::make_unique<Impl::CMeasureViewportObject>(std::move(viewport), doc, page));
}

namespace Impl {

namespace {

// The wrappers store a plain IMeasure, so the rectilinear accessors come through here to reach the
// specific interface. A measure of another kind raises ErrorInvalidUse, so the result can be used
// without a null test.
Engine::IMeasureRectilinear* Rectilinear(Engine::IMeasure* measure) {
  auto* rectilinear = dynamic_cast<Engine::IMeasureRectilinear*>(measure);
  if (!rectilinear) ThrowEngineError(ErrorInvalidUse);
  return rectilinear;
}

// The geospatial counterpart of Rectilinear, with the same error for the wrong kind.
Engine::IMeasureGeospatial* Geospatial(Engine::IMeasure* measure) {
  auto* geospatial = dynamic_cast<Engine::IMeasureGeospatial*>(measure);
  if (!geospatial) ThrowEngineError(ErrorInvalidUse);
  return geospatial;
}

// Keeps the object that owns a point list, and the document under it, for a public list.
class CPointsKeeper final : public CRefCounter<IRefObject> {
 public:
  CPointsKeeper(const CMeasureAnchor& anchor, IRefObject* keeper) : m_anchor(anchor), m_keeper(keeper) {}

 private:
  // Private, so a keeper can only live on the heap and ends when its last reference is released.
  ~CPointsKeeper() override = default;
  // Declared before the owner: members are destroyed in reverse, so the owner is released first
  // and the document and holder after it.
  CMeasureAnchor m_anchor;
  ISmartPtr<IRefObject> m_keeper;
};

}  // namespace

// Without a holder the document takes that role, so m_holder is bound to something even for a
// measure that has no page. m_doc repeats the document as a plain pointer for building further
// wrappers.
CMeasureAnchor::CMeasureAnchor(Engine::CDoc* doc, IRefObject* holder)
    : m_document(doc), m_holder(holder ? holder : doc), m_doc(doc) {}

// Two objects can go stale, the document and the holder. The document is checked here, and the
// holder's anchor is returned for the caller to check in turn. Returning m_holder without the
// first check would let a replaced document go unnoticed.
const CAnchor& CMeasureAnchor::Get() const {
  m_document.Check();
  return m_holder;
}

// The engine's point list is a bare pointer owned by another object, so the public list needs
// something that keeps that owner alive. The keeper built here carries the owner together with a
// copy of this anchor. A missing list gives null, not an empty list.
Platform::CRuntimePtr<Graphics::IPointsArray> CMeasureAnchor::MakePoints(::TQ::Graphics::IPointsArray* points,
                                                                         IRefObject* keeper) const {
  if (!points) return nullptr;
  ISmartPtr<IRefObject> held = MakeRef<CPointsKeeper>(*this, keeper);
  return Graphics::PointsArray::FromImpl(std::make_unique<Graphics::Impl::CPointsArray>(points, held.Get()));
}

CMeasureObject::CMeasureObject(ISmartPtr<Engine::IMeasure> measure, Engine::CDoc* doc, IRefObject* holder)
    : m_anchor(doc, holder), m_measure(std::move(measure)) {
  // Looks at the member, since the parameter was emptied by the move in the initializer list.
  if (!m_measure) ThrowEngineError(ErrorInvalidParam);
}

CMeasureObject::~CMeasureObject() = default;

int32_t CMeasureObject::GetKind() { return m_measure->GetMeasureType(); }

// Copies into the target, not from it. The target must be one of this library's two measure
// classes; null and foreign implementations raise ErrorInvalidParam before the engine is called.
// Whether the two kinds fit together is left to the engine.
void CMeasureObject::CopyTo(IMeasure* target) {
  Engine::IMeasure* other = UnwrapMeasure(target);
  if (!other) ThrowEngineError(ErrorInvalidParam);
  m_measure->CopyTo(other);
}

Platform::HString CMeasureRectilinearObject::GetRatio() {
  return Helpers::PlatformStringFromStr(Rectilinear(GetMeasure())->GetRatio());
}
void CMeasureRectilinearObject::PutRatio(const Platform::HString& value) {
  // An empty value goes down as an empty text, never as a null pointer.
  Rectilinear(GetMeasure())->SetRatio(value.IsEmpty() ? u"" : value.Data());
}
double CMeasureRectilinearObject::GetYToXFactor() { return Rectilinear(GetMeasure())->GetCXY(); }
void CMeasureRectilinearObject::PutYToXFactor(double value) { Rectilinear(GetMeasure())->SetCXY(value); }
Graphics::tq_point CMeasureRectilinearObject::GetOrigin() {
  ::TQ::tq_point origin{};
  // A measure without an origin reads as 0, 0, so the caller cannot tell it from an origin stored
  // at that point.
  if (!Rectilinear(GetMeasure())->GetOrigin(origin)) return {0, 0};
  return Graphics::FromEngine(origin);
}
void CMeasureRectilinearObject::PutOrigin(const Graphics::tq_point& value) {
  Rectilinear(GetMeasure())->SetOrigin(Graphics::ToEngine(value));
}

// Common end of the six format getters. The engine returns the format list as a bare pointer, so
// the wrapper also gets a counted reference to the measure and can outlive this object. Null
// passes through, which is what a getter returns when the engine has no list to give.
Platform::CRuntimePtr<MeasureFormatter> CMeasureRectilinearObject::Formatter(
    Engine::CMeasureFormatter* formats) {
  if (!formats) return nullptr;
  return MeasureFormatter::FromImpl(std::make_unique<CMeasureFormatterObject>(
      formats, ISmartPtr<Engine::IMeasure>(GetMeasure()), Anchor()));
}

Platform::CRuntimePtr<MeasureFormatter> CMeasureRectilinearObject::GetXFormats(bool create) {
  return Formatter(Rectilinear(GetMeasure())->GetFormatsX(create));
}
Platform::CRuntimePtr<MeasureFormatter> CMeasureRectilinearObject::GetYFormats(bool create) {
  return Formatter(Rectilinear(GetMeasure())->GetFormatsY(create));
}
// The engine names its lists by the letters of the PDF measure dictionary: D is distance, A area,
// T angle and S slope. The getters below only map the public names to those letters.
Platform::CRuntimePtr<MeasureFormatter> CMeasureRectilinearObject::GetDistanceFormats(bool create) {
  return Formatter(Rectilinear(GetMeasure())->GetFormatsD(create));
}
Platform::CRuntimePtr<MeasureFormatter> CMeasureRectilinearObject::GetAreaFormats(bool create) {
  return Formatter(Rectilinear(GetMeasure())->GetFormatsA(create));
}
Platform::CRuntimePtr<MeasureFormatter> CMeasureRectilinearObject::GetAngleFormats(bool create) {
  return Formatter(Rectilinear(GetMeasure())->GetFormatsT(create));
}
Platform::CRuntimePtr<MeasureFormatter> CMeasureRectilinearObject::GetSlopeFormats(bool create) {
  return Formatter(Rectilinear(GetMeasure())->GetFormatsS(create));
}

// Ownership of the provider moves into the wrapper, together with a counted reference to the
// measure it was created from. Points collected in one provider are therefore not shared with
// another one created by a second call.
Platform::CRuntimePtr<RectilinearProvider> CMeasureRectilinearObject::CreateProvider() {
  std::unique_ptr<Engine::IMeasureProvider> provider = Rectilinear(GetMeasure())->CreateProvider();
  if (!provider) return nullptr;
  return RectilinearProvider::FromImpl(std::make_unique<CMeasureProviderObject>(
      std::move(provider), ISmartPtr<Engine::IMeasure>(GetMeasure()), Anchor()));
}

// Geospatial measures

Platform::CRuntimePtr<Graphics::IPointsArray> CMeasureGeospatialObject::GetBounds() {
  // The measure is given as the keeper, so the bounds list stays usable after the caller has
  // dropped the measure wrapper.
  return Anchor().MakePoints(Geospatial(GetMeasure())->GetBounds(), GetMeasure());
}

Platform::CRuntimePtr<GeoPoints> CMeasureGeospatialObject::GetPoints() {
  return GeoPoints::FromImpl(std::make_unique<CGeoPointsObject>(
      Geospatial(GetMeasure())->GetPoints(), ISmartPtr<Engine::IMeasure>(GetMeasure()), Anchor()));
}

int32_t CMeasureGeospatialObject::GetLinearUnit() { return Geospatial(GetMeasure())->GetLinearUnit(); }
void CMeasureGeospatialObject::PutLinearUnit(int32_t value) {
  Geospatial(GetMeasure())->SetLinearUnit(value);
}
int32_t CMeasureGeospatialObject::GetAreaUnit() { return Geospatial(GetMeasure())->GetAreaUnit(); }
void CMeasureGeospatialObject::PutAreaUnit(int32_t value) { Geospatial(GetMeasure())->SetAreaUnit(value); }
int32_t CMeasureGeospatialObject::GetAngularUnit() { return Geospatial(GetMeasure())->GetAngleUnit(); }
void CMeasureGeospatialObject::PutAngularUnit(int32_t value) {
  Geospatial(GetMeasure())->SetAngleUnit(value);
}

// Same ownership as the rectilinear provider, but wrapped in CGeospatialProviderObject, the class
// that has TryConvertPoint.
Platform::CRuntimePtr<GeospatialProvider> CMeasureGeospatialObject::CreateProvider() {
  std::unique_ptr<Engine::IMeasureProvider> provider = Geospatial(GetMeasure())->CreateProvider();
  if (!provider) return nullptr;
  return GeospatialProvider::FromImpl(std::make_unique<CGeospatialProviderObject>(
      std::move(provider), ISmartPtr<Engine::IMeasure>(GetMeasure()), Anchor()));
}

// The system is counted in its own right, so unlike the format lists it needs only the anchor and
// no reference to the measure. Null means the engine returned no system.
Platform::CRuntimePtr<GeoCoordSystem> CMeasureGeospatialObject::System(
    ISmartPtr<Engine::CGeoCoordSystem> system) {
  if (!system) return nullptr;
  return GeoCoordSystem::FromImpl(std::make_unique<CGeoCoordSystemObject>(std::move(system), Anchor()));
}

// Only the first flag has an effect. The second is dropped and the engine is given false in its
// place, here and in GetDisplaySystem.
Platform::CRuntimePtr<GeoCoordSystem> CMeasureGeospatialObject::GetGeographicSystem(bool create, bool) {
  return System(Geospatial(GetMeasure())->GetGCS(create, false));
}

Platform::CRuntimePtr<GeoCoordSystem> CMeasureGeospatialObject::GetDisplaySystem(bool create, bool) {
  return System(Geospatial(GetMeasure())->GetDCS(create, false));
}

// The base class handles the plain points and receives the measure as the object to keep. The
// typed pointer is stored again in m_points, because latitude and longitude exist only on the
// engine's geographic list and not on the general point interface.
CGeoPointsObject::CGeoPointsObject(Engine::CGeoPoints* points, ISmartPtr<Engine::IMeasure> measure,
                                   const CMeasureAnchor& anchor)
    : CPointsArray(points, measure.Get()), m_anchor(anchor), m_points(points) {
  if (!measure) ThrowEngineError(ErrorInvalidParam);
}

CGeoPointsObject::~CGeoPointsObject() = default;

// The public index is signed, so these four accessors pass it through Helpers::EngineIndex before
// the engine sees it, as the formatter does in GetAt and RemoveAt.
double CGeoPointsObject::GetLatitude(int32_t index) {
  return m_points->GetLatitude(Helpers::EngineIndex(index));
}
void CGeoPointsObject::SetLatitude(int32_t index, double value) {
  m_points->SetLatitude(Helpers::EngineIndex(index), value);
}
double CGeoPointsObject::GetLongitude(int32_t index) {
  return m_points->GetLongitude(Helpers::EngineIndex(index));
}
void CGeoPointsObject::SetLongitude(int32_t index, double value) {
  m_points->SetLongitude(Helpers::EngineIndex(index), value);
}

CGeoCoordSystemObject::CGeoCoordSystemObject(ISmartPtr<Engine::CGeoCoordSystem> system,
                                             const CMeasureAnchor& anchor)
    : m_anchor(anchor), m_system(std::move(system)) {
  if (!m_system) ThrowEngineError(ErrorInvalidParam);
}

CGeoCoordSystemObject::~CGeoCoordSystemObject() = default;

bool CGeoCoordSystemObject::GetIsProjected() { return m_system->IsProjected(); }
void CGeoCoordSystemObject::PutIsProjected(bool value) { m_system->SetProjected(value); }
int32_t CGeoCoordSystemObject::GetEPSG() {
  const uint32_t code = m_system->GetEPSG();
  // The engine's code is unsigned and may not fit the public type. 4326 is returned as it is,
  // while 3000000000 exceeds 2147483647 and gives 0; a bare cast would turn it into -1294967296.
  return code > uint32_t(std::numeric_limits<int32_t>::max()) ? 0 : int32_t(code);
}
void CGeoCoordSystemObject::PutEPSG(int32_t value) {
  // The engine takes an unsigned code: a negative one must not wrap into another system's.
  if (value < 0) ThrowEngineError(ErrorInvalidParam);
  m_system->SetEPSG(uint32_t(value));
}
Platform::HString CGeoCoordSystemObject::GetWKT() {
  return Helpers::PlatformStringFromStr(m_system->GetWKT());
}
void CGeoCoordSystemObject::PutWKT(const Platform::HString& value) {
  m_system->SetWKT(Helpers::TextOrNull(value));
}

// Providers

CMeasureProviderObject::CMeasureProviderObject(std::unique_ptr<Engine::IMeasureProvider> provider,
                                               ISmartPtr<Engine::IMeasure> measure,
                                               const CMeasureAnchor& anchor)
    : m_anchor(anchor), m_measure(std::move(measure)), m_provider(std::move(provider)) {
  // The provider is required and tested after its move into the member. A caller may thus pass the
  // result of CreateProvider directly, and a null one raises here.
  if (!m_provider) ThrowEngineError(ErrorInvalidParam);
}

CMeasureProviderObject::~CMeasureProviderObject() = default;

bool CMeasureProviderObject::CanMeasure(int32_t kind) { return m_provider->HasEnoughPoints(kind); }
double CMeasureProviderObject::Measure(int32_t kind) {
  // Too few points for the kind is an error and not a value, so no number can be mistaken for a
  // real measurement. CanMeasure asks the same question without raising.
  if (!m_provider->HasEnoughPoints(kind)) ThrowEngineError(ErrorInvalidUse);
  return m_provider->GetValue(kind);
}
void CMeasureProviderObject::ClearPoints() { m_provider->Clear(); }
bool CMeasureProviderObject::CanFormat(int32_t kind) { return m_provider->CanFormat(kind); }
Platform::HString CMeasureProviderObject::FormatValue(int32_t kind, double value) {
  return Helpers::PlatformStringFromStr(m_provider->Format(kind, value));
}
uint32_t CMeasureProviderObject::GetCount() { return m_provider->GetCount(); }
Graphics::tq_point CMeasureProviderObject::GetPoint(uint32_t index) {
  // With three points the valid indexes are 0 to 2; with none, even 0 raises. SetPoint and
  // RemovePoint keep the same range.
  if (index >= m_provider->GetCount()) ThrowEngineError(ErrorOutOfRange);
  ::TQ::tq_point p{};
  m_provider->GetPoint(index, p);
  return Graphics::FromEngine(p);
}
void CMeasureProviderObject::SetPoint(uint32_t index, const Graphics::tq_point& p) {
  if (index >= m_provider->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_provider->SetPoint(index, Graphics::ToEngine(p));
}
void CMeasureProviderObject::InsertPoint(uint32_t index, const Graphics::tq_point& p) {
  // The limit is one higher than for the other point methods, because an index equal to the count
  // appends. With three points, 0 to 3 are accepted, and an empty provider accepts 0.
  if (index > m_provider->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_provider->InsertPoint(index, Graphics::ToEngine(p));
}
void CMeasureProviderObject::RemovePoint(uint32_t index) {
  if (index >= m_provider->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_provider->RemovePoint(index);
}

bool CGeospatialProviderObject::TryConvertPoint(const Graphics::tq_point&, Graphics::tq_point& result) {
  result = {0, 0};
  return false;
}

// Viewports

CMeasureViewportObject::CMeasureViewportObject(ISmartPtr<Engine::IMeasureViewport> viewport,
                                               Engine::CDoc* doc, IRefObject* page)
    : m_anchor(doc, page), m_viewport(std::move(viewport)) {
  // The page is already in the anchor as its holder at this point; only the viewport itself is
  // mandatory.
  if (!m_viewport) ThrowEngineError(ErrorInvalidParam);
}

CMeasureViewportObject::~CMeasureViewportObject() = default;

Platform::HString CMeasureViewportObject::GetName() {
  return Helpers::PlatformStringFromStr(m_viewport->GetName());
}
void CMeasureViewportObject::PutName(const Platform::HString& value) {
  m_viewport->SetName(value.IsEmpty() ? u"" : value.Data());
}
Graphics::tq_rect CMeasureViewportObject::GetBBox() {
  ::TQ::tq_rect rect{};
  // A viewport without a box reads as a default rectangle, not as an error.
  if (!m_viewport->GetBBox(rect)) return {};
  return Graphics::FromEngine(rect);
}
void CMeasureViewportObject::PutBBox(const Graphics::tq_rect& value) {
  m_viewport->SetBBox(Graphics::ToEngine(value));
}
// The type is only the request to the engine. The public class is chosen in WrapMeasure from the
// kind of the measure that comes back, and null is returned when there is none.
Platform::CRuntimePtr<IMeasure> CMeasureViewportObject::GetMeasure(bool create, int32_t type) {
  // The measure belongs to the viewport's dictionary: it is bound to what the viewport is.
  return WrapMeasure(m_viewport->GetMeasure(create, type), m_anchor.GetDoc(), m_anchor.GetHolder());
}

// Number formats

CMeasureFormatterObject::CMeasureFormatterObject(Engine::CMeasureFormatter* formats,
                                                 ISmartPtr<Engine::IMeasure> measure,
                                                 const CMeasureAnchor& anchor)
    : m_anchor(anchor), m_measure(std::move(measure)), m_formats(formats) {
  // Both are needed: the format list is a bare pointer, and the counted measure beside it is what
  // keeps that pointer valid.
  if (!m_formats || !m_measure) ThrowEngineError(ErrorInvalidParam);
}

CMeasureFormatterObject::~CMeasureFormatterObject() = default;

int32_t CMeasureFormatterObject::GetCount() { return static_cast<int32_t>(m_formats->GetCount()); }

// The unit is counted by itself, so its wrapper gets a copy of the anchor but no reference to the
// list or the measure. A null unit from the engine gives null.
Platform::CRuntimePtr<MeasureUnit> CMeasureFormatterObject::GetAt(int32_t index) {
  ISmartPtr<Engine::CMeasureUnit> unit = m_formats->GetAt(Helpers::EngineIndex(index));
  if (!unit) return nullptr;
  return MeasureUnit::FromImpl(std::make_unique<CMeasureUnitObject>(std::move(unit), m_anchor));
}

// The public order is label then factor, the engine's is factor then label: a label "mm" with
// factor 1 becomes Add(1, "mm"). An empty label is refused before the list changes. Should the
// engine return no unit, the constructor of the wrapper raises.
Platform::CRuntimePtr<MeasureUnit> CMeasureFormatterObject::Add(const Platform::HString& label,
                                                                double factor) {
  if (label.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Engine::CMeasureUnit> unit = m_formats->Add(factor, label.Data());
  return MeasureUnit::FromImpl(std::make_unique<CMeasureUnitObject>(std::move(unit), m_anchor));
}

void CMeasureFormatterObject::RemoveAt(int32_t index) { m_formats->RemoveAt(Helpers::EngineIndex(index)); }

CMeasureUnitObject::CMeasureUnitObject(ISmartPtr<Engine::CMeasureUnit> unit, const CMeasureAnchor& anchor)
    : m_anchor(anchor), m_unit(std::move(unit)) {
  if (!m_unit) ThrowEngineError(ErrorInvalidParam);
}

CMeasureUnitObject::~CMeasureUnitObject() = default;

Platform::HString CMeasureUnitObject::GetLabel() {
  return Helpers::PlatformStringFromStr(m_unit->GetLabel());
}
void CMeasureUnitObject::PutLabel(const Platform::HString& value) {
  // The same rule as in CMeasureFormatterObject::Add, so a label cannot be emptied afterwards
  // through this class either.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_unit->SetLabel(value.Data());
}
double CMeasureUnitObject::GetFactor() { return m_unit->GetFactor(); }
void CMeasureUnitObject::PutFactor(double value) { m_unit->SetFactor(value); }
int32_t CMeasureUnitObject::GetFormat() { return m_unit->GetFormat(); }
void CMeasureUnitObject::PutFormat(int32_t value) { m_unit->SetFormat(value); }
int32_t CMeasureUnitObject::GetPrecision() { return static_cast<int32_t>(m_unit->GetPrecision()); }
void CMeasureUnitObject::PutPrecision(int32_t value) {
  // The engine takes an unsigned count: a negative one must not wrap into a huge one.
  if (value < 0) ThrowEngineError(ErrorInvalidParam);
  m_unit->SetPrecision(static_cast<uint32_t>(value));
}
bool CMeasureUnitObject::GetNoTrailingZeros() { return m_unit->GetFixedDigits(); }
void CMeasureUnitObject::PutNoTrailingZeros(bool value) { m_unit->SetFixedDigits(value); }
Platform::HString CMeasureUnitObject::GetDecimalSeparator() {
  return Helpers::PlatformStringFromStr(m_unit->GetDecimalSeparator());
}
void CMeasureUnitObject::PutDecimalSeparator(const Platform::HString& value) {
  m_unit->SetDecimalSeparator(Helpers::TextOrNull(value));
}
Platform::HString CMeasureUnitObject::GetThousandsSeparator() {
  return Helpers::PlatformStringFromStr(m_unit->GetThousandsSeparator());
}
void CMeasureUnitObject::PutThousandsSeparator(const Platform::HString& value) {
  m_unit->SetThousandsSeparator(Helpers::TextOrNull(value));
}
Platform::HString CMeasureUnitObject::GetPrefixText() {
  return Helpers::PlatformStringFromStr(m_unit->GetPrefixSpace());
}
void CMeasureUnitObject::PutPrefixText(const Platform::HString& value) {
  m_unit->SetPrefixSpace(Helpers::TextOrNull(value));
}
Platform::HString CMeasureUnitObject::GetSuffixText() {
  return Helpers::PlatformStringFromStr(m_unit->GetSuffixSpace());
}
void CMeasureUnitObject::PutSuffixText(const Platform::HString& value) {
  m_unit->SetSuffixSpace(Helpers::TextOrNull(value));
}

// Samples

namespace {

// The member order matters on destruction: the viewport is released first, then the page, and the
// document last.
struct SampleViewport {
  ISmartPtr<Engine::CDoc> doc;
  ISmartPtr<Engine::IPageEx> page;
  ISmartPtr<Engine::CMeasureViewport> viewport;
};

SampleViewport NewSampleViewport() {
  SampleViewport sample{Engine::CDoc::CreateNew(), nullptr, nullptr};
  sample.page = sample.doc->GetPages()->AddNewPage();
  // The page interface does not give access to the dictionary that the viewport has to be added
  // to, so it is reached through the document object interface.
  auto* object = dynamic_cast<Engine::IDocObject*>(sample.page.Get());
  if (!object) ThrowEngineError(ErrorInvalidUse);
  sample.viewport = Engine::AddPageViewport(object->GetDictionary());
  return sample;
}

}  // namespace

// The local document, page and viewport references end with this function, and the wrapper lives
// on through its anchor on document and page. The cast at the end is dynamic because IMeasure is
// an interface apart from the runtime object; a null measure stays null through it.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleMeasureRectilinear() {
  SampleViewport sample = NewSampleViewport();
  Platform::CRuntimePtr<IMeasure> measure = WrapMeasure(
      sample.viewport->GetMeasure(true, Engine::MeasureKindRectilinear), sample.doc.Get(), sample.page.Get());
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(
      dynamic_cast<Platform::IRuntimeObject*>(measure.Get()));
}

Platform::CRuntimePtr<Platform::IRuntimeObject> SampleMeasureGeospatial() {
  SampleViewport sample = NewSampleViewport();
  Platform::CRuntimePtr<IMeasure> measure = WrapMeasure(
      sample.viewport->GetMeasure(true, Engine::MeasureKindGeospatial), sample.doc.Get(), sample.page.Get());
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(
      dynamic_cast<Platform::IRuntimeObject*>(measure.Get()));
}

Platform::CRuntimePtr<MeasureViewport> SampleMeasureViewport() {
  SampleViewport sample = NewSampleViewport();
  // The sample holds the concrete viewport class, so a second counted reference of the interface
  // type is made for the wrapper to take over.
  return MakeMeasureViewport(ISmartPtr<Engine::IMeasureViewport>(sample.viewport.Get()), sample.doc.Get(),
                             sample.page.Get());
}

Platform::CRuntimePtr<MeasureFormatter> SampleMeasureFormatter() {
  SampleViewport sample = NewSampleViewport();
  ISmartPtr<Engine::IMeasure> measure = sample.viewport->GetMeasure(true, Engine::MeasureKindRectilinear);
  // Asking with true makes the engine create the distance list, which a new measure need not have.
  // Without a list the formatter's constructor would raise.
  Engine::CMeasureFormatter* formats = Rectilinear(measure.Get())->GetFormatsD(true);
  return MeasureFormatter::FromImpl(std::make_unique<CMeasureFormatterObject>(
      formats, measure, CMeasureAnchor(sample.doc.Get(), sample.page.Get())));
}

Platform::CRuntimePtr<MeasureUnit> SampleMeasureUnit() {
  SampleViewport sample = NewSampleViewport();
  ISmartPtr<Engine::IMeasure> measure = sample.viewport->GetMeasure(true, Engine::MeasureKindRectilinear);
  // The list is used only within this statement. The unit is held by its own reference, so the
  // measure does not have to be passed on.
  ISmartPtr<Engine::CMeasureUnit> unit = Rectilinear(measure.Get())->GetFormatsD(true)->Add(1, u"mm");
  return MeasureUnit::FromImpl(std::make_unique<CMeasureUnitObject>(
      std::move(unit), CMeasureAnchor(sample.doc.Get(), sample.page.Get())));
}

Platform::CRuntimePtr<RectilinearProvider> SampleRectilinearProvider() {
  SampleViewport sample = NewSampleViewport();
  ISmartPtr<Engine::IMeasure> measure = sample.viewport->GetMeasure(true, Engine::MeasureKindRectilinear);
  // The measure is copied into the wrapper and not moved, as the provider is created from it in
  // the same call.
  return RectilinearProvider::FromImpl(std::make_unique<CMeasureProviderObject>(
      measure->CreateProvider(), measure, CMeasureAnchor(sample.doc.Get(), sample.page.Get())));
}

namespace {

// A geospatial measure of a new viewport, with four registration points and a geographic system.
std::pair<SampleViewport, ISmartPtr<Engine::IMeasure>> NewSampleGeospatial() {
  // The sample is returned along with the measure because callers still need its document and page
  // to build an anchor.
  SampleViewport sample = NewSampleViewport();
  ISmartPtr<Engine::IMeasure> measure = sample.viewport->GetMeasure(true, Engine::MeasureKindGeospatial);
  Engine::IMeasureGeospatial* geo = Geospatial(measure.Get());
  // Creates the geographic system, which SampleGeoCoordSystem later fetches without asking for
  // creation. Code 4326 is WGS 84, the system the degrees below are given in.
  geo->GetGCS(true, false)->SetEPSG(4326);
  Engine::CGeoPoints* points = geo->GetPoints();
  // A row holds x, y, latitude and longitude. The corner (0, 0) lies at 47.3, 8.4 and the opposite
  // one (1, 1) at 47.4, 8.6, so x grows with longitude and y with latitude.
  const double corners[4][4] = {{0, 0, 47.3, 8.4}, {1, 0, 47.3, 8.6}, {1, 1, 47.4, 8.6}, {0, 1, 47.4, 8.4}};
  for (uint32_t i = 0; i < 4; ++i) {
    // The point has to be inserted before its coordinates are set, as both setters address it by
    // index. On a new list i equals the current count, so each round appends.
    points->InsertPoint(i, ::TQ::tq_point(corners[i][0], corners[i][1]));
    points->SetLatitude(i, corners[i][2]);
    points->SetLongitude(i, corners[i][3]);
  }
  // Moved explicitly, since naming the locals inside the braces would copy them and add references
  // only to drop them again.
  return {std::move(sample), std::move(measure)};
}

}  // namespace

Platform::CRuntimePtr<GeospatialProvider> SampleGeospatialProvider() {
  // The bindings name the parts of one hidden pair. It destroys its second element first, so the
  // measure reference goes before the page and document.
  auto [sample, measure] = NewSampleGeospatial();
  return GeospatialProvider::FromImpl(std::make_unique<CGeospatialProviderObject>(
      measure->CreateProvider(), measure, CMeasureAnchor(sample.doc.Get(), sample.page.Get())));
}

Platform::CRuntimePtr<GeoPoints> SampleGeoPoints() {
  auto [sample, measure] = NewSampleGeospatial();
  // The point list is a bare pointer into the measure, so the measure goes along and is kept by
  // the base class of CGeoPointsObject.
  return GeoPoints::FromImpl(std::make_unique<CGeoPointsObject>(
      Geospatial(measure.Get())->GetPoints(), measure, CMeasureAnchor(sample.doc.Get(), sample.page.Get())));
}

Platform::CRuntimePtr<GeoCoordSystem> SampleGeoCoordSystem() {
  auto [sample, measure] = NewSampleGeospatial();
  // False is enough here, because NewSampleGeospatial has already created the system. If none were
  // found, the wrapper's constructor would raise ErrorInvalidParam.
  return GeoCoordSystem::FromImpl(std::make_unique<CGeoCoordSystemObject>(
      Geospatial(measure.Get())->GetGCS(false, false), CMeasureAnchor(sample.doc.Get(), sample.page.Get())));
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
