/*
 * Wraps engine fonts, font lists and CJK font requests as public objects. MakeFont and MakeFonts
 * are the way in: null stays null, and a wrapper is anchored on the document it came from, which
 * CFonts::Item passes on to the fonts it hands out. The event object copies its plain values when
 * it is made and leaves the document-event members to an inner DocEvent. It keeps the font and
 * document as bare pointers and checks its anchor before GetFont wraps that font. The Sample
 * functions build such objects over new documents or a local event.
 */
#include "engine/winrt/pdf/fonts_impl.h"

#include <limits>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/documents/doc_event_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "tq/uwp/base_document.h"

namespace TQ::UWP::PDF {

Platform::CRuntimePtr<Font> MakeFont(ISmartPtr<::TQ::PDF::IFont> font, ::TQ::PDF::CDoc* owner) {
  if (!font) return nullptr;
  return Font::FromImpl(std::make_unique<Impl::CFont>(std::move(font), owner));
}

// The collection arrives as a general reference object, so the cast decides: an object that is no
// IFonts gives null just as a null one does.
Platform::CRuntimePtr<Fonts> MakeFonts(ISmartPtr<IRefObject> fonts, ::TQ::PDF::CDoc* owner) {
  ISmartPtr<::TQ::PDF::IFonts> list(dynamic_cast<::TQ::PDF::IFonts*>(fonts.Get()));
  if (!list) return nullptr;
  return Fonts::FromImpl(std::make_unique<Impl::CFonts>(std::move(list), owner));
}

namespace Impl {

// The reference carried by `font` ends with this constructor. The wrapper keeps a bare pointer,
// valid as long as the dictionary that owns the font.
CFont::CFont(ISmartPtr<::TQ::PDF::IFont> font, ::TQ::PDF::CDoc* owner)
    : m_font(font.Get()), m_anchor(owner) {}
CFont::~CFont() = default;

int32_t CFont::GetFontType() const { return m_font->GetKind(); }
int32_t CFont::GetProgramFormat() const { return m_font->GetProgramFormat(); }
bool CFont::GetIsEmbedded() const { return m_font->IsEmbedded(); }
bool CFont::GetIsSubset() const { return m_font->IsSubset(); }
bool CFont::GetIsSymbolic() const { return m_font->IsSymbolic(); }
int32_t CFont::GetStyle() const { return m_font->GetStyle(); }
Platform::HString CFont::GetName() const { return Helpers::PlatformStringFromStr(m_font->GetName()); }
Platform::HString CFont::GetEncodingName() const {
  return Helpers::PlatformStringFromStr(m_font->GetBaseEncodingName());
}
bool CFont::GetHasDifferences() const { return m_font->HasDifferences(); }
bool CFont::EmbedUsedGlyphs() { return m_font->EmbedUsedGlyphs(); }
// An embedded font is answered here without asking the engine, so false means either that nothing
// needed doing or that the engine itself answered false.
bool CFont::EmbedProgram() { return m_font->IsEmbedded() ? false : m_font->EmbedProgram(); }
Platform::HString CFont::GetProgramName() { return Helpers::PlatformStringFromStr(m_font->GetProgramName()); }

CFonts::CFonts(ISmartPtr<::TQ::PDF::IFonts> fonts, ::TQ::PDF::CDoc* owner)
    : m_fonts(std::move(fonts)), m_anchor(owner), m_doc(owner) {}

CFonts::~CFonts() = default;

int32_t CFonts::GetCount() const {
  // The engine counts unsigned. A count of 3,000,000,000 reads as 2,147,483,647 instead of
  // wrapping to a negative number, and Item takes its upper bound from the same figure.
  const uint32_t count = m_fonts->GetCount();
  return count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(count);
}

Platform::CRuntimePtr<Font> CFonts::Item(int32_t index) {
  // The range is tested before the cast, since -1 would turn into 4,294,967,295. A list of three
  // fonts takes 0 to 2, and an empty one refuses 0 as well.
  if (index < 0 || index >= GetCount()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::PDF::IFontEx> font = m_fonts->GetFont(static_cast<uint32_t>(index));
  return MakeFont(ISmartPtr<::TQ::PDF::IFont>(font.Get()), m_doc);
}

namespace {

// A one-page document whose page uses Helvetica, for the sweep.
ISmartPtr<::TQ::PDF::CDoc> SampleDocument() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  doc->GetPages()->AddNewPage();
  return doc;
}

}  // namespace

Platform::CRuntimePtr<Fonts> SampleFonts() {
  ISmartPtr<::TQ::PDF::CDoc> doc = SampleDocument();
  ISmartPtr<::TQ::PDF::IPageEx> page = doc->GetPages()->GetPage(0);
  // Adopt takes over the reference that GetFonts returns. `doc` goes out of scope on return, so
  // from then on the wrapper's anchor holds the document.
  return MakeFonts(ISmartPtr<IRefObject>::Adopt(page->GetFonts(false)), doc.Get());
}

Platform::CRuntimePtr<Font> SampleFont() {
  // The standard Helvetica over a dictionary of a new document.
  ISmartPtr<::TQ::PDF::CDoc> doc = SampleDocument();
  ::TQ::PDF::IDictionary* catalog = doc->GetDocCollections()->GetCatalog();
  ::TQ::PDF::IObjectFactory* factory = catalog->GetObjectFactory();
  ::TQ::PDF::IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
  // The three entries go in before FromDictionary gets the dictionary. They name a standard Type 1
  // font and carry no font program.
  dictionary->Set("Type", factory->CreateName("Font", false, false));
  dictionary->Set("Subtype", factory->CreateName("Type1", false, false));
  dictionary->Set("BaseFont", factory->CreateName("Helvetica", false, false));
  ::TQ::PDF::CFont* font = ::TQ::PDF::CFont::FromDictionary(dictionary);
  return MakeFont(ISmartPtr<::TQ::PDF::IFont>(font), doc.Get());
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF

namespace TQ::UWP::Impl {

CDocCJKFontEvent::CDocCJKFontEvent(::TQ::IDocCJKFontEvent* event)
    : m_inner(DocEvent::FromImpl(std::make_unique<CDocEvent>(event))),
      m_package(event->GetOption1() != 0),
      m_program(event->GetOption2() != 0),
      m_collection(event->GetFontName()) {
  // `extra` and `data` drop their references when the constructor ends, and the casts leave null
  // for an object of another type. The anchor is set only when a document came with the event.
  ISmartPtr<IRefObject> extra = event->GetExtra();
  m_font = dynamic_cast<::TQ::PDF::IFont*>(extra.Get());
  ISmartPtr<IRefObject> data = event->GetData();
  m_doc = dynamic_cast<::TQ::PDF::CDoc*>(data.Get());
  if (m_doc) m_anchor = CAnchor(m_doc);
}

CDocCJKFontEvent::~CDocCJKFontEvent() = default;

int32_t CDocCJKFontEvent::GetKind() const { return m_inner->GetImplementation()->GetKind(); }
bool CDocCJKFontEvent::GetHandled() const { return m_inner->GetImplementation()->GetHandled(); }
void CDocCJKFontEvent::PutHandled(bool handled) { m_inner->GetImplementation()->PutHandled(handled); }
Platform::CRuntimePtr<IBaseDocument> CDocCJKFontEvent::GetDocument() const {
  return m_inner->GetImplementation()->GetDocument();
}

Platform::CRuntimePtr<PDF::Font> CDocCJKFontEvent::GetFont() const {
  // The null tests come before Check because m_anchor is tied to a document only when m_doc is
  // set.
  if (!m_font || !m_doc) return nullptr;
  m_anchor.Check();
  return PDF::MakeFont(ISmartPtr<::TQ::PDF::IFont>(m_font), m_doc);
}

void CDocCJKFontEvent::Detach() { m_inner->GetImplementation()->Detach(); }

Platform::CRuntimePtr<DocCJKFontEvent> MakeDocCJKFontEvent(::TQ::IDocCJKFontEvent* event) {
  if (!event) return nullptr;
  return DocCJKFontEvent::FromImpl(std::make_unique<CDocCJKFontEvent>(event));
}

Platform::CRuntimePtr<DocCJKFontEvent> SampleDocCJKFontEvent() {
  ::TQ::CDocCJKFontEvent event(1, 0, u"Adobe-Korea1", nullptr);
  // `event` lives on this function's stack, so Detach has to run before the return. Afterwards the
  // object answers from its copies.
  auto object = MakeDocCJKFontEvent(&event);
  object->GetImplementation()->Detach();
  return object;
}

}  // namespace TQ::UWP::Impl
