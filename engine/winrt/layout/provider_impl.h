/*
 * Adapts the engine's page providers to the members that the public layout classes call.
 * TProviderImpl holds one counted engine pointer and forwards the common calls through it, and the
 * final classes choose the engine interface E and add what is particular to it. WrapProvider leads
 * from an engine provider to its public object and UnwrapProvider leads back, both choosing the
 * class by the provider's type number. Settings are mostly written in groups by one setter and
 * read back singly or as small structures, so argument order matters throughout.
 */
#pragma once
// The public page providers of layout documents: one class per provider type, each over the
// counted engine provider, all answering IProvider through the members they share here. The
// provider classes stand on their own (the engine provider keeps its document alive).

#include <cstdint>
#include <utility>

#include "engine/foundation/memory/ref_object.h"
#include "engine/layout/providers/basic_providers.h"
#include "engine/layout/providers/booklet_provider.h"
#include "engine/layout/providers/multi_provider.h"
#include "engine/layout/providers/poster_provider.h"
#include "engine/layout/providers/provider.h"
#include "engine/layout/providers/table_provider.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/layout/values.h"

namespace TQ::UWP {
class IBaseDocument;
class tq_color;
namespace Viewer {
class ViewableDocument;
}
}  // namespace TQ::UWP

namespace TQ::UWP::Layout {

class IProvider;
class DecoElement;

// The runtime class of the provider's type (a plain Provider for another type), taking over the
// reference; null for null.
Platform::CRuntimePtr<IProvider> WrapProvider(ISmartPtr<::TQ::Layout::IProvider> provider);
// The engine provider of one of our providers: read its Type, then the class of that type; an
// object that is not of the class its Type names raises the platform's no-interface error. Null
// gives null.
::TQ::Layout::IProvider* UnwrapProvider(IProvider* provider);

namespace Impl {

// What every provider answers (IProvider), over its engine interface E.
template <class E>
class TProviderImpl {
 public:
  // Takes the reference by value and moves it in, so the caller's count passes to this object.
  // Nothing here tests for null and the members below dereference m_provider directly, so it must
  // be built over a real provider.
  explicit TProviderImpl(ISmartPtr<E> provider) : m_provider(std::move(provider)) {}

  ::TQ::Layout::IProvider* GetEngineProvider() const noexcept { return m_provider.Get(); }

  // This number has to agree with the class the object was built as, because UnwrapProvider reads
  // it first and then expects exactly that class.
  int32_t GetType() const { return m_provider->GetProviderType(); }
  uint32_t ProducePages(uint32_t index) { return m_provider->InsertPages(index); }
  Platform::CRuntimePtr<Viewer::ViewableDocument> CreateDecoViewable(DecoElement* element, int32_t option);
  // All four values go in together while the getters below read them one at a time. To change only
  // the direction, read kind, range and index first and pass them back with the new flag.
  void SetPageSet(int32_t kind, const Platform::HString& range, int32_t index, bool reversed);
  int32_t GetPageSetKind() const { return m_provider->GetPageSet(); }
  Platform::HString GetPageRange() const;
  int32_t GetPageIndex() const { return m_provider->GetPageIndex(); }
  bool GetIsReversed() const { return m_provider->IsReversed(); }

 protected:
  // Typed as E so that derived classes reach their own engine calls without a cast.
  // GetEngineProvider hands out the same pointer as the base interface, which needs E to derive
  // from it, and adds no reference: the result is good only while something still holds the
  // provider.
  ISmartPtr<E> m_provider;
};

// Adds nothing to the shared members. It gives the base interface a concrete class, the one used
// for a type that has no class of its own.
class CProviderObject final : public TProviderImpl<::TQ::Layout::IProvider> {
 public:
  using TProviderImpl::TProviderImpl;
};

// The back and over decorations of the basic and reference providers (IBasicProvider).
template <class E>
class TBasicProviderImpl : public TProviderImpl<E> {
 public:
  using TProviderImpl<E>::TProviderImpl;
  // The base class depends on E here, so definitions of these members must write this->m_provider;
  // the bare name would not be looked up in the base.
  Platform::CRuntimePtr<DecoElement> GetBackDeco(bool create, bool reset);
  Platform::CRuntimePtr<DecoElement> GetOverDeco(bool create, bool reset);
};

class CBasicProviderObject final : public TBasicProviderImpl<::TQ::Layout::IBasicProvider> {
 public:
  using TBasicProviderImpl::TBasicProviderImpl;
};

// Shares the decoration members with the basic provider by instantiating the same template over
// another interface, so a change to TBasicProviderImpl reaches both classes.
class CRefProviderObject final : public TBasicProviderImpl<::TQ::Layout::IRefProviderEx> {
 public:
  using TBasicProviderImpl::TBasicProviderImpl;
  Platform::CRuntimePtr<IBaseDocument> GetDocument() const;
  // Null clears; an object that is not one of our documents raises ErrorInvalidParam.
  void PutDocument(IBaseDocument* value);
};

class CMultiProviderObject final : public TProviderImpl<::TQ::Layout::IMultiProvider> {
 public:
  using TProviderImpl::TProviderImpl;
  uint32_t GetProviderCount() const;
  Platform::CRuntimePtr<IProvider> GetProvider(uint32_t index);
  // Takes a type number, not an existing provider: a caller cannot hand in one it already holds,
  // and works on the returned object instead.
  Platform::CRuntimePtr<IProvider> AddProvider(int32_t type);
  void MoveProvider(uint32_t from, uint32_t to);
  void RemoveProvider(uint32_t index);
  Platform::HString GetRefDocName(uint32_t index);
  void SetRefDocName(uint32_t index, const Platform::HString& name);
};

class COfficeProviderObject final : public TProviderImpl<::TQ::Layout::IOfficeProvider> {
 public:
  using TProviderImpl::TProviderImpl;
  bool GetDecoOddEven() const;
  void PutDecoOddEven(bool value);
  bool GetDecoFirstPage() const;
  void PutDecoFirstPage(bool value);
  bool GetDecoLandscape() const;
  void PutDecoLandscape(bool value);
  // Reading and writing share this one signature. A size comes back in either case, and a caller
  // that passes false for set still has to supply width and height.
  Graphics::tq_size CanvasSize(bool set, double width, double height);
  Platform::CRuntimePtr<DecoElement> GetCanvasDeco(bool create, bool reset);
  Graphics::tq_size AddSize(bool set, double width, double height);
  Platform::CRuntimePtr<DecoElement> GetAddDeco(bool create, bool reset);
  // The extra number selects one of several decorations, unlike GetCanvasDeco and GetAddDeco,
  // which have one each. It comes last, after the two flags, and since bool converts to int32_t a
  // misplaced argument still compiles.
  Platform::CRuntimePtr<DecoElement> GetPageBackDeco(bool create, bool reset, int32_t which);
  Platform::CRuntimePtr<DecoElement> GetPlaceholderOverDeco(bool create, bool reset, int32_t which);
  Platform::CRuntimePtr<DecoElement> GetPageOverDeco(bool create, bool reset, int32_t which);
};

class CTransformProviderObject final : public TProviderImpl<::TQ::Layout::ITransformProvider> {
 public:
  using TProviderImpl::TProviderImpl;
  Graphics::tq_size GetSheetSize() const;
  tq_margins GetSheetMargins() const;
  int32_t GetFit() const;
  int32_t GetHorizontalAlign() const;
  int32_t GetVerticalAlign() const;
  int32_t GetRotation() const;
  double GetScale() const;
  // Six doubles in a row, so the compiler cannot catch a swap. SetSheet(210, 297, 10, 20, 15, 25)
  // means width 210, height 297, left 10, top 20, right 15 and bottom 25; the first two correspond
  // to GetSheetSize and the other four to GetSheetMargins.
  void SetSheet(double width, double height, double left, double top, double right, double bottom);
  void SetPlacement(int32_t fit, int32_t horizontalAlign, int32_t verticalAlign, int32_t rotation, double scale);
  Platform::CRuntimePtr<DecoElement> GetBackDeco(bool create, bool reset);
  Platform::CRuntimePtr<DecoElement> GetOverDeco(bool create, bool reset);
};

class CPosterProviderObject final : public TProviderImpl<::TQ::Layout::IPosterProvider> {
 public:
  using TProviderImpl::TProviderImpl;
  Graphics::tq_size GetSheetSize() const;
  tq_margins GetSheetMargins() const;
  void SetSheet(double width, double height, double left, double top, double right, double bottom);
  // Size, padding and rotation are three separate reads but one write through SetPoster, where the
  // flag comes first and the padding follows the size as left, top, right, bottom.
  Graphics::tq_size GetPosterSize() const;
  tq_margins GetPadding() const;
  bool GetAutoRotate() const;
  // The tiling is bounded: a poster that would need more sheets than one provider call may
  // make raises ErrorInvalidParam.
  void SetPoster(bool autoRotate, double width, double height, double left, double top, double right,
                 double bottom);
  double GetGlueZoneWidth() const;
  Platform::CRuntimePtr<tq_color> GetGlueZoneColor() const;
  bool GetGlueZoneFlag() const;
  void SetGlueZone(double width, tq_color* color, bool flag);
  double GetGlueLineWidth() const;
  Platform::CRuntimePtr<tq_color> GetGlueLineColor() const;
  int32_t GetGlueLineStyle() const;
  // Has the same parameter types as SetCutLine, so a call to the wrong one of the two compiles
  // without a word.
  void SetGlueLine(double width, tq_color* color, int32_t style);
  double GetCutLineWidth() const;
  Platform::CRuntimePtr<tq_color> GetCutLineColor() const;
  int32_t GetCutLineStyle() const;
  void SetCutLine(double width, tq_color* color, int32_t style);
  Platform::HString GetNumberFont() const;
  Platform::CRuntimePtr<tq_color> GetNumberColor() const;
  double GetNumberHeight() const;
  int32_t GetNumberWeight() const;
  bool GetNumberItalic() const;
  int32_t GetNumberStyle() const;
  // Weight comes before height here, the reverse of the getters above. Both convert silently:
  // passing 12.5 and then 400 in these places gives weight 12 and height 400.
  void SetNumberLabel(const Platform::HString& font, tq_color* color, int32_t weight, double height, bool italic,
                      int32_t style);
  void GetTileCount(uint32_t& columns, uint32_t& rows);
};

class CBookletProviderObject final : public TProviderImpl<::TQ::Layout::IBookletProvider> {
 public:
  using TProviderImpl::TProviderImpl;
  Graphics::tq_size GetSheetSize() const;
  tq_margins GetSheetMargins() const;
  // The flag picks the side, false for left and true for right. Reads go side by side through it,
  // while SetSheet and SetAlignment take both sides in one call, left before right.
  double GetBindingMargin(bool right);
  int32_t GetOrder() const;
  int32_t GetFit() const;
  int32_t GetHorizontalAlign(bool right);
  int32_t GetVerticalAlign(bool right);
  void SetSheet(double width, double height, double left, double top, double right, double bottom,
                double bindingLeft, double bindingRight);
  void SetOrder(int32_t order);
  // With the arguments 0, 1, 2, 3, 4 the fit is 0, the left side gets horizontal 1 and vertical 2,
  // and the right side gets horizontal 3 and vertical 4.
  void SetAlignment(int32_t fit, int32_t leftHorizontal, int32_t leftVertical, int32_t rightHorizontal,
                    int32_t rightVertical);
  // The side flag stands before the create and reset flags, so the first argument means something
  // else than in the GetBackDeco of the other providers.
  Platform::CRuntimePtr<DecoElement> GetBackDeco(bool right, bool create, bool reset);
  Platform::CRuntimePtr<DecoElement> GetOverDeco(bool right, bool create, bool reset);
};

class CTableProviderObject final : public TProviderImpl<::TQ::Layout::ITableProvider> {
 public:
  using TProviderImpl::TProviderImpl;
  uint32_t GetColumns() const;
  uint32_t GetRows() const;
  int32_t GetOrder() const;
  Graphics::tq_size GetSheetSize() const;
  tq_margins GetSheetMargins() const;
  // Cells are addressed column first, then row, in all the cell members, and SetGrid takes its
  // counts in the same order. Both are uint32_t, so a swapped pair compiles and names another
  // cell.
  int32_t GetCellFit(uint32_t column, uint32_t row);
  int32_t GetCellHorizontalAlign(uint32_t column, uint32_t row);
  int32_t GetCellVerticalAlign(uint32_t column, uint32_t row);
  bool IsCellBlind(uint32_t column, uint32_t row);
  Graphics::tq_size GetSpacing() const;
  // The last two values are the gaps that GetSpacing returns together as one size.
  void SetSheet(double width, double height, double left, double top, double right, double bottom,
                double horizontalSpacing, double verticalSpacing);
  void SetGrid(uint32_t columns, uint32_t rows, int32_t order);
  void SetCellLayout(uint32_t column, uint32_t row, int32_t fit, int32_t horizontalAlign, int32_t verticalAlign);
  void SetCellBlind(uint32_t column, uint32_t row, bool blind);
  Platform::CRuntimePtr<DecoElement> GetCellBackDeco(uint32_t column, uint32_t row, bool create, bool reset);
  Platform::CRuntimePtr<DecoElement> GetCellOverDeco(uint32_t column, uint32_t row, bool create, bool reset);
  // Together with SetCellOverDeco the only members in these classes that take a finished
  // decoration for a slot; elsewhere a decoration is obtained from the provider through a getter.
  void SetCellBackDeco(uint32_t column, uint32_t row, DecoElement* element);
  void SetCellOverDeco(uint32_t column, uint32_t row, DecoElement* element);
};

// For the boundary sweep: a provider of each class over a new layout document.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleProvider();
// The samples share the general object type as their result, so one caller can treat them alike;
// the particular class shows only at run time.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleBasicProvider();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleRefProvider();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleMultiProvider();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleOfficeProvider();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleTransformProvider();
Platform::CRuntimePtr<Platform::IRuntimeObject> SamplePosterProvider();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleBookletProvider();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleTableProvider();

}  // namespace Impl
}  // namespace TQ::UWP::Layout
