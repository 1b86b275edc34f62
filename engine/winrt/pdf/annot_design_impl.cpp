/*
 * Puts public objects over the engine's annotation design and its icon fit, so that getters and
 * setters act on the engine object directly and no property is cached here. MakeAnnotDesign wraps
 * a design together with its annotation and document, and GetIconProperties hands the same three
 * on to a second object. Engine fonts, images and colours are turned into public objects on the
 * way out and unwrapped on the way in, where unsuitable arguments raise ErrorInvalidParam before
 * the design is changed. The samples at the end build such objects over a new document.
 */
#include "engine/winrt/pdf/annot_design_impl.h"

#include <memory>
#include <utility>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/fonts_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "tq/uwp/pdf/annot_design.h"
#include "tq/uwp/pdf/font.h"
#include "tq/uwp/pdf/i_image_object.h"
#include "tq/uwp/pdf/icon_properties.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

// A null design gives null here, so the constructor's own check matters only to callers that build
// the implementation directly.
Platform::CRuntimePtr<AnnotDesign> MakeAnnotDesign(ISmartPtr<Engine::IAnnotDesignEx> design,
                                                   IRefObject* annot, Engine::CDoc* doc) {
  if (!design) return nullptr;
  return AnnotDesign::FromImpl(std::make_unique<Impl::CAnnotDesign>(std::move(design), annot, doc));
}

namespace Impl {

CAnnotDesign::CAnnotDesign(ISmartPtr<Engine::IAnnotDesignEx> design, IRefObject* annot, Engine::CDoc* doc)
    : m_doc(doc), m_annot(annot), m_owner(doc), m_design(std::move(design)) {
  // Tests the member, since the parameter has already been moved from.
  if (!m_design) ThrowEngineError(ErrorInvalidParam);
}

CAnnotDesign::~CAnnotDesign() = default;

int32_t CAnnotDesign::GetRotation() { return m_design->GetRotation(); }
// Passed on as given: number setters such as this one check no range here and leave that to the
// engine.
void CAnnotDesign::PutRotation(int32_t value) { m_design->SetRotation(value); }

Platform::CRuntimePtr<tq_color> CAnnotDesign::GetBackgroundColor() {
  return ColorOrNone(m_design->GetBackgroundColor());
}
void CAnnotDesign::PutBackgroundColor(tq_color* value) {
  m_design->SetBackgroundColor(Helpers::ColorRecordFromWinRT(value));
}

double CAnnotDesign::GetBorderWidth() { return m_design->GetBorderWidth(); }
void CAnnotDesign::PutBorderWidth(double value) { m_design->SetBorderWidth(value); }
int32_t CAnnotDesign::GetBorderStyle() { return m_design->GetBorderStyle(); }
void CAnnotDesign::PutBorderStyle(int32_t value) { m_design->SetBorderStyle(value); }

Platform::CRuntimePtr<tq_color> CAnnotDesign::GetBorderColor() {
  return ColorOrNone(m_design->GetBorderColor());
}
void CAnnotDesign::PutBorderColor(tq_color* value) {
  m_design->SetBorderColor(Helpers::ColorRecordFromWinRT(value));
}

Platform::CRuntimePtr<Font> CAnnotDesign::GetFont() {
  ISmartPtr<Engine::CFont> font = m_design->GetFont();
  if (!font) return nullptr;
  // The IFont pointer counts its own reference, because `font` gives its one up on return.
  return MakeFont(ISmartPtr<Engine::IFont>(font.Get()), m_owner);
}

void CAnnotDesign::PutFont(Font* value) {
  // Null and a font whose engine object is not a CFont both end as a null pointer here, so one
  // check covers both.
  auto* font = value ? dynamic_cast<Engine::CFont*>(value->GetImplementation()->GetEngineFont()) : nullptr;
  if (!font) ThrowEngineError(ErrorInvalidParam);
  m_design->SetFont(font);
}

uint32_t CAnnotDesign::GetFontSize() { return m_design->GetFontSize(); }
void CAnnotDesign::PutFontSize(uint32_t value) { m_design->SetFontSize(value); }

Platform::CRuntimePtr<tq_color> CAnnotDesign::GetTextColor() {
  const ColorRecord* colour = m_design->GetTextColor();
  // A missing record and one tagged as no colour are treated alike: both go on to the fallback
  // below.
  if (colour && colour->tag != ColorTagNone) return ColorOrNone(colour);
  // Text without a colour operator is drawn black.
  return Platform::CRuntimePtr<tq_color>(tq_color_i_g::Create(0));
}

void CAnnotDesign::PutTextColor(tq_color* value) {
  const ColorRecord colour = Helpers::ColorRecordFromWinRT(value);
  // Text must have a colour, so a record tagged as none is refused, whereas the background and
  // border setters pass such a record on.
  if (colour.tag == ColorTagNone) ThrowEngineError(ErrorInvalidParam);
  m_design->SetTextColor(colour);
}

Platform::CRuntimePtr<IconProperties> CAnnotDesign::GetIconProperties() {
  // The design pointer is copied, not moved: both objects then work on the same engine design, and
  // a change made through one is seen by the other.
  return IconProperties::FromImpl(std::make_unique<CIconProperties>(m_design, m_annot.Get(), m_owner));
}

int32_t CAnnotDesign::GetHighlighting() { return m_design->GetHighlight(); }
void CAnnotDesign::PutHighlighting(int32_t value) { m_design->SetHighlight(value); }

Platform::HString CAnnotDesign::GetCaption(int32_t state) {
  return Helpers::PlatformStringFromStr(m_design->GetCaptionText(state));
}

void CAnnotDesign::SetCaption(const Platform::HString& caption, int32_t state) {
  m_design->SetCaption(Helpers::TextOrNull(caption), state);
}

Platform::CRuntimePtr<IImageObject> CAnnotDesign::GetIcon(int32_t state) {
  ISmartPtr<IRefObject> icon = m_design->GetIcon(state);
  auto* image = dynamic_cast<Engine::IImageObject*>(icon.Get());
  // An icon that is not an image also gives null, so null does not prove that the state has no
  // icon.
  if (!image) return nullptr;
  return MakeImageObject(ISmartPtr<Engine::IImageObject>(image), m_owner);
}

void CAnnotDesign::SetIcon(IImageObject* icon, int32_t state) {
  Engine::IImageObject* image = EngineImageOf(icon);
  // A null icon passes this check and reaches the engine; a non-null one without an engine image
  // behind it raises.
  if (icon && !image) ThrowEngineError(ErrorInvalidParam);
  m_design->SetIcon(image, state);
}

// Icon fit

CIconProperties::CIconProperties(ISmartPtr<Engine::IAnnotDesignEx> design, IRefObject* annot,
                                 Engine::CDoc* doc)
    : m_doc(doc), m_annot(annot), m_design(std::move(design)) {
  if (!m_design) ThrowEngineError(ErrorInvalidParam);
}

CIconProperties::~CIconProperties() = default;

// The annotation is checked before the document's anchor is handed out, so whoever asks for the
// anchor goes through both.
const CAnchor& CIconProperties::GetAnchor() const {
  m_annot.Check();
  return m_doc;
}

// The fit object is fetched from the design on every call and no pointer to it is kept between
// calls.
int32_t CIconProperties::GetTextPosition() { return m_design->GetIconProperties()->GetTextPosition(); }
void CIconProperties::PutTextPosition(int32_t value) {
  m_design->GetIconProperties()->SetTextPosition(value);
}
int32_t CIconProperties::GetScaleWhen() { return m_design->GetIconProperties()->GetScaleWhen(); }
void CIconProperties::PutScaleWhen(int32_t value) { m_design->GetIconProperties()->SetScaleWhen(value); }
bool CIconProperties::GetIsProportional() { return m_design->GetIconProperties()->GetScaleType() != 0; }
void CIconProperties::PutIsProportional(bool value) {
  Engine::IIconProperties* fit = m_design->GetIconProperties();
  // Compares as yes or no: with a stored type of 1, setting true writes nothing and setting false
  // writes 0. Any other non-zero type also counts as proportional and keeps its number when true
  // is set.
  if ((fit->GetScaleType() != 0) != value) fit->SetScaleType(value);
}
double CIconProperties::GetPositionX() { return m_design->GetIconProperties()->GetHorizontalAlign(); }
void CIconProperties::PutPositionX(double value) {
  Engine::IIconProperties* fit = m_design->GetIconProperties();
  // Writes only on a change, compared exactly: 0.5 over 0.5 leaves the design untouched. A NaN is
  // unequal to everything, so it always reaches the engine.
  if (fit->GetHorizontalAlign() != value) fit->SetHorizontalAlign(value);
}
double CIconProperties::GetPositionY() { return m_design->GetIconProperties()->GetVerticalAlign(); }
void CIconProperties::PutPositionY(double value) {
  Engine::IIconProperties* fit = m_design->GetIconProperties();
  if (fit->GetVerticalAlign() != value) fit->SetVerticalAlign(value);
}

// Samples

Platform::CRuntimePtr<AnnotDesign> SampleAnnotDesign() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  ISmartPtr<Engine::IPageEx> page = doc->GetPages()->AddNewPage();
  // Adopt takes over the reference GetAnnots returns instead of adding another.
  ISmartPtr<Engine::IAnnotsEx> annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots());
  ISmartPtr<Engine::IAnnot> square = annots->CreateAnnot(Engine::AnnotKindSquare, nullptr);
  // The annotation's dictionary is reached through IDocObject, hence the cast; the design is then
  // built over that same dictionary.
  auto* object = dynamic_cast<Engine::IDocObject*>(square.Get());
  return MakeAnnotDesign(
      ISmartPtr<Engine::IAnnotDesignEx>(MakeRef<Engine::CAnnotDesign>(object->GetDictionary()).Get()),
      square.Get(), doc.Get());
}

Platform::CRuntimePtr<IconProperties> SampleIconProperties() {
  // The temporary AnnotDesign goes at the end of this statement; the result stays usable because
  // it holds its own reference to the design.
  return SampleAnnotDesign()->GetImplementation()->GetIconProperties();
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
