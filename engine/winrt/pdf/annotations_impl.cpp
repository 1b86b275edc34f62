/*
 * Turns engine annotations into public objects and back, and carries out the calls made on those
 * objects. WrapAnnot picks the public class from the kind; UnwrapAnnot goes the other way through
 * the engine handle and checks that the document still has the same content. CAnnotObject and
 * CMarkupAnnotObject convert texts, dates, rectangles and colours on the way to the one engine
 * annotation they hold. CAnnots serves a page's list: it unwraps its arguments, calls the engine
 * list and wraps the annotations that come back. The samples at the end build such objects over a
 * new document.
 */
#include "engine/winrt/pdf/annotations_impl.h"

#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/date_record.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/replies.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/annot_kinds_impl.h"
#include "engine/winrt/pdf/annot_media_impl.h"
#include "engine/winrt/pdf/annot_shapes_impl.h"
#include "engine/winrt/pdf/annot_text_impl.h"
#include "engine/winrt/pdf/annot_widget_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/forms_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/pdf/layers_impl.h"
#include "engine/winrt/pdf/media_3d_impl.h"
#include "tq/uwp/pdf/annot.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/associated_files.h"
#include "tq/uwp/pdf/attachment.h"
#include "tq/uwp/pdf/c3_d_artwork.h"
#include "tq/uwp/pdf/caret.h"
#include "tq/uwp/pdf/circle.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/pdf/free_text.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/ink.h"
#include "tq/uwp/pdf/line.h"
#include "tq/uwp/pdf/link.h"
#include "tq/uwp/pdf/markup_annot.h"
#include "tq/uwp/pdf/movie.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/polygon.h"
#include "tq/uwp/pdf/polyline.h"
#include "tq/uwp/pdf/popup.h"
#include "tq/uwp/pdf/redact.h"
#include "tq/uwp/pdf/replies.h"
#include "tq/uwp/pdf/reply.h"
#include "tq/uwp/pdf/rich_media.h"
#include "tq/uwp/pdf/rich_text.h"
#include "tq/uwp/pdf/screen.h"
#include "tq/uwp/pdf/sound.h"
#include "tq/uwp/pdf/square.h"
#include "tq/uwp/pdf/stamp.h"
#include "tq/uwp/pdf/sticky_note.h"
#include "tq/uwp/pdf/text_markup.h"
#include "tq/uwp/pdf/watermark.h"
#include "tq/uwp/pdf/widget.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

// Kinds cross the boundary by plain casts: WrapAnnot compares the engine's subtype with the public
// constants, and GetType returns it as it is. If the two sets of numbers drifted apart,
// annotations would get the wrong class without an error, so a mismatch here stops the build.
static_assert(AnnotTypeReply == static_cast<int32_t>(Engine::AnnotKindReply) &&
                  AnnotTypeProjection == static_cast<int32_t>(Engine::AnnotKindProjection) &&
                  AnnotTypeThreeD == static_cast<int32_t>(Engine::AnnotKind3D),
              "the public kinds are the engine's kind bits");
static_assert(MarkupTypeMask == Engine::kAnnotMarkupMask);

namespace {

template <class T>
Platform::CRuntimePtr<T> NewKind(ISmartPtr<Engine::IAnnot> annot, Engine::CDoc* doc) {
  return T::FromImpl(std::make_unique<typename T::Implementation>(std::move(annot), doc));
}

// Does the same as NewKind but returns the common interface, so that the branches of WrapAnnot
// share one return type. SampleOf needs the concrete class and calls NewKind directly.
template <class T>
Platform::CRuntimePtr<IAnnot> Make(ISmartPtr<Engine::IAnnot> annot, Engine::CDoc* doc) {
  return Platform::CRuntimePtr<IAnnot>(NewKind<T>(std::move(annot), doc));
}

// Gives null both for an object without an annotation handle and for a handle that is not a
// CAnnotObject; the caller turns that into an error.
Impl::CAnnotObject* AnnotObjectOf(Platform::IRuntimeObject* object) {
  return dynamic_cast<Impl::CAnnotObject*>(EngineHandleOf(object, EngineFamily::Annot));
}

}  // namespace

Platform::CRuntimePtr<IAnnot> WrapAnnot(ISmartPtr<Engine::IAnnot> annot, Engine::CDoc* doc) {
  if (!annot) return nullptr;
  // By equality: combined bits and the kinds without a class of their own are plain annotations.
  switch (annot->GetSubtype()) {
    case AnnotTypeText:
      return Make<StickyNote>(std::move(annot), doc);
    case AnnotTypeLink:
      return Make<Link>(std::move(annot), doc);
    case AnnotTypeFreeText:
      return Make<FreeText>(std::move(annot), doc);
    case AnnotTypeLine:
      return Make<Line>(std::move(annot), doc);
    case AnnotTypeSquare:
      return Make<Square>(std::move(annot), doc);
    case AnnotTypeCircle:
      return Make<Circle>(std::move(annot), doc);
    case AnnotTypePolygon:
      return Make<Polygon>(std::move(annot), doc);
    case AnnotTypePolyLine:
      return Make<Polyline>(std::move(annot), doc);
    // Four kinds share one class, so the class alone does not tell a highlight from an underline;
    // GetType does.
    case AnnotTypeHighlight:
    case AnnotTypeUnderline:
    case AnnotTypeSquiggly:
    case AnnotTypeStrikeOut:
      return Make<TextMarkup>(std::move(annot), doc);
    case AnnotTypeCaret:
      return Make<Caret>(std::move(annot), doc);
    case AnnotTypeStamp:
      return Make<Stamp>(std::move(annot), doc);
    case AnnotTypeInk:
      return Make<Ink>(std::move(annot), doc);
    case AnnotTypePopup:
      return Make<Popup>(std::move(annot), doc);
    case AnnotTypeFileAttachment:
      return Make<Attachment>(std::move(annot), doc);
    case AnnotTypeSound:
      return Make<Sound>(std::move(annot), doc);
    case AnnotTypeMovie:
      return Make<Movie>(std::move(annot), doc);
    case AnnotTypeScreen:
      return Make<Screen>(std::move(annot), doc);
    case AnnotTypeWidget:
      return Make<Widget>(std::move(annot), doc);
    case AnnotTypeWatermark:
      return Make<Watermark>(std::move(annot), doc);
    case AnnotTypeThreeD:
      return Make<C3DArtwork>(std::move(annot), doc);
    case AnnotTypeRedact:
      return Make<Redact>(std::move(annot), doc);
    case AnnotTypeProjection:
      // A projection has no class of its own, but its bit 0x4000000 lies in MarkupTypeMask, so it
      // gets the general markup class and keeps author, subject and colour.
      return Make<MarkupAnnot>(std::move(annot), doc);
    case AnnotTypeRichMedia:
      return Make<RichMedia>(std::move(annot), doc);
    case AnnotTypeReply:
      return Make<Reply>(std::move(annot), doc);
    default:
      // Printer marks (0x200000) and trap nets (0x400000) end here, as does a combined value such
      // as 0x300, which equals neither 0x100 nor 0x200.
      return Make<Annot>(std::move(annot), doc);
  }
}

Engine::IAnnot* UnwrapAnnot(Platform::IRuntimeObject* object) {
  if (!object) return nullptr;
  Impl::CAnnotObject* handle = AnnotObjectOf(object);
  if (!handle) ThrowEngineError(ErrorInvalidParam);
  // The check comes before the pointer is given out, because an annotation from replaced content
  // must not reach the engine again. The pointer returned is borrowed: it stays valid only while
  // something, such as the public object, holds a reference.
  handle->GetAnchor().Check();
  return handle->GetAnnot();
}

Engine::IAnnot* UnwrapAnnot(IAnnot* annot) {
  if (!annot) return nullptr;
  // An application's own implementation of the interface is no runtime object of ours.
  auto* object = dynamic_cast<Platform::IRuntimeObject*>(annot);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  return UnwrapAnnot(object);
}

Platform::CRuntimePtr<Annots> MakeAnnots(Engine::CDoc* doc, Engine::IPage* page) {
  if (!doc || !page) ThrowEngineError(ErrorInvalidParam);
  // Adopt takes over the list pointer without adding a reference. The page is a borrowed argument,
  // so it gets a counted reference of its own, which GetReplies later relies on.
  return Annots::FromImpl(std::make_unique<Impl::CAnnots>(
      doc, ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots()), ISmartPtr<IRefObject>(page)));
}

namespace Impl {

CAnnotObject::CAnnotObject(ISmartPtr<Engine::IAnnot> annot, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_annot(std::move(annot)) {
  if (!m_annot) ThrowEngineError(ErrorInvalidParam);
}

CAnnotObject::~CAnnotObject() = default;

namespace {

Platform::DateTime DateTimeOf(const DateRecord& date) {
  // The values are matched by position, and the day of the week stands between month and day. A
  // change of field order in either structure would compile and give wrong dates; DateRecordOf
  // depends on the same order.
  const OS::SystemTime local{date.year, date.month,  date.dayOfWeek, date.day,
                             date.hour, date.minute, date.second,    date.milliseconds};
  return Helpers::DateTimeFromSystemTime(local);
}

DateRecord DateRecordOf(const Platform::DateTime& time) {
  const OS::SystemTime local = Helpers::SystemTimeFromDateTime(time);
  return DateRecord{local.year, local.month,  local.dayOfWeek, local.day,
                    local.hour, local.minute, local.second,    local.milliseconds};
}

// The engine takes no null text where the boundary stores an empty one.
const char16_t* TextOrEmpty(const Platform::HString& text) { return text.IsEmpty() ? u"" : text.Data(); }

}  // namespace

Engine::IMarkupOperations* CAnnotObject::Markup() const {
  // The pointer is not counted. It stays good because it belongs to the annotation held in
  // m_annot, which is set once in the constructor and not replaced. A failed lookup leaves it
  // null, so the next call tries again.
  if (!m_markup) {
    m_markup = Engine::GetMarkupOperations(m_annot.Get());
    if (!m_markup) ThrowEngineError(ErrorInvalidUse);
  }
  return m_markup;
}

// Asked of the engine on each call, so a kind that changed after wrapping shows here, while the
// class of the public object stays as WrapAnnot chose it.
int32_t CAnnotObject::GetType() { return static_cast<int32_t>(m_annot->GetSubtype()); }

// A single common bit is enough. A square, 0x10 & 0x6037FFD, leaves 0x10 and is markup; a link,
// 0x2, and a popup, 0x8000, leave 0 and are not.
bool CAnnotObject::GetIsMarkup() { return (m_annot->GetSubtype() & MarkupTypeMask) != 0; }

Platform::HString CAnnotObject::GetContents() {
  return Helpers::PlatformStringFromStr(m_annot->GetContents());
}

void CAnnotObject::PutContents(const Platform::HString& value) { m_annot->SetContents(TextOrEmpty(value)); }

Platform::HString CAnnotObject::GetName() { return Helpers::PlatformStringFromStr(m_annot->GetName()); }

void CAnnotObject::PutName(const Platform::HString& value) {
  // Unlike contents, a name may not be empty; raising before the engine call keeps the old name.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidUse);
  m_annot->SetName(value.Data());
}

int32_t CAnnotObject::GetFlags() { return static_cast<int32_t>(m_annot->GetFlags()); }

void CAnnotObject::PutFlags(int32_t value) { m_annot->SetFlags(static_cast<uint32_t>(value)); }

Graphics::tq_rect CAnnotObject::GetRect() {
  ::TQ::tq_rect rect{};
  if (!m_annot->GetRect(rect)) return {};
  // The origin must move before the sign is flipped, and the comma operator keeps that order: x
  // 100 with width -40 becomes x 60 with width 40. The height is treated the same way.
  if (rect.width < 0) rect.x += rect.width, rect.width = -rect.width;
  if (rect.height < 0) rect.y += rect.height, rect.height = -rect.height;
  return Graphics::FromEngine(rect);
}

void CAnnotObject::PutRect(const Graphics::tq_rect& value) { m_annot->SetRect(Graphics::ToEngine(value)); }

double CAnnotObject::GetOpacity() { return m_annot->GetOpacity(); }

void CAnnotObject::PutOpacity(double value) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too. The limits 0 and 1 themselves are accepted.
  if (!(value >= 0 && value <= 1)) ThrowEngineError(ErrorInvalidParam);
  // Setting the opacity already in force makes no engine change.
  if (value == m_annot->GetOpacity()) return;
  m_annot->SetOpacity(value);
}

int32_t CAnnotObject::GetStructParent() { return m_annot->GetStructParent(); }

void CAnnotObject::PutStructParent(int32_t value) { m_annot->SetStructParent(value); }

Platform::CRuntimePtr<AssociatedFiles> CAnnotObject::GetAssociatedFiles() {
  return MakeAssociatedFiles(m_annot->GetAssociatedFiles(), m_annot.Get(), m_doc);
}

void CAnnotObject::Transform(const Graphics::tq_matrix& matrix) {
  m_annot->Transform(Graphics::ToEngine(matrix));
}

Platform::DateTime CAnnotObject::GetModDate() {
  DateRecord date{};
  if (!m_annot->GetModDate(date)) return Platform::DateTime{};
  return DateTimeOf(date);
}

void CAnnotObject::PutModDate(const Platform::DateTime& value) { m_annot->SetModDate(DateRecordOf(value)); }

void CAnnotObject::SetAppearance(CompositeImage* form, bool fitRect) {
  if (!form) ThrowEngineError(ErrorInvalidParam);
  // A composite image that is no form passes the null test above but fails this cast, and raises
  // the same error.
  auto* engine = dynamic_cast<Engine::IXOForm*>(EngineImageOf(form));
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_annot->SetAppearance(engine, fitRect);
}

Platform::CRuntimePtr<CompositeImage> CAnnotObject::GetAppearance() {
  ISmartPtr<Engine::IXOForm> form = m_annot->GetAppearance();
  if (!form) return nullptr;
  // The local pointer still holds the form here, so the pointer of the base type needs a reference
  // of its own to outlive this function.
  return MakeCompositeImage(ISmartPtr<Engine::ICompositeImage>(form.Get()), m_doc);
}

Platform::CRuntimePtr<PDFActions> CAnnotObject::GetActions(int32_t trigger) {
  return MakeActions(m_annot->GetActions(static_cast<uint32_t>(trigger)), m_doc);
}

void* CAnnotObject::GetEnginePointer() const noexcept { return m_annot.Get(); }

const void* CAnnotObject::GetEngineIdentity() const noexcept {
  // dynamic_cast to void gives the address of the whole object. Pointers to different base classes
  // of one annotation can differ, but this address is the same for them, which makes it fit for
  // comparing.
  return dynamic_cast<const void*>(m_annot.Get());
}

Platform::CRuntimePtr<ILayer> CAnnotObject::GetOptionalContent() {
  return WrapLayer(m_annot->GetOptionalContent(), m_doc);
}

void CAnnotObject::PutOptionalContent(ILayer* value) { m_annot->SetOptionalContent(UnwrapLayer(value)); }

// Markup operations

Platform::CRuntimePtr<Popup> CMarkupAnnotObject::GetPopup() {
  ISmartPtr<Engine::IPopup> popup = Markup()->GetPopup();
  if (!popup) return nullptr;
  // The engine already promises a popup by type, so the class is named directly instead of going
  // through the switch in WrapAnnot.
  return Popup::FromImpl(std::make_unique<CPopupObject>(ISmartPtr<Engine::IAnnot>(popup.Get()), GetDoc()));
}

Platform::CRuntimePtr<tq_color> ColorOrNone(const ColorRecord* colour) {
  // Null can arise twice: there may be no record, or the record may have no public colour model.
  // Both end in the same tq_color_n, so callers never receive null.
  Platform::CRuntimePtr<tq_color> result = colour ? Helpers::ColorToWinRT(*colour) : nullptr;
  return result ? result : Platform::CRuntimePtr<tq_color>(tq_color_n::Create());
}

Platform::CRuntimePtr<tq_color> CMarkupAnnotObject::GetColor() { return ColorOrNone(Markup()->GetColor()); }

void CMarkupAnnotObject::PutColor(tq_color* value) {
  const ColorRecord colour = Helpers::ColorRecordFromWinRT(value);
  // The refusal comes before Markup is asked for, so the colour of the annotation is unchanged
  // when this raises.
  if (colour.tag == ColorTagRGBAFloat) ThrowEngineError(ErrorInvalidParam);
  Markup()->SetColor(colour);
}

Platform::HString CMarkupAnnotObject::GetTitle() {
  return Helpers::PlatformStringFromStr(Markup()->GetTitle());
}

void CMarkupAnnotObject::PutTitle(const Platform::HString& value) { Markup()->SetTitle(TextOrEmpty(value)); }

Platform::HString CMarkupAnnotObject::GetSubject() {
  return Helpers::PlatformStringFromStr(Markup()->GetSubject());
}

void CMarkupAnnotObject::PutSubject(const Platform::HString& value) {
  Markup()->SetSubject(TextOrEmpty(value));
}

Platform::CRuntimePtr<RichText> CMarkupAnnotObject::GetRichContents() {
  return MakeRichText(Markup()->GetRichText(), GetAnnot(), GetDoc());
}

Platform::DateTime CMarkupAnnotObject::GetCreationDate() {
  DateRecord date{};
  if (!Markup()->GetCreationDate(date)) return Platform::DateTime{};
  return DateTimeOf(date);
}

CAnnots::CAnnots(Engine::CDoc* doc, ISmartPtr<Engine::IAnnotsEx> annots, ISmartPtr<IRefObject> page)
    : m_anchor(doc), m_doc(doc), m_annots(std::move(annots)), m_page(std::move(page)) {
  if (!m_annots) ThrowEngineError(ErrorInvalidParam);
}

CAnnots::~CAnnots() = default;

namespace {

// For the annotation an operation works on, null is an error. For a position such as `before`,
// null has a meaning, so those arguments go straight to UnwrapAnnot, which passes null on.
Engine::IAnnot* RequiredAnnot(IAnnot* annot) {
  if (!annot) ThrowEngineError(ErrorInvalidParam);
  return UnwrapAnnot(annot);
}

}  // namespace

int32_t CAnnots::GetCount() const { return static_cast<int32_t>(m_annots->GetCount()); }

Platform::CRuntimePtr<Replies> CAnnots::GetReplies() {
  Engine::IReplies* replies = m_annots->GetReplies();
  if (!replies) return nullptr;
  // The replies need an object to anchor on; without a page the list itself takes that part.
  return MakeReplies(replies, m_page ? m_page.Get() : m_annots.Get(), m_doc);
}

Platform::CRuntimePtr<IAnnot> CAnnots::GetAt(int32_t index) {
  // The cast turns -1 into 4294967295, so the engine's upper bound check also catches negative
  // indexes.
  return WrapAnnot(m_annots->GetAnnot(static_cast<uint32_t>(index)), m_doc);
}

Platform::CRuntimePtr<IAnnot> CAnnots::Add(int32_t kind, IAnnot* before) {
  return WrapAnnot(m_annots->CreateAnnot(static_cast<uint32_t>(kind), UnwrapAnnot(before)), m_doc);
}

Platform::CRuntimePtr<Widget> CAnnots::AddWidget(IFormField* field, IAnnot* before) {
  if (!field) ThrowEngineError(ErrorInvalidParam);
  Engine::IFormField* engine = UnwrapField(field);
  Platform::CRuntimePtr<IAnnot> widget = WrapAnnot(m_annots->AddWidget(engine, UnwrapAnnot(before)), m_doc);
  // The new widget comes back as IAnnot. dynamic_cast crosses from that interface to the runtime
  // object, and RtCast then goes to the Widget class.
  return Platform::CRuntimePtr<Widget>(Platform::RtCast<Widget>(dynamic_cast<Platform::IRuntimeObject*>(widget.Get())));
}

void CAnnots::Insert(IAnnot* annot, IAnnot* before) {
  // Both arguments are unwrapped before the engine is called, so a bad one raises while the list
  // is still unchanged.
  m_annots->AddAnnot(RequiredAnnot(annot), UnwrapAnnot(before));
}

void CAnnots::Move(IAnnot* annot, IAnnot* before) {
  Engine::IAnnot* moved = RequiredAnnot(annot);
  Engine::IAnnot* target = UnwrapAnnot(before);
  // Tested before the target, so an annotation from another page raises even when it is also given
  // as its own target.
  if (m_annots->IndexOf(moved) < 0) ThrowEngineError(ErrorInvalidParam);
  // Before itself, or before an annotation of another page, the list stays as it is (the engine
  // would refuse both).
  if (target && (target == moved || m_annots->IndexOf(target) < 0)) return;
  m_annots->MoveAnnot(moved, target);
}

void CAnnots::Remove(IAnnot* annot) { m_annots->RemoveAnnot(RequiredAnnot(annot)); }

void CAnnots::RemoveAll(uint32_t kinds) { m_annots->RemoveAnnots(kinds); }

void CAnnots::ReplacePopup(IAnnot* annot, bool removeOnly) {
  m_annots->ReplacePopup(RequiredAnnot(annot), removeOnly);
}

Platform::CRuntimePtr<IAnnot> CAnnots::Copy(IAnnot* annot, IAnnot* before) {
  return WrapAnnot(m_annots->CopyAnnot(RequiredAnnot(annot), UnwrapAnnot(before)), m_doc);
}

Platform::CRuntimePtr<IAnnot> CAnnots::HitTest(double x, double y, uint32_t kinds, IAnnot* after) {
  ::TQ::tq_point point;
  point.x = x;
  point.y = y;
  return WrapAnnot(m_annots->HitTest(point, kinds, UnwrapAnnot(after)), m_doc);
}

int32_t CAnnots::IndexOf(IAnnot* annot) { return m_annots->IndexOf(RequiredAnnot(annot)); }

bool CAnnots::IsSameAnnot(IAnnot* a, IAnnot* b) {
  Engine::IAnnot* left = RequiredAnnot(a);
  Engine::IAnnot* right = RequiredAnnot(b);
  // WrapAnnot makes a new public object each time, so two different objects may stand for one
  // annotation. Comparing the public pointers would miss that; the addresses of the whole engine
  // objects do not.
  return dynamic_cast<const void*>(left) == dynamic_cast<const void*>(right);
}

namespace {

// A square on the one page of a new document.
struct SampleSource {
  // Declared first and so released last, after the list and the page that belong to it.
  ISmartPtr<Engine::CDoc> doc;
  ISmartPtr<Engine::IPageEx> page;
  ISmartPtr<Engine::IAnnotsEx> annots;
};

SampleSource NewSampleSource() {
  SampleSource source{Engine::CDoc::CreateNew(), nullptr, nullptr};
  source.page = source.doc->GetPages()->AddNewPage();
  source.annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(source.page->GetAnnots());
  return source;
}

template <class T>
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleOf() {
  SampleSource source = NewSampleSource();
  // T decides only the public class; the annotation beneath is a square each time. A CWidgetObject
  // over it answers GetRect, but its GetField raises ErrorInvalidUse, because As finds no widget
  // interface.
  auto object = NewKind<T>(source.annots->CreateAnnot(Engine::AnnotKindSquare, nullptr), source.doc.Get());
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(object.Get());
}

}  // namespace

Platform::CRuntimePtr<Annots> SampleAnnots() {
  SampleSource source = NewSampleSource();
  // The source is local, so the new object has to hold the document, list and page by itself once
  // this returns.
  return Annots::FromImpl(
      std::make_unique<CAnnots>(source.doc.Get(), source.annots, ISmartPtr<IRefObject>(source.page.Get())));
}

#define TQ_ANNOT_SAMPLE(Class)                                      \
  Platform::CRuntimePtr<Platform::IRuntimeObject> Sample##Class() { \
    return SampleOf<::TQ::UWP::PDF::Class>();                       \
  }
// The header declares these functions from the same list, so a class added there gets both its
// declaration and its body: X(Link) becomes SampleLink().
TQ_ANNOT_KIND_CLASSES(TQ_ANNOT_SAMPLE)
#undef TQ_ANNOT_SAMPLE

}  // namespace Impl
}  // namespace TQ::UWP::PDF
