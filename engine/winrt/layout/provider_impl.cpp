/*
 * Connects the engine's layout providers to the public provider classes. WrapProvider picks the
 * public class from the engine provider's type and puts an Impl object between them, and
 * UnwrapProvider goes back from a public object to the engine pointer. The Impl objects forward
 * their calls to m_provider and convert sizes, margins, colours, strings and decoration elements
 * on the way. Setters of sheet, poster and line geometry check their numbers before the engine is
 * called, so a rejected call changes nothing. The sample functions at the end build public objects
 * over a fresh layout document.
 */
#include "engine/winrt/layout/provider_impl.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/providers/basic_providers.h"
#include "engine/layout/providers/booklet_provider.h"
#include "engine/layout/providers/multi_provider.h"
#include "engine/layout/providers/poster_provider.h"
#include "engine/layout/providers/table_provider.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/layout/layout_impl.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "platform/runtime_object.h"
#include "tq/uwp/layout/basic_provider.h"
#include "tq/uwp/layout/booklet_provider.h"
#include "tq/uwp/layout/deco_element.h"
#include "tq/uwp/layout/multi_provider.h"
#include "tq/uwp/layout/office_provider.h"
#include "tq/uwp/layout/poster_provider.h"
#include "tq/uwp/layout/provider.h"
#include "tq/uwp/layout/ref_provider.h"
#include "tq/uwp/layout/table_provider.h"
#include "tq/uwp/layout/transform_provider.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::Layout {

namespace {

namespace E = ::TQ::Layout;

// The platform's error for an object that lacks the interface asked of it.
constexpr Platform::HResult kNoInterface = static_cast<Platform::HResult>(0x80004002u);

// Builds the public object of one provider type, or returns null when the engine object lacks the
// Engine interface. The caller's reference is only looked at, not moved from, so WrapProvider can
// still use it for its fallback.
template <class Class, class Object, class Engine>
Platform::CRuntimePtr<IProvider> WrapAs(ISmartPtr<E::IProvider>& provider) {
  // Constructing from the plain pointer takes a second reference for the new object, while
  // provider keeps its own.
  ISmartPtr<Engine> typed(dynamic_cast<Engine*>(provider.Get()));
  if (!typed) return nullptr;
  return Platform::CRuntimePtr<IProvider>(Class::FromImpl(std::make_unique<Object>(std::move(typed))).Get());
}

// Goes from the public interface to the concrete class and from there to the engine provider. An
// object of another class, such as a different implementation of IProvider, raises kNoInterface.
// The result is a plain pointer, so the caller must keep provider alive while using it.
template <class Class>
E::IProvider* EngineOf(IProvider* provider) {
  auto* object = dynamic_cast<Class*>(provider);
  if (!object) Platform::ThrowRuntimeError(kNoInterface);
  return object->GetImplementation()->GetEngineProvider();
}

// Null stays null here, so a decoration getter returns null when the engine hands back no element.
Platform::CRuntimePtr<DecoElement> Deco(ISmartPtr<E::IDecoElement> element) {
  return WrapDecoElement(std::move(element));
}

// Filled by position, so the order left, top, right, bottom has to match the public struct.
tq_margins FromEngine(const E::CMargins& m) { return {m.left, m.top, m.right, m.bottom}; }

// The sides are assigned by name and so do not depend on the field order of the engine's struct.
// The arguments come in the order the public setters use: left, top, right, bottom.
E::CMargins Margins(double left, double top, double right, double bottom) {
  E::CMargins m;
  m.left = left, m.top = top, m.right = right, m.bottom = bottom;
  return m;
}

// Two different structs share the name tq_size: the engine's in TQ and the public one in Graphics.
// This overload leads out of the engine, Size leads in.
Graphics::tq_size FromEngine(const ::TQ::tq_size& s) { return {s.width, s.height}; }

::TQ::tq_size Size(double width, double height) {
  ::TQ::tq_size s{};
  s.width = width, s.height = height;
  return s;
}

// NaN and both infinities fail, any other number passes. For {210, 297, NaN} the first two go
// through and the third returns false.
bool AllFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Geometry the engine keeps: sizes, margins and spacings must be finite numbers.
void NeedFinite(std::initializer_list<double> values) {
  // Only finiteness is tested: 0 and -5 pass. The raise leaves the calling setter before it
  // reaches the engine.
  if (!AllFinite(values)) ThrowEngineError(ErrorInvalidParam);
}

Platform::CRuntimePtr<tq_color> ColorOut(const ColorRecord& record) { return Helpers::ColorToWinRT(record); }

}  // namespace

// Takes over the reference; null gives null. Each call makes a new public object, so wrapping one
// engine provider twice gives two objects that share the same engine state. A type added here with
// its own class also needs its case in UnwrapProvider, which expects the class chosen here.
Platform::CRuntimePtr<IProvider> WrapProvider(ISmartPtr<E::IProvider> provider) {
  if (!provider) return nullptr;
  Platform::CRuntimePtr<IProvider> wrapped;
  switch (provider->GetProviderType()) {
    case E::LayoutProviderBasic:
      wrapped = WrapAs<BasicProvider, Impl::CBasicProviderObject, E::IBasicProvider>(provider);
      break;
    case E::LayoutProviderOffice:
      wrapped = WrapAs<OfficeProvider, Impl::COfficeProviderObject, E::IOfficeProvider>(provider);
      break;
    case E::LayoutProviderTransform:
      wrapped = WrapAs<TransformProvider, Impl::CTransformProviderObject, E::ITransformProvider>(provider);
      break;
    case E::LayoutProviderPoster:
      wrapped = WrapAs<PosterProvider, Impl::CPosterProviderObject, E::IPosterProvider>(provider);
      break;
    case E::LayoutProviderBooklet:
      wrapped = WrapAs<BookletProvider, Impl::CBookletProviderObject, E::IBookletProvider>(provider);
      break;
    case E::LayoutProviderTable:
      wrapped = WrapAs<TableProvider, Impl::CTableProviderObject, E::ITableProvider>(provider);
      break;
    case E::LayoutProviderMulti:
      wrapped = WrapAs<MultiProvider, Impl::CMultiProviderObject, E::IMultiProvider>(provider);
      break;
    case E::LayoutProviderRef:
      wrapped = WrapAs<RefProvider, Impl::CRefProviderObject, E::IRefProviderEx>(provider);
      break;
    default:
      break;
  }
  // Still null for a type without a case above, or when the engine object lacked the expected
  // interface.
  if (wrapped) return wrapped;
  // The fallback offers just the members common to providers. The reference is moved only now,
  // because the attempts above still needed it.
  return Platform::CRuntimePtr<IProvider>(
      Provider::FromImpl(std::make_unique<Impl::CProviderObject>(std::move(provider))).Get());
}

// Null gives null. For other input the type selects the class to test for, and a mismatch raises
// kNoInterface instead of returning null, so a wrong object is not taken for a missing one.
E::IProvider* UnwrapProvider(IProvider* provider) {
  if (!provider) return nullptr;
  switch (provider->GetType()) {
    case E::LayoutProviderBasic:
      return EngineOf<BasicProvider>(provider);
    case E::LayoutProviderOffice:
      return EngineOf<OfficeProvider>(provider);
    case E::LayoutProviderTransform:
      return EngineOf<TransformProvider>(provider);
    case E::LayoutProviderPoster:
      return EngineOf<PosterProvider>(provider);
    case E::LayoutProviderBooklet:
      return EngineOf<BookletProvider>(provider);
    case E::LayoutProviderTable:
      return EngineOf<TableProvider>(provider);
    case E::LayoutProviderMulti:
      return EngineOf<MultiProvider>(provider);
    case E::LayoutProviderRef:
      return EngineOf<RefProvider>(provider);
    default:
      // Types without a class of their own were wrapped as the plain Provider, so that is the
      // class to expect.
      return EngineOf<Provider>(provider);
  }
}

namespace Impl {

// --- IProvider ---

template <class E2>
Platform::CRuntimePtr<Viewer::ViewableDocument> TProviderImpl<E2>::CreateDecoViewable(DecoElement* element,
                                                                                    int32_t option) {
  // Holds a reference to the element while the engine builds the view from it. A null element is
  // passed on as null.
  ISmartPtr<E::IDecoElement> held(UnwrapDecoElement(element));
  ISmartPtr<::TQ::Viewer::IViewableDocument> view = m_provider->CreateDecoViewable(held.Get(), option);
  // The local view keeps its reference until Wrap has returned, so the plain pointer is valid for
  // the whole call.
  return Viewer::ViewableDocument::Wrap(view.Get());
}

template <class E2>
void TProviderImpl<E2>::SetPageSet(int32_t kind, const Platform::HString& range, int32_t index, bool reversed) {
  // Kind, index and direction go on as given; nothing is checked on this side.
  m_provider->SetPageSet(kind, Helpers::TextOrNull(range), index, reversed);
}

template <class E2>
Platform::HString TProviderImpl<E2>::GetPageRange() const {
  return Helpers::PlatformStringFromStr(m_provider->GetPageRange());
}

template <class E2>
Platform::CRuntimePtr<DecoElement> TBasicProviderImpl<E2>::GetBackDeco(bool create, bool reset) {
  // The this-> is required: m_provider comes from a base class that depends on E2, and the
  // compiler does not look there for a bare name.
  return Deco(this->m_provider->GetBack(create, reset));
}

template <class E2>
Platform::CRuntimePtr<DecoElement> TBasicProviderImpl<E2>::GetOverDeco(bool create, bool reset) {
  return Deco(this->m_provider->GetOver(create, reset));
}

// The template bodies above exist only in this source file, so other sources can link only to the
// instantiations listed here. A new engine interface needs its own line, and the lines must stay
// below the bodies, since an explicit instantiation covers only members already defined at that
// point.
template class TProviderImpl<E::IProvider>;
template class TProviderImpl<E::IBasicProvider>;
template class TProviderImpl<E::IRefProviderEx>;
template class TProviderImpl<E::IMultiProvider>;
template class TProviderImpl<E::IOfficeProvider>;
template class TProviderImpl<E::ITransformProvider>;
template class TProviderImpl<E::IPosterProvider>;
template class TProviderImpl<E::IBookletProvider>;
template class TProviderImpl<E::ITableProvider>;
// Only these two share the common back and over getters. The transform provider has the same pair
// but defines it itself further down.
template class TBasicProviderImpl<E::IBasicProvider>;
template class TBasicProviderImpl<E::IRefProviderEx>;

// --- RefProvider ---

Platform::CRuntimePtr<IBaseDocument> CRefProviderObject::GetDocument() const {
  // The public document is found or made from the engine's on each call; this object keeps no copy
  // of it.
  return WrapDocument(m_provider->GetRefDocument());
}

void CRefProviderObject::PutDocument(IBaseDocument* value) {
  ::TQ::IBaseDocument* engine = value ? UnwrapDocument(value) : nullptr;
  // A null value is passed on as null, but a document that has no engine counterpart is an error.
  // Without this test it would also arrive as null and could not be told from a deliberate null.
  if (value && !engine) ThrowEngineError(ErrorInvalidParam);
  m_provider->SetRefDocument(engine);
}

// --- MultiProvider ---

uint32_t CMultiProviderObject::GetProviderCount() const { return m_provider->GetCount(); }

// The wrapper is new on each call, so compare children by index and not by object identity.
Platform::CRuntimePtr<IProvider> CMultiProviderObject::GetProvider(uint32_t index) {
  return WrapProvider(m_provider->GetProvider(index));
}

// The engine creates the child and the result is wrapped by its actual type, so a caller gets a
// RefProvider for a reference child.
Platform::CRuntimePtr<IProvider> CMultiProviderObject::AddProvider(int32_t type) {
  return WrapProvider(m_provider->AddProvider(type));
}

void CMultiProviderObject::MoveProvider(uint32_t from, uint32_t to) {
  // Equal indexes return before the engine sees them, so they are not range checked either: a move
  // from 9 to 9 does nothing, however many providers there are.
  if (from == to) return;
  m_provider->MoveProvider(from, to);
}

void CMultiProviderObject::RemoveProvider(uint32_t index) { m_provider->RemoveProvider(index); }

// The name is read from the multi provider by position, not from the wrapped child. SetRefDocName
// writes the same engine value.
Platform::HString CMultiProviderObject::GetRefDocName(uint32_t index) {
  return Helpers::PlatformStringFromStr(m_provider->GetProviderName(index));
}

void CMultiProviderObject::SetRefDocName(uint32_t index, const Platform::HString& name) {
  m_provider->SetProviderName(index, Helpers::TextOrNull(name));
}

// --- OfficeProvider ---

bool COfficeProviderObject::GetDecoOddEven() const { return m_provider->GetSecondPageVariant(); }
// The public names differ from the engine's: odd/even is its second page variant. Getter and
// setter of each switch must use the same engine flag, or a written value would not read back.
void COfficeProviderObject::PutDecoOddEven(bool value) { m_provider->SetSecondPageVariant(value); }
bool COfficeProviderObject::GetDecoFirstPage() const { return m_provider->GetFirstPageVariant(); }
void COfficeProviderObject::PutDecoFirstPage(bool value) { m_provider->SetFirstPageVariant(value); }
bool COfficeProviderObject::GetDecoLandscape() const { return m_provider->GetLandscapeVariant(); }
void COfficeProviderObject::PutDecoLandscape(bool value) { m_provider->SetLandscapeVariant(value); }

// Getter and setter in one: the return value is what the engine reports in both cases. The numbers
// are checked only when set is true, so (false, NaN, 0) is a plain read, while (true, NaN, 0)
// raises ErrorInvalidParam. The engine's name for the canvas is cover.
Graphics::tq_size COfficeProviderObject::CanvasSize(bool set, double width, double height) {
  if (set) NeedFinite({width, height});
  return FromEngine(m_provider->CoverSize(set, Size(width, height)));
}

Platform::CRuntimePtr<DecoElement> COfficeProviderObject::GetCanvasDeco(bool create, bool reset) {
  return Deco(m_provider->GetCover(create, reset));
}

// Works like CanvasSize, on the engine's addition instead of its cover.
Graphics::tq_size COfficeProviderObject::AddSize(bool set, double width, double height) {
  if (set) NeedFinite({width, height});
  return FromEngine(m_provider->AdditionSize(set, Size(width, height)));
}

Platform::CRuntimePtr<DecoElement> COfficeProviderObject::GetAddDeco(bool create, bool reset) {
  return Deco(m_provider->GetAddition(create, reset));
}

// The engine takes which first, the public method takes it last. Since bool and int32_t convert
// into each other, a wrong order would compile without an error and pick the wrong page kind.
Platform::CRuntimePtr<DecoElement> COfficeProviderObject::GetPageBackDeco(bool create, bool reset, int32_t which) {
  return Deco(m_provider->GetPageBack(which, create, reset));
}

// Placeholder here is content in the engine; GetPageOverDeco below reaches a separate element
// through a call of the same shape.
Platform::CRuntimePtr<DecoElement> COfficeProviderObject::GetPlaceholderOverDeco(bool create, bool reset,
                                                                                 int32_t which) {
  return Deco(m_provider->GetContentOver(which, create, reset));
}

Platform::CRuntimePtr<DecoElement> COfficeProviderObject::GetPageOverDeco(bool create, bool reset, int32_t which) {
  return Deco(m_provider->GetPageOver(which, create, reset));
}

// --- TransformProvider ---

Graphics::tq_size CTransformProviderObject::GetSheetSize() const { return FromEngine(m_provider->GetSheetSize()); }
tq_margins CTransformProviderObject::GetSheetMargins() const { return FromEngine(m_provider->GetSheetMargins()); }
int32_t CTransformProviderObject::GetFit() const { return m_provider->GetFit(); }
int32_t CTransformProviderObject::GetHorizontalAlign() const { return m_provider->GetHAlign(); }
int32_t CTransformProviderObject::GetVerticalAlign() const { return m_provider->GetVAlign(); }
int32_t CTransformProviderObject::GetRotation() const { return m_provider->GetRotation(); }
double CTransformProviderObject::GetScale() const { return m_provider->GetScale(); }

// All six numbers are checked in one go before the engine call, so a bad bottom margin leaves the
// size unchanged too.
void CTransformProviderObject::SetSheet(double width, double height, double left, double top, double right,
                                        double bottom) {
  NeedFinite({width, height, left, top, right, bottom});
  m_provider->SetSheet(Size(width, height), Margins(left, top, right, bottom));
}

void CTransformProviderObject::SetPlacement(int32_t fit, int32_t horizontalAlign, int32_t verticalAlign,
                                            int32_t rotation, double scale) {
  // The engine expects scale before rotation, the reverse of the public order. Swapped arguments
  // would still compile: rotation 90 with scale 0.5 would become scale 90 and rotation 0, because
  // 0.5 is cut to an integer.
  m_provider->SetTransform(fit, horizontalAlign, verticalAlign, scale, rotation);
}

Platform::CRuntimePtr<DecoElement> CTransformProviderObject::GetBackDeco(bool create, bool reset) {
  return Deco(m_provider->GetBack(create, reset));
}

Platform::CRuntimePtr<DecoElement> CTransformProviderObject::GetOverDeco(bool create, bool reset) {
  return Deco(m_provider->GetOver(create, reset));
}

// --- PosterProvider ---

Graphics::tq_size CPosterProviderObject::GetSheetSize() const { return FromEngine(m_provider->GetSheetSize()); }
tq_margins CPosterProviderObject::GetSheetMargins() const { return FromEngine(m_provider->GetSheetMargins()); }

void CPosterProviderObject::SetSheet(double width, double height, double left, double top, double right,
                                     double bottom) {
  NeedFinite({width, height, left, top, right, bottom});
  m_provider->SetSheet(Size(width, height), Margins(left, top, right, bottom));
}

Graphics::tq_size CPosterProviderObject::GetPosterSize() const { return FromEngine(m_provider->GetPosterSize()); }
tq_margins CPosterProviderObject::GetPadding() const { return FromEngine(m_provider->GetPosterPadding()); }
bool CPosterProviderObject::GetAutoRotate() const { return m_provider->GetAutoRotate(); }

// The four side values are the poster's padding, as GetPadding returns it. The margins of the
// sheet are separate and go through SetSheet.
void CPosterProviderObject::SetPoster(bool autoRotate, double width, double height, double left, double top,
                                      double right, double bottom) {
  NeedFinite({width, height, left, top, right, bottom});
  m_provider->SetPoster(Size(width, height), Margins(left, top, right, bottom), autoRotate);
}

double CPosterProviderObject::GetGlueZoneWidth() const { return m_provider->GetGlueWidth(); }
Platform::CRuntimePtr<tq_color> CPosterProviderObject::GetGlueZoneColor() const {
  return ColorOut(m_provider->GetGlueColor());
}
bool CPosterProviderObject::GetGlueZoneFlag() const { return m_provider->GetGlueFilled(); }

// Width, colour and flag are replaced together. To change one of them, read the other two first
// and pass them back; the glue line and cut line setters work the same way.
void CPosterProviderObject::SetGlueZone(double width, tq_color* color, bool flag) {
  NeedFinite({width});
  m_provider->SetGlue(width, Helpers::ColorRecordFromWinRT(color), flag);
}

double CPosterProviderObject::GetGlueLineWidth() const { return m_provider->GetGlueLineWidth(); }
Platform::CRuntimePtr<tq_color> CPosterProviderObject::GetGlueLineColor() const {
  return ColorOut(m_provider->GetGlueLineColor());
}
int32_t CPosterProviderObject::GetGlueLineStyle() const { return m_provider->GetGlueLineStyle(); }

// The glue line has its own width and colour, apart from those of the glue zone.
void CPosterProviderObject::SetGlueLine(double width, tq_color* color, int32_t style) {
  NeedFinite({width});
  m_provider->SetGlueLine(width, Helpers::ColorRecordFromWinRT(color), style);
}

double CPosterProviderObject::GetCutLineWidth() const { return m_provider->GetCutLineWidth(); }
Platform::CRuntimePtr<tq_color> CPosterProviderObject::GetCutLineColor() const {
  return ColorOut(m_provider->GetCutLineColor());
}
int32_t CPosterProviderObject::GetCutLineStyle() const { return m_provider->GetCutLineStyle(); }

void CPosterProviderObject::SetCutLine(double width, tq_color* color, int32_t style) {
  NeedFinite({width});
  m_provider->SetCutLine(width, Helpers::ColorRecordFromWinRT(color), style);
}

Platform::HString CPosterProviderObject::GetNumberFont() const {
  return Helpers::PlatformStringFromStr(m_provider->GetLabelFont());
}
Platform::CRuntimePtr<tq_color> CPosterProviderObject::GetNumberColor() const {
  return ColorOut(m_provider->GetLabelColor());
}
double CPosterProviderObject::GetNumberHeight() const { return m_provider->GetLabelHeight(); }
int32_t CPosterProviderObject::GetNumberWeight() const { return m_provider->GetLabelWeight(); }
bool CPosterProviderObject::GetNumberItalic() const { return m_provider->GetLabelItalic(); }
// This is the label's stretch in the engine, not its slant, which GetNumberItalic returns.
int32_t CPosterProviderObject::GetNumberStyle() const { return m_provider->GetLabelStretch(); }

void CPosterProviderObject::SetNumberLabel(const Platform::HString& font, tq_color* color, int32_t weight,
                                           double height, bool italic, int32_t style) {
  // Without a colour the stored one stays: the engine keeps its record when handed its own.
  const ColorRecord colour = color ? Helpers::ColorRecordFromWinRT(color) : m_provider->GetLabelColor();
  // Height comes before weight here, the reverse of the public order. Both convert silently:
  // weight 700 and height 12.5 in the wrong places would give height 700 and weight 12.
  m_provider->SetLabel(Helpers::TextOrNull(font), colour, height, weight, italic, style);
}

void CPosterProviderObject::GetTileCount(uint32_t& columns, uint32_t& rows) {
  // Zeroed first, so the caller reads defined values even if the engine writes none.
  columns = rows = 0;
  m_provider->GetTileCount(columns, rows);
}

// --- BookletProvider ---

Graphics::tq_size CBookletProviderObject::GetSheetSize() const { return FromEngine(m_provider->GetSheetSize()); }
tq_margins CBookletProviderObject::GetSheetMargins() const { return FromEngine(m_provider->GetSheetMargins()); }
// The flag selects the side: false reads the left binding margin, true the right. SetSheet writes
// both at once.
double CBookletProviderObject::GetBindingMargin(bool right) { return m_provider->GetInnerMargin(right); }
int32_t CBookletProviderObject::GetOrder() const { return m_provider->GetOrder(); }
int32_t CBookletProviderObject::GetFit() const { return m_provider->GetFit(); }
int32_t CBookletProviderObject::GetHorizontalAlign(bool right) { return m_provider->GetHAlign(right); }
int32_t CBookletProviderObject::GetVerticalAlign(bool right) { return m_provider->GetVAlign(right); }

void CBookletProviderObject::SetSheet(double width, double height, double left, double top, double right,
                                      double bottom, double bindingLeft, double bindingRight) {
  // The two binding margins are held to the same rule as the sheet's own numbers, and one bad
  // value rejects the whole call.
  NeedFinite({width, height, left, top, right, bottom, bindingLeft, bindingRight});
  m_provider->SetSheet(Size(width, height), Margins(left, top, right, bottom), bindingLeft, bindingRight);
}

void CBookletProviderObject::SetOrder(int32_t order) { m_provider->SetOrder(order); }

// One fit applies to both sides, which is why GetFit takes no side, while the alignments come as a
// left pair followed by a right pair.
void CBookletProviderObject::SetAlignment(int32_t fit, int32_t leftHorizontal, int32_t leftVertical,
                                          int32_t rightHorizontal, int32_t rightVertical) {
  m_provider->SetAlignment(fit, leftHorizontal, leftVertical, rightHorizontal, rightVertical);
}

// Three flags in a row convert to each other unnoticed, so keep the side first, then create, then
// reset, as the engine expects.
Platform::CRuntimePtr<DecoElement> CBookletProviderObject::GetBackDeco(bool right, bool create, bool reset) {
  return Deco(m_provider->GetBack(right, create, reset));
}

Platform::CRuntimePtr<DecoElement> CBookletProviderObject::GetOverDeco(bool right, bool create, bool reset) {
  return Deco(m_provider->GetOver(right, create, reset));
}

// --- TableProvider ---

uint32_t CTableProviderObject::GetColumns() const { return m_provider->GetColumns(); }
uint32_t CTableProviderObject::GetRows() const { return m_provider->GetRows(); }
int32_t CTableProviderObject::GetOrder() const { return m_provider->GetOrder(); }
Graphics::tq_size CTableProviderObject::GetSheetSize() const { return FromEngine(m_provider->GetSheetSize()); }
tq_margins CTableProviderObject::GetSheetMargins() const { return FromEngine(m_provider->GetSheetMargins()); }
// Cells are addressed by column first and then row throughout this object. Both are plain unsigned
// numbers, so a swapped pair compiles and reads another cell.
int32_t CTableProviderObject::GetCellFit(uint32_t column, uint32_t row) { return m_provider->GetCellFit(column, row); }
int32_t CTableProviderObject::GetCellHorizontalAlign(uint32_t column, uint32_t row) {
  return m_provider->GetCellHAlign(column, row);
}
int32_t CTableProviderObject::GetCellVerticalAlign(uint32_t column, uint32_t row) {
  return m_provider->GetCellVAlign(column, row);
}
bool CTableProviderObject::IsCellBlind(uint32_t column, uint32_t row) { return m_provider->IsCellBlind(column, row); }

Graphics::tq_size CTableProviderObject::GetSpacing() const {
  // Start at 0 so that the result is defined whatever the engine writes. The horizontal gap
  // becomes the width and the vertical gap the height: gaps of 4 and 6 return as {4, 6}.
  double h = 0, v = 0;
  m_provider->GetGaps(h, v);
  return {h, v};
}

// The spacings are set only together with the sheet. To change just a gap, read GetSheetSize and
// GetSheetMargins and pass their values back.
void CTableProviderObject::SetSheet(double width, double height, double left, double top, double right,
                                    double bottom, double horizontalSpacing, double verticalSpacing) {
  NeedFinite({width, height, left, top, right, bottom, horizontalSpacing, verticalSpacing});
  m_provider->SetSheet(Size(width, height), Margins(left, top, right, bottom), horizontalSpacing, verticalSpacing);
}

void CTableProviderObject::SetGrid(uint32_t columns, uint32_t rows, int32_t order) {
  m_provider->SetGrid(columns, rows, order);
}

void CTableProviderObject::SetCellLayout(uint32_t column, uint32_t row, int32_t fit, int32_t horizontalAlign,
                                         int32_t verticalAlign) {
  m_provider->SetCellAlignment(column, row, fit, horizontalAlign, verticalAlign);
}

void CTableProviderObject::SetCellBlind(uint32_t column, uint32_t row, bool blind) {
  m_provider->SetCellBlind(column, row, blind);
}

Platform::CRuntimePtr<DecoElement> CTableProviderObject::GetCellBackDeco(uint32_t column, uint32_t row, bool create,
                                                                        bool reset) {
  return Deco(m_provider->GetCellBack(column, row, create, reset));
}

Platform::CRuntimePtr<DecoElement> CTableProviderObject::GetCellOverDeco(uint32_t column, uint32_t row, bool create,
                                                                        bool reset) {
  return Deco(m_provider->GetCellOver(column, row, create, reset));
}

// Puts an existing element into the cell, where GetCellBackDeco leaves making one to the engine. A
// null element unwraps to null and is passed on as such. The wrapper holds its own counted
// reference, so the plain pointer stays valid during the call.
void CTableProviderObject::SetCellBackDeco(uint32_t column, uint32_t row, DecoElement* element) {
  m_provider->SetCellBack(column, row, UnwrapDecoElement(element));
}

void CTableProviderObject::SetCellOverDeco(uint32_t column, uint32_t row, DecoElement* element) {
  m_provider->SetCellOver(column, row, UnwrapDecoElement(element));
}

// --- samples ---

namespace {

// Makes an engine provider of the given type and wraps it through WrapProvider, so the sample has
// the same public class a caller would get.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleOf(int32_t type) {
  auto document = MakeRef<E::CLayoutDocument>();
  ISmartPtr<E::IProvider> provider;
  // A reference provider is made as the child of a multi provider; the other types come straight
  // from the document.
  if (type == E::LayoutProviderRef) {
    auto multi = ISmartPtr<E::IMultiProvider>::Adopt(
        dynamic_cast<E::IMultiProvider*>(document->CreateProvider(E::LayoutProviderMulti)));
    provider = multi->AddProvider(E::LayoutProviderRef);
  } else {
    // CreateProvider hands its reference to the caller, so it is adopted. Constructing the smart
    // pointer normally would add a second reference that nobody releases.
    provider = ISmartPtr<E::IProvider>::Adopt(document->CreateProvider(type));
  }
  return Platform::RtAs<Platform::IRuntimeObject>(WrapProvider(std::move(provider)));
}

}  // namespace

// Builds the plain Provider directly over a basic engine provider. WrapProvider would choose
// BasicProvider for this type, and the general class would then have no sample.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleProvider() {
  auto document = MakeRef<E::CLayoutDocument>();
  auto provider = ISmartPtr<E::IProvider>::Adopt(document->CreateProvider(E::LayoutProviderBasic));
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(
      Provider::FromImpl(std::make_unique<CProviderObject>(std::move(provider))).Get());
}

// These functions differ only in the type they ask for. A new provider type needs one here as well
// as its case in WrapProvider, or its sample would come out as the plain Provider.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleBasicProvider() { return SampleOf(E::LayoutProviderBasic); }
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleRefProvider() { return SampleOf(E::LayoutProviderRef); }
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleMultiProvider() { return SampleOf(E::LayoutProviderMulti); }
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleOfficeProvider() { return SampleOf(E::LayoutProviderOffice); }
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleTransformProvider() {
  return SampleOf(E::LayoutProviderTransform);
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SamplePosterProvider() { return SampleOf(E::LayoutProviderPoster); }
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleBookletProvider() { return SampleOf(E::LayoutProviderBooklet); }
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleTableProvider() { return SampleOf(E::LayoutProviderTable); }

}  // namespace Impl
}  // namespace TQ::UWP::Layout
